/*
 * Follows one receiver on the GUI thread and turns what it sees into snapshots. It counts exchange
 * outcomes from the connection's queued signals and keeps the last level of every spectrum point,
 * then combines these with the device's current values. Each counting handler, the device's state
 * signals and a one-second timer call refresh(). refresh() builds and publishes a snapshot only
 * while setServer() has given a server; with none, counting goes on but nothing is built.
 */
#include "zmetricscollector.h"

#include <QDateTime>

#include <cmath>

#include "zabstractconnection.h"
#include "zalarm.h"
#include "zmetricsserver.h"
#include "zserialportprops.h"
#include "zstartup.h"
#include "ztarnvex.h"

ZMetricsCollector::ZMetricsCollector(ZTarnVex *device, QObject *parent)
    : QObject(parent), m_device(device), m_levels(ZSpectrGeometry::PointCount, ZMetricsSnapshot::NoDouble),
      m_answering(device->isConnected())
{
    ZAbstractConnection *connection = device->connection();
    // The connection's signals come from its worker and are queued behind the device's own
    // handling of the same outcome, so the device's values are already decoded here.
    connect(connection, &ZAbstractConnection::sent, this, [this] { ++m_requests; }, Qt::QueuedConnection);
    connect(connection, &ZAbstractConnection::received, this, [this] {
        ++m_replies;
        m_lastReplySeconds = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
        refresh();
    }, Qt::QueuedConnection);
    connect(connection, &ZAbstractConnection::timeout, this, [this] {
        ++m_timeouts;
        refresh();
    }, Qt::QueuedConnection);
    connect(connection, &ZAbstractConnection::writeFail, this, [this] {
        ++m_writeFailures;
        refresh();
    }, Qt::QueuedConnection);

    connect(device, &ZAbstractDevice::paketError, this, [this] { ++m_parseErrors; });
    // m_stopAsked is false only between initStart and initFinish, so a disconnection counts as a
    // link loss only in that span and only after the receiver answered.
    connect(device, &ZAbstractDevice::initStart, this, [this] { m_stopAsked = false; });
    connect(device, &ZAbstractDevice::initFinish, this, [this] { m_stopAsked = true; });
    connect(device, &ZAbstractDevice::connected, this, [this] {
        m_answering = true;
        refresh();
    });
    connect(device, &ZAbstractDevice::disconnected, this, [this] {
        if (m_answering && !m_stopAsked)
            ++m_linkLosses;
        m_answering = false;
        // A spectrum of a receiver that no longer answers is not its spectrum now.
        m_levels.fill(ZMetricsSnapshot::NoDouble);
        refresh();
    });
    connect(device, &ZAbstractDevice::started, this, &ZMetricsCollector::refresh);
    connect(device, &ZAbstractDevice::finished, this, &ZMetricsCollector::refresh);
    connect(device, &ZTarnVex::spectrFrame, this, &ZMetricsCollector::placeFrame);
    m_idleRefresh.setParent(this);
    // The timer runs only while a server is set; setServer() starts and stops it.
    m_idleRefresh.setInterval(1000);
    connect(&m_idleRefresh, &QTimer::timeout, this, &ZMetricsCollector::refresh);
}

void ZMetricsCollector::setServer(ZMetricsServer *server)
{
    m_server = server;
    if (server)
        m_idleRefresh.start();
    else
        m_idleRefresh.stop();
    // Publishing at once gives a newly set server a snapshot before its first scrape, instead of
    // the empty default.
    refresh();
}

QByteArray ZMetricsCollector::alarmKey(int alarmId)
{
    static const char *const keys[ZTarnVex::AlarmCount] = {"general", "flash", "rf", "pll_capture",
                                                           "pll", "overload", "user_key"};
    // An id outside the table gets a generated key; for example, 9 gives "alarm_9".
    if (alarmId >= 0 && alarmId < ZTarnVex::AlarmCount)
        return keys[alarmId];
    return "alarm_" + QByteArray::number(alarmId);
}

void ZMetricsCollector::placeFrame(int no, const SpectrFrame &frame)
{
    // A level written here stays until a later frame overwrites that point or a disconnection
    // refills the vector with NaN.
    ZSpectrGeometry::placeFrame(no, frame, [this](int point, double level) { m_levels[point] = level; });
}

std::shared_ptr<ZMetricsSnapshot> ZMetricsCollector::snapshot() const
{
    auto snapshot = std::make_shared<ZMetricsSnapshot>();
    ZTarnVex *device = m_device;
    snapshot->up = device->isConnected();
    snapshot->linkOpen = device->isStarted();
    snapshot->locked = device->lock();
    snapshot->attenuator = device->attenuator();
    snapshot->generalAlarm = device->generalAlarmValue();
    const QList<ZAlarm *> alarms = device->alarms();
    for (const ZAlarm *alarm : alarms) {
        snapshot->alarms.append({alarmKey(alarm->id()), alarm->state()});
        // Id 5 is the "overload" entry of alarmKey's table, so that alarm also fills the separate
        // overload flag.
        if (alarm->id() == 5)
            snapshot->overload = alarm->state();
    }
    if (device->frequency() != -1)
        snapshot->frequencyHertz = double(device->frequency()) * 1000.0;
    snapshot->powerDbm = device->power();
    snapshot->voltageVolts = device->voltage();
    // After a disconnection the setting returns to -1 rather than to "nothing": shown only while
    // the receiver answers.
    if (snapshot->up)
        snapshot->averagePowerDbm = device->averagePowerValue();
    // A negative index means there is no peak, and both peak fields stay NaN.
    const int peak = ZSpectrGeometry::peakPoint(m_levels);
    if (peak >= 0) {
        snapshot->peakDbm = m_levels.at(peak);
        snapshot->peakHertz = ZSpectrGeometry::pointFrequency(peak) * 1000.0;
    }
    snapshot->requests = m_requests;
    snapshot->replies = m_replies;
    snapshot->timeouts = m_timeouts;
    snapshot->parseErrors = m_parseErrors;
    snapshot->writeFailures = m_writeFailures;
    snapshot->linkLosses = m_linkLosses;
    snapshot->lastReplySeconds = m_lastReplySeconds;
    snapshot->device = device->latinName().toUtf8();
    // The port the operator set last, also one set while the exchange runs.
    snapshot->port = ZSerialPortProps::fromVariant(device->connection()->details()).name.toUtf8();
    snapshot->version = ZStartup::ApplicationVersion;
    snapshot->profile = m_profile;
    return snapshot;
}

void ZMetricsCollector::refresh()
{
    // Without a server no snapshot is built at all.
    if (m_server)
        m_server->publish(snapshot());
}
