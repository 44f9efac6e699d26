#ifndef PROMETHEUSSERVER_H
#define PROMETHEUSSERVER_H

#include <QJsonArray>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

// Debian's Prometheus, the server a station watches its receivers with, run by the test on a free
// loopback port with its own configuration and storage in a temporary folder, scraping the
// given targets every second under job "tarncontrol".
class PrometheusServer
{
public:
    explicit PrometheusServer(const QStringList &targets);
    ~PrometheusServer();

    // Starts it and waits until it answers; says why when it cannot.
    bool start();
    void stop();
    int port() const { return m_port; }
    // The result of an instant query through the HTTP API (`data.result`), empty on failure.
    QJsonArray query(const QString &expression) const;
    // The value of the first series of `expression`'s result as text ("" when there is none).
    QString value(const QString &expression) const;

private:
    QStringList m_targets;
    int m_port = 0;
    QTemporaryDir m_dir;
    QProcess m_process;
};

#endif // PROMETHEUSSERVER_H
