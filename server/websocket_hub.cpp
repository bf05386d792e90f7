/*
 * Keeps the open WebSocket connections of a server. adopt() hands a socket whose upgrade is
 * already approved to a QWebSocketServer that never listens and is used only for the handshake.
 * take() collects each finished QWebSocket, makes the hub its parent and relays its messages and
 * its disconnect through the hub's own signals. The broadcast and close methods all walk
 * m_connections, and a socket leaves that list before it is deleted.
 */
#include "websocket_hub.h"

#include <QTcpSocket>
#include <QWebSocket>
#include <QWebSocketServer>

namespace corvella::server {

WebSocketHub::WebSocketHub(QObject *parent)
    : QObject(parent), m_handshaker(new QWebSocketServer(QStringLiteral("corvella"),
                                                         QWebSocketServer::NonSecureMode, this))
{
    connect(m_handshaker, &QWebSocketServer::newConnection, this, &WebSocketHub::take);
}

WebSocketHub::~WebSocketHub()
{
    // Closing sockets from here would emit into a half-destroyed owner.
    for (QWebSocket *socket : std::as_const(m_connections)) {
        // Drops the relay lambdas, so a socket closing while its parent tears it down cannot call
        // back into the hub.
        socket->disconnect(this);
    }
}

void WebSocketHub::adopt(QTcpSocket *socket)
{
    // The handshaker reparents the socket into the QWebSocket it makes; until then keep it
    // owned so a failed handshake does not leak it.
    socket->setParent(this);
    m_handshaker->handleConnection(socket);
}

void WebSocketHub::take()
{
    while (m_handshaker->hasPendingConnections()) {
        QWebSocket *socket = m_handshaker->nextPendingConnection();
        // With the hub as parent, any socket still open is deleted along with the hub.
        socket->setParent(this);
        m_connections.append(socket);
        connect(socket, &QWebSocket::textMessageReceived, this,
                [this, socket](const QString &text) { Q_EMIT textReceived(socket, text); });
        connect(socket, &QWebSocket::binaryMessageReceived, this,
                [this, socket](const QByteArray &data) { Q_EMIT binaryReceived(socket, data); });
        connect(socket, &QWebSocket::disconnected, this, [this, socket] {
            // The removeOne check means disconnected() is emitted, and deleteLater() queued, at
            // most once per socket. deleteLater() is used because this runs inside the socket's
            // own signal.
            if (m_connections.removeOne(socket)) {
                Q_EMIT disconnected(socket);
                socket->deleteLater();
            }
        });
        Q_EMIT connected(socket);
    }
}

void WebSocketHub::sendTextToAll(const QString &text)
{
    for (QWebSocket *socket : std::as_const(m_connections)) {
        socket->sendTextMessage(text);
    }
}

void WebSocketHub::sendBinaryToAll(const QByteArray &data)
{
    for (QWebSocket *socket : std::as_const(m_connections)) {
        socket->sendBinaryMessage(data);
    }
}

void WebSocketHub::closeAll()
{
    // close() can lead to the disconnected handler removing the socket from m_connections, so the
    // loop walks a copy.
    const auto open = m_connections;
    for (QWebSocket *socket : open) {
        socket->close(QWebSocketProtocol::CloseCodeNormal);
    }
}

} // namespace corvella::server
