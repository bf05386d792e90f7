/*
 * Carries one request and its response on an HttpConnection. The handler writes a head with a
 * fixed Content-Length, then body pieces until exactly that many bytes are out. At zero remaining,
 * the exchange closes, tells the connection whether to keep it alive, and schedules its own
 * deletion. drop() ends it abruptly, takeSocket() hands an upgrade's socket away before any head
 * is written, and connectionLost() emits aborted when the peer leaves first. The connection is the
 * QObject parent, so an exchange is deleted with it.
 */
#include "http_exchange.h"

#include "http_connection.h"

namespace corvella::server {

HttpExchange::HttpExchange(HttpConnection *connection, HttpRequest request, bool upgrade)
    : QObject(connection), m_connection(connection), m_request(std::move(request)),
      m_upgrade(upgrade)
{
    // A refused upgrade leaves the request unread in the socket: the connection cannot go on.
    m_closeAfter = m_upgrade || !m_request.keepAlive();
}

bool HttpExchange::isOpen() const
{
    // An exchange is usable only while it is open and its connection is not null.
    return m_open && m_connection;
}

void HttpExchange::respond(int status, const QByteArray &body, const QByteArray &contentType,
                           const HttpHeaders &extraHeaders)
{
    writeHead(status, body.size(), contentType, extraHeaders);
    writeBody(body);
}

void HttpExchange::writeHead(int status, qint64 contentLength, const QByteArray &contentType,
                             const HttpHeaders &extraHeaders)
{
    // A second head is ignored, so the status and length are fixed by the first call.
    if (!isOpen() || m_headWritten) {
        return;
    }
    m_headWritten = true;
    // Bodyless statuses omit Content-Type and Content-Length and ignore the given length. For
    // example, a 204 with contentLength 10 leaves m_remaining at 0.
    const bool bodyless = status == 204 || status == 304 || (status >= 100 && status < 200);
    m_remaining = bodyless ? 0 : qMax<qint64>(contentLength, 0);

    QByteArray head =
        "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    if (!bodyless) {
        if (!contentType.isEmpty()) {
            head += "Content-Type: " + contentType + "\r\n";
        }
        head += "Content-Length: " + QByteArray::number(m_remaining) + "\r\n";
    }
    for (const auto &h : extraHeaders) {
        head += h.first + ": " + h.second + "\r\n";
    }
    head += m_closeAfter ? "Connection: close\r\n\r\n" : "Connection: keep-alive\r\n\r\n";
    m_connection->write(head);
    // A zero-length response is completed right away, without a separate writeBody call from the
    // handler.
    if (m_remaining == 0) {
        writeBody({});
    }
}

void HttpExchange::writeBody(const QByteArray &bytes)
{
    if (!isOpen() || !m_headWritten) {
        return;
    }
    // Bytes beyond the declared length are cut off. With 5 remaining, "hello world" writes only
    // "hello".
    const QByteArray piece = bytes.left(m_remaining);
    if (!piece.isEmpty()) {
        m_connection->write(piece);
        m_remaining -= piece.size();
    }
    if (m_remaining == 0) {
        m_open = false;
        // Control goes back to the connection, which either closes or starts reading the next
        // request. The exchange is deleted later, not immediately.
        m_connection->exchangeDone(!m_closeAfter);
        deleteLater();
    }
}

void HttpExchange::drop()
{
    if (!isOpen()) {
        return;
    }
    m_open = false;
    m_connection->dropNow();
    deleteLater();
}

QTcpSocket *HttpExchange::takeSocket()
{
    // A socket is handed out only for an upgrade exchange that has not written a head.
    if (!isOpen() || !m_upgrade || m_headWritten) {
        return nullptr;
    }
    m_open = false;
    return m_connection->detach();
}

void HttpExchange::connectionLost()
{
    // After the exchange completed or was dropped, a lost connection is ignored, so aborted is
    // emitted at most once.
    if (!m_open) {
        return;
    }
    m_open = false;
    Q_EMIT aborted();
}

QByteArray HttpExchange::reasonPhrase(int status)
{
    switch (status) {
    case 100:
        return "Continue";
    case 101:
        return "Switching Protocols";
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 202:
        return "Accepted";
    case 204:
        return "No Content";
    case 304:
        return "Not Modified";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 409:
        return "Conflict";
    case 413:
        return "Content Too Large";
    case 415:
        return "Unsupported Media Type";
    case 422:
        return "Unprocessable Content";
    case 429:
        return "Too Many Requests";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    case 504:
        return "Gateway Timeout";
    case 505:
        return "HTTP Version Not Supported";
    default:
        // Any status not listed gets the generic phrase "Status".
        return "Status";
    }
}

} // namespace corvella::server
