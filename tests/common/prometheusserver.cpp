/*
 * Runs a Prometheus server for a test. start writes a configuration that scrapes the given targets
 * every second and launches the program on a loopback port from Ser2NetServer::freePort, with
 * storage in the temporary folder. It then polls the readiness path until that answers 200. query
 * and value send instant queries to the HTTP API on the same port, and stop and the destructor end
 * the process through ProcStatus::endServer.
 */
#include "prometheusserver.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTextStream>
#include <QUrl>

#include "httpexchange.h"
#include "procstatus.h"
#include "ser2netserver.h"

PrometheusServer::PrometheusServer(const QStringList &targets) : m_targets(targets) {}

PrometheusServer::~PrometheusServer()
{
    stop();
}

bool PrometheusServer::start()
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("prometheus"));
    if (program.isEmpty()) {
        qWarning("prometheus is not installed (scripts/install-deps.sh installs it)");
        return false;
    }
    const QString config = m_dir.filePath(QStringLiteral("prometheus.yml"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QTextStream out(&file);
    out << "global:\n  scrape_interval: 1s\n  scrape_timeout: 1s\n  evaluation_interval: 1s\n"
        << "scrape_configs:\n  - job_name: tarncontrol\n    static_configs:\n      - targets: [";
    for (int i = 0; i < m_targets.size(); ++i)
        out << (i ? ", " : "") << '"' << m_targets.at(i) << '"';
    out << "]\n";
    out.flush();
    file.close();
    // A port found free may be taken before the server binds it: then another is tried.
    for (int attempt = 0; attempt < 5; ++attempt) {
        m_port = Ser2NetServer::freePort();
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(program, {QStringLiteral("--config.file=") + config,
                                  QStringLiteral("--storage.tsdb.path=") + m_dir.filePath(QStringLiteral("data")),
                                  QStringLiteral("--web.listen-address=127.0.0.1:%1").arg(m_port),
                                  QStringLiteral("--log.level=warn")});
        if (!m_process.waitForStarted(30000))
            return false;
        // Each round also waits up to 50 ms for the process to end, so a server that exits leaves
        // the loop at once rather than after the full 60 s.
        const QDeadlineTimer deadline(60000);
        while (!deadline.hasExpired() && m_process.state() == QProcess::Running
               && HttpExchange::get(m_port, "/-/ready", 2000).status != 200)
            m_process.waitForFinished(50);
        if (m_process.state() == QProcess::Running)
            return true;
        // MergedChannels put the server's error output into readAll, so the warning carries its
        // own reason.
        qWarning("prometheus on port %d: %s", m_port, m_process.readAll().constData());
        stop();
    }
    return false;
}

void PrometheusServer::stop()
{
    ProcStatus::endServer(m_process);
}

QJsonArray PrometheusServer::query(const QString &expression) const
{
    // Percent-encoding keeps the braces, quotes and brackets of an expression such as
    // up{job="tarncontrol"} inside the one query parameter.
    const QByteArray target = "/api/v1/query?query=" + QUrl::toPercentEncoding(expression);
    const HttpExchange::Reply reply = HttpExchange::get(m_port, target);
    // Any status but 200, including 0 when nothing answered, gives the empty array, which value
    // turns into an empty string.
    if (reply.status != 200)
        return QJsonArray();
    return QJsonDocument::fromJson(reply.body).object().value(QStringLiteral("data")).toObject()
        .value(QStringLiteral("result")).toArray();
}

QString PrometheusServer::value(const QString &expression) const
{
    const QJsonArray result = query(expression);
    if (result.isEmpty())
        return QString();
    // [ unix time, "value" ]
    return result.first().toObject().value(QStringLiteral("value")).toArray().at(1).toString();
}
