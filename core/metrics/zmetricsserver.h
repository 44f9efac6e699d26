#ifndef ZMETRICSSERVER_H
#define ZMETRICSSERVER_H

#include <QString>

#include <atomic>
#include <memory>
#include <mutex>

#include "zmetricsaddress.h"
#include "zmetricssnapshot.h"

struct MHD_Daemon;
struct MHD_Connection;

// The HTTP endpoint Prometheus scrapes: GET (or HEAD) /metrics, served by libmicrohttpd in a
// thread of its own from the last snapshot handed over. A scrape takes the snapshot under a lock
// held for a pointer's copy and renders it on its own thread: it never waits on the GUI thread
// and never reaches the device. Read-only: other paths are 404, other methods 405, a request's
// body is never read; at most MaxConnections at once, each dropped after IdleSeconds of silence.
class ZMetricsServer
{
public:
    static constexpr unsigned MaxConnections = 32;
    static constexpr unsigned IdleSeconds = 10;

    ZMetricsServer();
    ~ZMetricsServer();
    ZMetricsServer(const ZMetricsServer &) = delete;
    ZMetricsServer &operator=(const ZMetricsServer &) = delete;

    // Listens on `address` (stopping first if it listened); false with the reason in `error`
    // (the operator's language) when the address is taken, not this machine's, or privileged.
    bool start(const ZMetricsAddress &address, QString *error);
    void stop();
    bool isRunning() const { return m_daemon != nullptr; }

    // From the GUI thread: what the following scrapes show.
    void publish(std::shared_ptr<const ZMetricsSnapshot> snapshot);
    // Unix time of the last scrape in milliseconds, 0 before the first; and how many so far.
    qint64 lastScrapeMs() const { return m_lastScrapeMs.load(); }
    quint64 scrapes() const { return m_scrapes.load(); }

    // The scrape's body: the receiver's families and the process's own.
    static QByteArray render(const ZMetricsSnapshot &snapshot);

private:
    // libmicrohttpd's callback, on the server's thread.
    struct Handler;

    MHD_Daemon *m_daemon = nullptr;
    std::mutex m_snapshotLock;
    std::shared_ptr<const ZMetricsSnapshot> m_snapshot;
    std::atomic<qint64> m_lastScrapeMs{0};
    std::atomic<quint64> m_scrapes{0};
};

#endif // ZMETRICSSERVER_H
