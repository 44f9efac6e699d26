/*
 * Serves the latest published snapshot over HTTP with libmicrohttpd. start() binds its own
 * listening socket through listenOn() and hands it to a daemon with an internal thread, where
 * Handler::answer runs for each request. publish() on the GUI thread and answer() on the server's
 * thread share only the snapshot pointer, under m_snapshotLock, plus the atomic scrape figures. A
 * failed bind is described by bindProblem() from the errno that listenOn() preserves. stop() ends
 * the daemon before any new start and before destruction.
 */
#include "zmetricsserver.h"

#include <QCoreApplication>
#include <QDateTime>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "zexposition.h"
#include "zprocessmetrics.h"

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("ZMetricsServer", text);
}

const char ContentType[] = "text/plain; version=0.0.4; charset=utf-8";

// The cause of a failed bind or listen in words an operator can act on.
QString bindProblem(int error, int port)
{
    // Called with the errno that listenOn() left, so the cases match bind and listen failures.
    switch (error) {
    case EADDRINUSE:
        return QCoreApplication::translate("ZMetricsServer", "адрес занят другой программой");
    case EACCES:
        return port < 1024 ? QCoreApplication::translate("ZMetricsServer", "порт ниже 1024 требует прав администратора") : QCoreApplication::translate("ZMetricsServer", "доступ запрещён");
    case EADDRNOTAVAIL:
        return QCoreApplication::translate("ZMetricsServer", "у этой машины нет такого адреса");
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

// A listening socket bound to `address`, or -1 with errno set. For every address, one IPv6
// socket that takes IPv4 as well, or an IPv4 one on a machine without IPv6.
int listenOn(const ZMetricsAddress &address)
{
    sockaddr_storage storage{};
    socklen_t size = 0;
    // An IPv6 socket is used for both Any and IPv6 addresses. Any falls back to IPv4 only when the
    // kernel has no IPv6 sockets.
    int family = AF_INET6;
    if (address.family() == ZMetricsAddress::IPv4) {
        family = AF_INET;
    }
    int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 && address.family() == ZMetricsAddress::Any && errno == EAFNOSUPPORT) {
        family = AF_INET;
        fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    }
    if (fd < 0)
        return -1;
    const int yes = 1, no = 0;
    // A restarted program binds again at once, whatever connections of the last one linger.
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (family == AF_INET6) {
        auto *six = reinterpret_cast<sockaddr_in6 *>(&storage);
        six->sin6_family = AF_INET6;
        six->sin6_port = htons(quint16(address.port()));
        // This family is set only by parse() after inet_pton succeeded on the same text, so the
        // conversion's result is not tested here.
        if (address.family() == ZMetricsAddress::IPv6)
            ::inet_pton(AF_INET6, address.host().toLatin1().constData(), &six->sin6_addr);
        else
            six->sin6_addr = in6addr_any;
        // For Any, IPV6_V6ONLY is cleared so IPv4 clients arrive as mapped addresses on the same
        // socket. An explicit IPv6 address sets it, so only IPv6 is served.
        const int *v6only = address.family() == ZMetricsAddress::Any ? &no : &yes;
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, v6only, sizeof *v6only);
        size = sizeof(sockaddr_in6);
    } else {
        auto *four = reinterpret_cast<sockaddr_in *>(&storage);
        four->sin_family = AF_INET;
        four->sin_port = htons(quint16(address.port()));
        if (address.family() == ZMetricsAddress::IPv4)
            ::inet_pton(AF_INET, address.host().toLatin1().constData(), &four->sin_addr);
        else
            four->sin_addr.s_addr = htonl(INADDR_ANY);
        size = sizeof(sockaddr_in);
    }
    // The listen backlog is 64. Either failure closes the socket, and errno is saved across
    // close() so the caller reports the bind or listen cause.
    if (::bind(fd, reinterpret_cast<sockaddr *>(&storage), size) != 0 || ::listen(fd, 64) != 0) {
        const int saved = errno;
        ::close(fd);
        errno = saved;
        return -1;
    }
    return fd;
}

MHD_Result queue(MHD_Connection *connection, unsigned status, const QByteArray &body, const char *type,
                 const char *allow = nullptr)
{
    MHD_Response *response =
        MHD_create_response_from_buffer(size_t(body.size()), const_cast<char *>(body.constData()), MHD_RESPMEM_MUST_COPY);
    if (!response)
        return MHD_NO;
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, type);
    if (allow)
        MHD_add_response_header(response, MHD_HTTP_HEADER_ALLOW, allow);
    const MHD_Result result = MHD_queue_response(connection, status, response);
    // The library reference-counts queued responses, so dropping this handle here does not cancel
    // the reply.
    MHD_destroy_response(response);
    return result;
}

} // namespace

