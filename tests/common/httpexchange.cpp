/*
 * Sends a raw request to a localhost TCP port, collects the reply until the peer goes quiet or the
 * shared deadline passes, then splits it into head, body and status code.
 */
#include "httpexchange.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QTcpSocket>

namespace HttpExchange {

QByteArray raw(int port, const QByteArray &request, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(port));
    if (!socket.waitForConnected(int(deadline.remainingTime())))
        return QByteArray();
    socket.write(request);
    QByteArray answer;
    while (!deadline.hasExpired()) {
        // Stops once nothing arrives before the deadline; the wait is at least 1 ms.
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
            break;
        answer += socket.readAll();
    }
    return answer + socket.readAll();
}

Reply parse(const QByteArray &answer)
{
    Reply reply;
    const int end = answer.indexOf("\r\n\r\n");
    reply.head = end < 0 ? answer : answer.left(end);
    reply.body = end < 0 ? QByteArray() : answer.mid(end + 4);
    if (reply.head.startsWith("HTTP/1."))
        reply.status = reply.head.mid(9, 3).toInt();
    return reply;
}

Reply get(int port, const QByteArray &target, int timeoutMs)
{
    // Builds an HTTP/1.0 GET for the given target.
    return parse(raw(port, "GET " + target + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n", timeoutMs));
}

} // namespace HttpExchange
