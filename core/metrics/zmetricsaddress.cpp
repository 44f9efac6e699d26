/*
 * Turns the operator's text for the metrics endpoint into a family, a numeric host and a port, or
 * into an error message, and builds the scrape URL from a parsed value. parse() splits the text at
 * the last colon, so a bracketed IPv6 host keeps its inner colons, and checks the host with
 * inet_pton. url() reads only the fields that parse() filled in.
 */
#include "zmetricsaddress.h"

#include <QCoreApplication>

#include <arpa/inet.h>
#include <unistd.h>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("ZMetricsAddress", text);
}

} // namespace

ZMetricsAddress ZMetricsAddress::parse(const QString &text)
{
    ZMetricsAddress address;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return address;
    const QString forms = tr("ожидается АДРЕС:ПОРТ, [АДРЕС IPv6]:ПОРТ или :ПОРТ, например 127.0.0.1:9464");
    // The last colon is used. "[::1]:9464" gives host "[::1]" and port "9464". An unbracketed
    // "::1:9464" gives host "::1", which the IPv4 branch refuses because it holds a colon.
    const int colon = trimmed.lastIndexOf(QLatin1Char(':'));
    if (colon < 0) {
        address.m_error = tr("Неверный адрес метрик «%1»: %2").arg(trimmed, forms);
        return address;
    }
    QString host = trimmed.left(colon);
    const QString portText = trimmed.mid(colon + 1);
    bool portOk = false;
    const int port = portText.toInt(&portOk);
    // toInt accepts a leading plus, so "+80" is refused by hand. Port 0 is refused as well, which
    // leaves an empty text as the only way to reach isOff().
    if (!portOk || port < 1 || port > 65535 || portText.startsWith(QLatin1Char('+'))) {
        address.m_error = tr("Неверный порт метрик «%1»: ожидается число от 1 до 65535").arg(portText);
        return address;
    }
    if (host.isEmpty()) {
        address.m_port = port;
        return address;
    }
    const QByteArray latin = host.toLatin1();
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']'))) {
        host = host.mid(1, host.size() - 2);
        in6_addr six{};
        if (inet_pton(AF_INET6, host.toLatin1().constData(), &six) != 1) {
            address.m_error = tr("Неверный адрес IPv6 «%1»").arg(host);
            return address;
        }
        address.m_family = IPv6;
    } else {
        in_addr four{};
        if (host.contains(QLatin1Char(':')) || inet_pton(AF_INET, latin.constData(), &four) != 1) {
            address.m_error = tr("Неверный адрес метрик «%1»: %2").arg(trimmed, forms);
            return address;
        }
        address.m_family = IPv4;
    }
    address.m_host = host;
    address.m_port = port;
    return address;
}

QString ZMetricsAddress::url() const
{
    if (isOff() || !isValid())
        return QString();
    QString host = m_host;
    if (m_family == Any) {
        // The buffer is zeroed and one byte less than its size is passed, so a truncated name
        // still ends in a terminator.
        char name[256] = {};
        host = gethostname(name, sizeof name - 1) == 0 && name[0] ? QString::fromLatin1(name)
                                                                  : QStringLiteral("localhost");
    }
    else if (m_family == IPv6)
        host = QLatin1Char('[') + host + QLatin1Char(']');
    return QStringLiteral("http://%1:%2/metrics").arg(host).arg(m_port);
}
