/*
 * Builds a Prometheus text page in one growing buffer that text() returns. family() writes a
 * metric's HELP and TYPE lines, and each sample() then writes the name, any braced labels, the
 * value and a newline, so a family's samples follow its family() call.
 */
#include "zexposition.h"

#include <charconv>
#include <cmath>

namespace {

template <typename T>
void appendNumber(QByteArray &text, T value)
{
    if (std::isnan(value)) {
        text += "NaN";
    } else if (std::isinf(value)) {
        text += value > 0 ? "+Inf" : "-Inf";
    } else {
        char digits[64];
        const auto result = std::to_chars(digits, digits + sizeof digits, value);
        text.append(digits, int(result.ptr - digits));
    }
}

} // namespace

void ZExposition::family(const char *name, const char *type, const char *help)
{
    // Help texts are ours and hold neither backslashes nor line breaks.
    m_text += "# HELP ";
    m_text += name;
    m_text += ' ';
    m_text += help;
    m_text += "\n# TYPE ";
    m_text += name;
    m_text += ' ';
    m_text += type;
    m_text += '\n';
}

void ZExposition::name(const char *name, const Labels &labels)
{
    m_text += name;
    // Without labels, the name and one space come straight before the value.
    if (labels.isEmpty()) {
        m_text += ' ';
        return;
    }
    m_text += '{';
    for (int i = 0; i < labels.size(); ++i) {
        if (i > 0)
            m_text += ',';
        m_text += labels.at(i).first;
        m_text += "=\"";
        // A port name or a profile comes from the operator: any byte may be in it.
        for (const char c : labels.at(i).second) {
            // A port named a"b is written as a\"b, which keeps the quoted value from ending early.
            if (c == '\\')
                m_text += "\\\\";
            else if (c == '"')
                m_text += "\\\"";
            else if (c == '\n')
                m_text += "\\n";
            else
                m_text += c;
        }
        m_text += '"';
    }
    m_text += "} ";
}

void ZExposition::sample(const char *name, double value, const Labels &labels)
{
    this->name(name, labels);
    appendNumber(m_text, value);
    m_text += '\n';
}

void ZExposition::sample(const char *name, float value, const Labels &labels)
{
    this->name(name, labels);
    appendNumber(m_text, value);
    m_text += '\n';
}

void ZExposition::sample(const char *name, quint64 value, const Labels &labels)
{
    this->name(name, labels);
    // A bool sample arrives here as 0 or 1.
    m_text += QByteArray::number(value);
    m_text += '\n';
}
