#ifndef ZMETRICSSERVICE_H
#define ZMETRICSSERVICE_H

#include <QObject>
#include <QString>

#include "zmetricsaddress.h"
#include "zmetricscollector.h"
#include "zmetricsserver.h"

class ZTarnVex;

// The program's metrics endpoint as the operator switches it: the address kept in the settings
// file ("Metrics/Listen", empty when off), the collector that follows the receiver from the
// program's start, and the server that listens while the address is set and free. A failure to
// listen leaves the program running without metrics and is said once through `problem`.
class ZMetricsService : public QObject
{
    Q_OBJECT

public:
    static const char SettingsKey[];

    explicit ZMetricsService(ZTarnVex *device, QObject *parent = nullptr);
    ~ZMetricsService() override;

    ZMetricsCollector *collector() { return &m_collector; }

    // Listens where the settings file says; false (and `problem`) when it cannot.
    bool applySettings();
    // Keeps `address` in the settings file and listens there (empty: off); false (and
    // `problem`) when the text is no address or the address cannot be listened on. A text that
    // is no address changes nothing.
    bool setAddress(const QString &address);

    QString address() const { return m_address; }
    bool isListening() const { return m_server.isRunning(); }
    // The URL to give Prometheus while listening; empty otherwise.
    QString url() const;
    // Why the endpoint does not listen at the address set; empty when it does or is off.
    QString lastProblem() const { return m_problem; }
    qint64 lastScrapeMs() const { return m_server.lastScrapeMs(); }
    quint64 scrapes() const { return m_server.scrapes(); }

signals:
    void problem(const QString &text);
    void stateChanged();

private:
    bool listen(const QString &address);

    ZMetricsCollector m_collector;
    ZMetricsServer m_server;
    QString m_address;
    QString m_problem;
};

#endif // ZMETRICSSERVICE_H
