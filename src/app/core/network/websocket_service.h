#pragma once

#include "core/timings.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QPointer>

class QTimer;
class QWebSocket;

namespace corvella {

class SecureStorage;

enum class WSConnectionState { disconnected, connecting, connected, reconnecting };

// The one real-time connection. Opens with the stored token, keeps alive with a heartbeat,
// reopens on a schedule after it drops, and broadcasts every decoded inbound frame through
// frameReceived (a Qt signal: late subscribers get no earlier frames).
class WebSocketService : public QObject {
    Q_OBJECT
public:
    // `address` is "wss://" + host + "/api/ws".
    WebSocketService(SecureStorage &storage, QString address, Timings timings = {},
                     QObject *parent = nullptr);
    ~WebSocketService() override;

    QCoro::Task<> connect();
    void disconnect();
    void send(const QJsonObject &frame);
    void sendPing();
    void sendTyping(const QString &conversationId);

    WSConnectionState state() const { return m_state; }

Q_SIGNALS:
    void frameReceived(const QJsonObject &frame);
    void stateChanged(corvella::WSConnectionState state);

private:
    // The realtime work fills these in.
    SecureStorage &m_storage;
    QString m_address;
    Timings m_timings;
    WSConnectionState m_state = WSConnectionState::disconnected;
};

} // namespace corvella
