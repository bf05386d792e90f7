#pragma once

#include "core/timings.h"

#include <QByteArrayList>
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

    // Reconnection attempts since the last connection was requested.
    qint64 attemptCount() const { return m_attempts; }
    bool reconnectPending() const;
    bool heartbeatRunning() const;

    // The delay, in schedule seconds, of reconnection attempt n (2, 4, 6, 8, 10, then 30).
    static int reconnectDelaySeconds(qint64 attempt);

Q_SIGNALS:
    void frameReceived(const QJsonObject &frame);
    void stateChanged(corvella::WSConnectionState state);

private:
    void setState(WSConnectionState state);
    void open(const QString &token);
    void replaceConnection(QWebSocket *next);
    void startHeartbeat();
    void stopHeartbeat();
    void scheduleReconnect();
    void onTextMessage(const QString &text);
    void onBinaryMessage();
    void onError();
    void onEnd();
    QString scrub(QString text) const;
    void flushPending();

    SecureStorage &m_storage;
    QString m_address;
    Timings m_timings;
    WSConnectionState m_state = WSConnectionState::disconnected;
    QWebSocket *m_socket = nullptr; // the current connection; only its signals reach us
    quint64 m_socketTag = 0;        // which connection m_socket is; late signals carry an older one
    // The token of the current connection, to scrub from error texts that quote it in a form
    // that log::maskTokens does not recognise (Qt's URL diagnostics, for one).
    QString m_token;
    QTimer *m_heartbeat;
    QTimer *m_reconnect;
    qint64 m_attempts = 0;
    // Bumped by every connect() and disconnect(): a connect() that resumes after reading the
    // token opens nothing when another connect() or a disconnect() came in meanwhile.
    quint64 m_generation = 0;
    // Frames handed over while the opening handshake is still running; sent once it is open,
    // forgotten when that connection ends.
    QByteArrayList m_pending;
    // Qt reports one failure of a connection several times (the refused handshake, then the
    // socket's own error as the server hangs up): it is one error report.
    bool m_errorReported = false;
};

} // namespace corvella
