#ifndef ZEXPOSITION_H
#define ZEXPOSITION_H

#include <QByteArray>
#include <QList>
#include <QPair>

// Writes metrics in the text form Prometheus scrapes (version 0.0.4): a HELP and a TYPE line
// before the samples of each family, label values escaped, numbers in the shortest form that
// reads back to the same value.
class ZExposition
{
public:
    using Labels = QList<QPair<QByteArray, QByteArray>>;

    // The HELP and TYPE lines of a family; type is "gauge" or "counter".
    void family(const char *name, const char *type, const char *help);
    void sample(const char *name, double value, const Labels &labels = Labels());
    void sample(const char *name, float value, const Labels &labels = Labels());
    void sample(const char *name, quint64 value, const Labels &labels = Labels());
    void sample(const char *name, bool value, const Labels &labels = Labels()) { sample(name, quint64(value), labels); }

    const QByteArray &text() const { return m_text; }

private:
    void name(const char *name, const Labels &labels);
    QByteArray m_text;
};

#endif // ZEXPOSITION_H
