#include "zmetricsservice.h"

#include <QSettings>

#include <memory>

#include "zstartup.h"

const char ZMetricsService::SettingsKey[] = "Metrics/Listen";

ZMetricsService::ZMetricsService(ZTarnVex *device, QObject *parent)
    : QObject(parent), m_collector(device)
{
}

ZMetricsService::~ZMetricsService()
{
    // The server's thread may be reading a snapshot; it ends before the collector goes.
    m_collector.setServer(nullptr);
    m_server.stop();
}

bool ZMetricsService::applySettings()
{
    std::unique_ptr<QSettings> settings(ZStartup::openSettings());
    return listen(settings->value(QLatin1String(SettingsKey)).toString().trimmed());
}

bool ZMetricsService::setAddress(const QString &address)
{
    const QString text = address.trimmed();
    const ZMetricsAddress parsed = ZMetricsAddress::parse(text);
    if (!parsed.isValid()) {
        // A typing error does not take away an endpoint that works.
        m_problem = parsed.error();
        emit problem(m_problem);
        return false;
    }
    {
        std::unique_ptr<QSettings> settings(ZStartup::openSettings());
        settings->setValue(QLatin1String(SettingsKey), text);
    }
    // "OK" on an unchanged dialog does not cut a scrape under way.
    if (text == m_address && (isListening() || text.isEmpty())) {
        m_problem.clear();
        emit stateChanged();
        return true;
    }
    return listen(text);
}

QString ZMetricsService::url() const
{
    return isListening() ? ZMetricsAddress::parse(m_address).url() : QString();
}

bool ZMetricsService::listen(const QString &text)
{
    m_collector.setServer(nullptr);
    m_server.stop();
    m_address = text;
    m_problem.clear();
    // A text from the settings file that is no address is refused by start() with its reason.
    const ZMetricsAddress address = ZMetricsAddress::parse(text);
    const bool ok = address.isOff() || m_server.start(address, &m_problem);
    if (m_server.isRunning())
        m_collector.setServer(&m_server);
    emit stateChanged();
    if (!ok)
        emit problem(m_problem);
    return ok;
}
