#pragma once

// The reading side of one TLS connection: an HTTP/1.1 parser with hard bounds. The head is
// only peeked at until it is complete, so a WebSocket upgrade can be handed over with its
// request still unread; everything else is consumed as it is parsed. Oversized heads get 431,
// oversized bodies 413, malformed requests 400, and the connection then closes: a bad client
// costs a bounded amount of memory and never takes the server down.

#include "http_limits.h"
#include "http_request.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

class QSslSocket;
class QTcpSocket;

namespace corvella::server {

class HttpExchange;

class HttpConnection : public QObject {
    Q_OBJECT
public:
    using Dispatch = std::function<void(HttpExchange *)>;

    // Takes ownership of a socket whose server-side TLS handshake has been started.
    HttpConnection(QSslSocket *socket, const HttpLimits &limits, Dispatch onRequest,
                   Dispatch onUpgrade, QObject *parent);
    ~HttpConnection() override;

private:
    friend class HttpExchange;
    enum class State { Head, Body, Busy, Draining, Closed };

    void onReadyRead();
    void readHead();
    void readBody();
    void dispatch(bool upgrade);
    void refuse(int status, const QByteArray &message);
    void closeGracefully();
    void onDisconnected();

    // Used by HttpExchange.
    void write(const QByteArray &bytes);
    void exchangeDone(bool keepAlive);
    void dropNow();
    QTcpSocket *detach();

    QSslSocket *m_socket;
    HttpLimits m_limits;
    Dispatch m_onRequest;
    Dispatch m_onUpgrade;
    State m_state = State::Head;
    HttpRequest m_request;
    qint64 m_bodyRemaining = 0;
    qint64 m_drainRemaining = 0;
    QPointer<HttpExchange> m_exchange;
    QTimer m_idle;
    bool m_gone = false;
};

} // namespace corvella::server
