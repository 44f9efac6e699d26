#ifndef HTTPEXCHANGE_H
#define HTTPEXCHANGE_H

#include <QByteArray>

// One request to a loopback HTTP server and the whole of its answer, up to the server closing
// the connection: the bytes as given (bad requests included), or a plain GET.
namespace HttpExchange {

struct Reply
{
    int status = 0; // 0: no status line came
    QByteArray head;
    QByteArray body;
};

// Sends `request` as it is and gathers what comes back until the server closes (or
// `timeoutMs` passes).
QByteArray raw(int port, const QByteArray &request, int timeoutMs = 15000);
Reply parse(const QByteArray &answer);
// GET `target` (path and query) in HTTP/1.0: the answer ends when the connection does, never
// in chunks.
Reply get(int port, const QByteArray &target, int timeoutMs = 15000);

} // namespace HttpExchange

#endif // HTTPEXCHANGE_H
