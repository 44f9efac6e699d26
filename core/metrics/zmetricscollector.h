#ifndef ZMETRICSCOLLECTOR_H
#define ZMETRICSCOLLECTOR_H

#include <QObject>
#include <QTimer>
#include <QVector>

#include <memory>

#include "zmetricssnapshot.h"
#include "zspectrgeometry.h"

class ZMetricsServer;
class ZTarnVex;

// Keeps, on the GUI thread, what a scrape shows of the receiver: the exchange's counters from the
// program's start, the assembled spectrum for its peak, and the device's last values. At every
// outcome of the exchange (a reply, a time-out, a failed write, the receiver answering or
// not, the link opened or closed) it hands a fresh snapshot to the server, when there is one,
// and once a second besides, for what changes while nothing is exchanged (a stopped receiver's
// port set anew).
class ZMetricsCollector : public QObject
{
    Q_OBJECT

public:
    explicit ZMetricsCollector(ZTarnVex *device, QObject *parent = nullptr);

    // The server the snapshots go to; null while the endpoint is off.
    void setServer(ZMetricsServer *server);
    void setProfile(const QString &profile) { m_profile = profile.toUtf8(); }
    // What the receiver looks like now.
    std::shared_ptr<ZMetricsSnapshot> snapshot() const;

    // A stable Latin name for each of the receiver's alarms, the value of the "alarm" label.
    static QByteArray alarmKey(int alarmId);

private:
    void refresh();
    void placeFrame(int no, const SpectrFrame &frame);

    ZTarnVex *const m_device;
    ZMetricsServer *m_server = nullptr;
    QTimer m_idleRefresh;
    QByteArray m_profile;
    QVector<double> m_levels;
    bool m_answering = false;
    bool m_stopAsked = false;
    quint64 m_requests = 0;
    quint64 m_replies = 0;
    quint64 m_timeouts = 0;
    quint64 m_parseErrors = 0;
    quint64 m_writeFailures = 0;
    quint64 m_linkLosses = 0;
    double m_lastReplySeconds = ZMetricsSnapshot::NoDouble;
};

#endif // ZMETRICSCOLLECTOR_H
