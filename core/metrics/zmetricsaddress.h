#ifndef ZMETRICSADDRESS_H
#define ZMETRICSADDRESS_H

#include <QString>

// Where the metrics endpoint listens, as the operator writes it: "127.0.0.1:9464",
// "[::1]:9464", or ":9464" for every address of the machine. Only numeric addresses: a name
// would be looked up at every start, and a station's monitoring is configured by address.
class ZMetricsAddress
{
public:
    enum Family { Any, IPv4, IPv6 };

    // Parses `text`; an empty text is valid and means "off".
    static ZMetricsAddress parse(const QString &text);

    bool isValid() const { return m_error.isEmpty(); }
    bool isOff() const { return m_port == 0 && m_error.isEmpty(); }
    // Why the text is not an address (in the operator's language); empty when it is.
    QString error() const { return m_error; }
    Family family() const { return m_family; }
    // The numeric host without brackets; empty for every address.
    QString host() const { return m_host; }
    int port() const { return m_port; }
    // What to give Prometheus: http://HOST:PORT/metrics, with this machine's name for every
    // address.
    QString url() const;

private:
    Family m_family = Any;
    QString m_host;
    int m_port = 0;
    QString m_error;
};

#endif // ZMETRICSADDRESS_H
