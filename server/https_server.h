#pragma once

// A small HTTP/1.1 server over TLS, shared by the test server and the development server.
//
// Hand-written on QTcpServer + QSslSocket rather than on Qt HttpServer 6.4 because both users
// need control that QHttpServer does not give: answers written in pieces and at chosen times
// (delays, stalls, hang-ups for time-out tests), hard bounds on what a client may send, and a
// WebSocket upgrade on the same port whose credentials are checked before the handshake is
// answered, so a refusal is a plain HTTP 401 instead of an opened-then-closed socket.
// The WebSocket protocol itself is left to QWebSocketServer (see websocket_hub.h).

#include "http_exchange.h"
#include "http_limits.h"

#include <QHostAddress>
#include <QObject>
#include <QSslConfiguration>

#include <functional>

namespace corvella::server {

class HttpsServer : public QObject {
    Q_OBJECT
public:
    // Called for each complete request. The exchange belongs to its connection; answer it now
    // or later (hold it in a QPointer: it goes away with its connection).
    using Handler = std::function<void(HttpExchange *)>;

    explicit HttpsServer(const QSslConfiguration &tls, QObject *parent = nullptr);
    ~HttpsServer() override;

    void setLimits(const HttpLimits &limits); // applies to connections accepted afterwards
    const HttpLimits &limits() const;
    void setRequestHandler(Handler handler);
    // Called with the head of each WebSocket upgrade request (no body). Either answer the
    // exchange (the connection then closes) or take its socket for a WebSocket server. Without
    // an upgrade handler such requests go to the request handler like any other.
    void setUpgradeHandler(Handler handler);

    bool listen(const QHostAddress &address = QHostAddress::LocalHost, quint16 port = 0);
    void close();
    bool isListening() const;
    quint16 port() const;
    QString errorString() const;

private:
    class Listener;
    void accept(qintptr descriptor);

    QSslConfiguration m_tls;
    HttpLimits m_limits;
    Handler m_onRequest;
    Handler m_onUpgrade;
    Listener *m_listener;
};

} // namespace corvella::server
