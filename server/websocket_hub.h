#pragma once

// The open WebSocket connections of a server, and the handshake that makes them.
//
// The HTTPS core decides whether an upgrade may happen (credentials checked while the request
// is still plain HTTP) and then hands the socket over with the request unread;
// QWebSocketServer, used only for its handshake and framing and never listening itself,
// completes the upgrade on that socket. TLS is already running on it, so the
// QWebSocketServer stays in non-secure mode.

#include <QList>
#include <QObject>
#include <QString>

class QTcpSocket;
class QWebSocket;
class QWebSocketServer;

namespace corvella::server {

class WebSocketHub : public QObject {
    Q_OBJECT
public:
    explicit WebSocketHub(QObject *parent = nullptr);
    ~WebSocketHub() override;

    // Completes the handshake of an authorised upgrade request waiting unread in `socket`.
    // The hub owns the socket from here on.
    void adopt(QTcpSocket *socket);

    QList<QWebSocket *> connections() const { return m_connections; }
    int count() const { return int(m_connections.size()); }
    void sendTextToAll(const QString &text);
    void sendBinaryToAll(const QByteArray &data);
    void closeAll();

Q_SIGNALS:
    // The socket's requestUrl() carries the upgrade request's target (with its query).
    void connected(QWebSocket *socket);
    void textReceived(QWebSocket *socket, const QString &text);
    void binaryReceived(QWebSocket *socket, const QByteArray &data);
    void disconnected(QWebSocket *socket);

private:
    void take();

    QWebSocketServer *m_handshaker;
    QList<QWebSocket *> m_connections;
};

} // namespace corvella::server