struct ZMetricsServer::Handler
{
    // Called on the first part of a request, its headers read: the answer is queued at once, so
    // a body (of a method refused anyway) is never taken in.
    static MHD_Result answer(void *self, MHD_Connection *connection, const char *url, const char *method,
                             const char *, const char *, size_t *, void **)
    {
        auto *server = static_cast<ZMetricsServer *>(self);
        // The method is checked before the path, so a POST to /metrics gets 405 with an Allow
        // header rather than 404.
        if (std::strcmp(method, MHD_HTTP_METHOD_GET) != 0 && std::strcmp(method, MHD_HTTP_METHOD_HEAD) != 0)
            return queue(connection, MHD_HTTP_METHOD_NOT_ALLOWED, "Only GET and HEAD are served here.\n",
                         "text/plain; charset=utf-8", "GET, HEAD");
        if (std::strcmp(url, "/metrics") != 0)
            return queue(connection, MHD_HTTP_NOT_FOUND, "Not found: the metrics are at /metrics.\n",
                         "text/plain; charset=utf-8");
        // Only the pointer is copied under the lock; rendering comes afterwards, so publish()
        // never waits on a render.
        std::shared_ptr<const ZMetricsSnapshot> snapshot;
        {
            std::lock_guard<std::mutex> hold(server->m_snapshotLock);
            snapshot = server->m_snapshot;
        }
        // Before the first publish the pointer is null and a default snapshot is rendered: tarn_up
        // 0, zero counters and no measurements.
        const QByteArray body = render(snapshot ? *snapshot : ZMetricsSnapshot());
        server->m_lastScrapeMs = QDateTime::currentMSecsSinceEpoch();
        ++server->m_scrapes;
        return queue(connection, MHD_HTTP_OK, body, ContentType);
    }
};

ZMetricsServer::ZMetricsServer() = default;

ZMetricsServer::~ZMetricsServer()
{
    stop();
}

bool ZMetricsServer::start(const ZMetricsAddress &address, QString *error)
{
    stop();
    const QString where = address.family() == ZMetricsAddress::IPv6
        ? QStringLiteral("[%1]:%2").arg(address.host()).arg(address.port())
        : QStringLiteral("%1:%2").arg(address.host()).arg(address.port());
    // This check comes before listening, so an off address reports "off" instead of binding port
    // 0.
    if (!address.isValid() || address.isOff()) {
        if (error)
            *error = address.isValid() ? tr("Метрики выключены") : address.error();
        return false;
    }
    const int fd = listenOn(address);
    if (fd < 0) {
        if (error)
            *error = tr("Метрики: нельзя слушать %1: %2").arg(where, bindProblem(errno, address.port()));
        return false;
    }
    // The port argument is 0 because the socket is passed ready-made with
    // MHD_OPTION_LISTEN_SOCKET. The pointer `this` becomes answer()'s self.
    m_daemon = MHD_start_daemon(MHD_USE_AUTO_INTERNAL_THREAD, 0, nullptr, nullptr,
                                &Handler::answer, this,
                                MHD_OPTION_LISTEN_SOCKET, fd,
                                MHD_OPTION_CONNECTION_LIMIT, MaxConnections,
                                MHD_OPTION_CONNECTION_TIMEOUT, IdleSeconds,
                                MHD_OPTION_END);
    if (!m_daemon) {
        ::close(fd);
        if (error)
            *error = tr("Метрики: нельзя запустить сервер на %1").arg(where);
        return false;
    }
    return true;
}

void ZMetricsServer::stop()
{
    if (!m_daemon)
        return;
    // Waits for the server's thread; closes the listening socket and every connection.
    MHD_stop_daemon(m_daemon);
    m_daemon = nullptr;
}

void ZMetricsServer::publish(std::shared_ptr<const ZMetricsSnapshot> snapshot)
{
    std::lock_guard<std::mutex> hold(m_snapshotLock);
    // The old snapshot is freed after the lock is let go, or by the scrape that still holds it.
    m_snapshot.swap(snapshot);
}

QByteArray ZMetricsServer::render(const ZMetricsSnapshot &snapshot)
{
    ZExposition process;
    // Process figures are read at each scrape on the server's thread, so they are current even
    // when the snapshot is old.
    ZProcessMetrics::write(process);
    return snapshot.render() + process.text();
}
