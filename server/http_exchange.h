#pragma once

// One request and the answer to it. The owner writes the answer whenever it likes (at once,
// after a timer, in pieces): the core never answers on its own, which is what lets a test
// server hold back the status line, stall in the middle of a body or hang up without a word.
// The connection reads nothing further until the answer is complete, so answers on one
// keep-alive connection always leave in request order.

#include "http_request.h"

#include <QObject>
#include <QPointer>

class QTcpSocket;

namespace corvella::server {

class HttpConnection;

class HttpExchange : public QObject {
    Q_OBJECT
public:
    const HttpRequest &request() const { return m_request; }
    // True until the answer is complete or the connection is gone.
    bool isOpen() const;

    // The whole answer at once.
    void respond(int status, const QByteArray &body,
                 const QByteArray &contentType = "application/json",
                 const HttpHeaders &extraHeaders = {});
    // Status line and headers announcing `contentLength` body bytes; the exchange completes by
    // itself once that many bytes went out through writeBody. 204 and 304 never carry a body.
    void writeHead(int status, qint64 contentLength, const QByteArray &contentType,
                   const HttpHeaders &extraHeaders = {});
    void writeBody(const QByteArray &bytes);
    // Ends the connection without writing anything more.
    void drop();
    // For a WebSocket upgrade request only, before anything was written: detaches the socket,
    // whose unread input still starts with the upgrade request, so a WebSocket server can
    // complete the handshake on it. The caller owns the socket. Null when not possible.
    QTcpSocket *takeSocket();

    static QByteArray reasonPhrase(int status);

Q_SIGNALS:
    // The connection went away before the answer was complete.
    void aborted();

private:
    friend class HttpConnection;
    HttpExchange(HttpConnection *connection, HttpRequest request, bool upgrade);
    void connectionLost();

    QPointer<HttpConnection> m_connection;
    HttpRequest m_request;
    bool m_upgrade = false;
    bool m_open = true;
    bool m_headWritten = false;
    bool m_closeAfter = false;
    qint64 m_remaining = 0;
};

} // namespace corvella::server
