/*
 * Keeps one WebSocket connection to the real-time address, authenticated by the stored token in
 * its query, and turns the text frames it receives into frameReceived signals. connect reads the
 * token, then open builds a fresh socket, wires its handlers and marks the service connected as
 * soon as the handshake is requested; frames sent before the handshake finishes wait in m_pending
 * until the socket's connected signal. An error or end stops the heartbeat and schedules a
 * reconnect with a growing delay. m_generation abandons a connect that is still reading the token,
 * and m_socketTag silences handlers of a replaced socket.
 */
#include "core/network/websocket_service.h"

#include "core/log.h"
#include "core/network/frames.h"
#include "core/storage/secure_storage.h"

#include <QJsonDocument>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>

#include <stdexcept>

namespace corvella {

namespace {
void wsLog(const QString &text)
{
    log::line(QStringLiteral("[WS] ") + text);
}
} // namespace

// Error texts can name the full address, query and token included.
QString WebSocketService::scrub(QString text) const
{
    // The generic masking runs first; the stored token is then replaced both as it is and in the
    // percent-encoded form it takes in the address.
    text = log::maskTokens(std::move(text));
    if (!m_token.isEmpty()) {
        text.replace(m_token, QStringLiteral("***"));
        text.replace(QString::fromLatin1(QUrl::toPercentEncoding(m_token)), QStringLiteral("***"));
    }
    return text;
}

WebSocketService::WebSocketService(SecureStorage &storage, QString address, Timings timings,
                                   QObject *parent)
    : QObject(parent), m_storage(storage), m_address(std::move(address)), m_timings(timings),
      m_heartbeat(new QTimer(this)), m_reconnect(new QTimer(this))
{
    m_heartbeat->setTimerType(Qt::PreciseTimer);
    m_reconnect->setTimerType(Qt::PreciseTimer);
    m_reconnect->setSingleShot(true);
    QObject::connect(m_heartbeat, &QTimer::timeout, this, &WebSocketService::sendPing);
    // The reconnect timer restarts the whole connect sequence; the returned task is not awaited.
    QObject::connect(m_reconnect, &QTimer::timeout, this, [this] { (void)connect(); });
}

WebSocketService::~WebSocketService()
{
    // Signals of a connection that closes during destruction must not reach a half-destroyed
    // service.
    if (m_socket) {
        QObject::disconnect(m_socket, nullptr, this, nullptr);
    }
}

bool WebSocketService::reconnectPending() const
{
    return m_reconnect->isActive();
}

bool WebSocketService::heartbeatRunning() const
{
    return m_heartbeat->isActive();
}

int WebSocketService::reconnectDelaySeconds(qint64 attempt)
{
    // Attempts 1 to 5 wait 2, 4, 6, 8 and 10 units; attempt 6 onward, and any value below 1, waits
    // 30.
    return attempt >= 1 && attempt <= 5 ? static_cast<int>(2 * attempt) : 30;
}

void WebSocketService::setState(WSConnectionState state)
{
    // A repeated state emits nothing, so listeners see each change once.
    if (m_state == state) {
        return;
    }
    m_state = state;
    Q_EMIT stateChanged(state);
}

QCoro::Task<> WebSocketService::connect()
{
    // Disconnected and reconnecting both go on; a second call while connecting or connected opens
    // no second socket.
    if (m_state == WSConnectionState::connected || m_state == WSConnectionState::connecting) {
        co_return;
    }
    setState(WSConnectionState::connecting);
    // disconnect() and any later connect() raise this counter, which is how a superseded call
    // recognises itself after the token read.
    const quint64 generation = ++m_generation;
    QPointer<WebSocketService> self(this);

    std::optional<QString> token;
    QString storeError;
    try {
        token = co_await m_storage.getToken();
    } catch (const std::exception &e) {
        storeError = QString::fromUtf8(e.what());
    } catch (...) {
        storeError = QStringLiteral("unknown error");
    }
    if (!self || m_generation != generation) {
        co_return; // destroyed, disconnected or superseded while the token was read
    }
    if (!storeError.isEmpty()) {
        // The store may only be locked for a moment: retry on the schedule like any failure.
        wsLog(QStringLiteral("connect error: ") + scrub(storeError));
        setState(WSConnectionState::disconnected);
        scheduleReconnect();
        co_return;
    }
    // A missing or empty token ends here without scheduling a reconnect, so only a later connect()
    // call tries again.
    if (!token || token->isEmpty()) {
        setState(WSConnectionState::disconnected);
        co_return;
    }

    // Kept so that scrub can mask this token in later error texts.
    m_token = *token;
    try {
        open(*token);
    } catch (const std::exception &e) {
        wsLog(QStringLiteral("connect error: ") + scrub(QString::fromUtf8(e.what())));
        setState(WSConnectionState::disconnected);
        scheduleReconnect();
    }
}

void WebSocketService::open(const QString &token)
{
    // Percent-encode the token as a query component: a token of URL-safe characters goes
    // unchanged, anything else cannot change what the query means.
    // The address is checked on its own, so that no diagnostic can quote the token.
    const QUrl base(m_address, QUrl::StrictMode);
    const QString scheme = base.scheme();
    // An address that has a query is refused as well, since "?token=" is appended to it as text.
    if (!base.isValid() || base.host().isEmpty() || base.hasQuery() ||
        (scheme != QLatin1String("wss") && scheme != QLatin1String("ws"))) {
        const QString why =
            base.isValid() ? QStringLiteral("not a WebSocket address") : base.errorString();
        throw std::runtime_error(
            (QStringLiteral("invalid address ") + m_address + QStringLiteral(": ") + why)
                .toStdString());
    }
    // A token "a b" becomes "a%20b"; characters such as "&" or "=" are encoded too, so the token
    // stays one query value.
    const QUrl url(m_address + QStringLiteral("?token=") +
                       QString::fromLatin1(QUrl::toPercentEncoding(token)),
                   QUrl::StrictMode);

    // Parented to the service, so a socket still held at destruction is deleted with it.
    auto *socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    replaceConnection(socket);
    // Each new socket gets a new tag; a replaced socket's queued signals then find a different
    // m_socketTag and are ignored.
    const quint64 tag = ++m_socketTag;
    // Every handler first checks that its connection is still the current one: a signal
    // already queued when the connection was replaced must not touch the new one.
    auto current = [this, tag] { return tag == m_socketTag; };
    QObject::connect(socket, &QWebSocket::textMessageReceived, this,
                     [this, current](const QString &text) {
                         if (current()) {
                             onTextMessage(text);
                         }
                     });
    QObject::connect(socket, &QWebSocket::binaryMessageReceived, this, [this, current] {
        if (current()) {
            onBinaryMessage();
        }
    });
    QObject::connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
                     [this, current] {
                         if (current()) {
                             onError();
                         }
                     });
    // Queued: QWebSocket::close() reports the end from inside the call, and the end of a
    // connection that disconnect() closed is to arrive afterwards, like any other end.
    QObject::connect(
        socket, &QWebSocket::disconnected, this,
        [this, current] {
            if (current()) {
                onEnd();
            }
        },
        Qt::QueuedConnection);
    QObject::connect(socket, &QWebSocket::connected, this, [this, current] {
        if (current()) {
            flushPending();
        }
    });

    // Requesting only starts the handshake; the connection counts as in use from here on.
    setState(WSConnectionState::connected);
    // The count restarts here, so a failure after a handshake request is attempt 1 again (2
    // units); it only grows while connect fails before reaching open, as with a store error.
    m_attempts = 0;
    startHeartbeat();
    socket->open(url);
}

void WebSocketService::replaceConnection(QWebSocket *next)
{
    // Frames queued for the previous socket are dropped rather than sent on the new one, and the
    // new socket may report its own first error.
    m_pending.clear();
    m_errorReported = false;
    if (QWebSocket *old = m_socket) {
        // The old connection's late error or end must not tear down the new one.
        QObject::disconnect(old, nullptr, this, nullptr);
        // abort() ends the old connection at once; deleteLater waits until control returns to the
        // event loop.
        old->abort();
        old->deleteLater();
    }
    m_socket = next;
}

void WebSocketService::disconnect()
{
    // A connect() still waiting on the store sees the new generation and stops before opening a
    // socket.
    ++m_generation;
    m_reconnect->stop();
    stopHeartbeat();
    if (m_socket) {
        m_pending.clear();
        // The end this close produces is queued and reaches onEnd later, which then runs its usual
        // steps.
        m_socket->close();
    }
    setState(WSConnectionState::disconnected);
}

void WebSocketService::send(const QJsonObject &frame)
{
    // Outside the connected state a frame is dropped, not queued.
    if (m_state != WSConnectionState::connected || !m_socket) {
        return;
    }
    const QByteArray text = frames::encode(frame);
    // During the handshake the socket is not yet open: the encoded text waits and flushPending
    // sends it in order.
    if (m_socket->state() != QAbstractSocket::ConnectedState) {
        m_pending.append(text);
        return;
    }
    const qint64 written = m_socket->sendTextMessage(QString::fromUtf8(text));
    // The count is compared with the UTF-8 byte size of the frame; a short write is only logged,
    // never repeated.
    if (written < text.size()) {
        wsLog(QStringLiteral("send error: ") + scrub(m_socket->errorString()));
    }
}

void WebSocketService::flushPending()
{
    // The list is emptied before sending, so m_pending holds nothing once the loop runs.
    const QByteArrayList pending = std::exchange(m_pending, {});
    for (const QByteArray &text : pending) {
        const qint64 written = m_socket->sendTextMessage(QString::fromUtf8(text));
        if (written < text.size()) {
            wsLog(QStringLiteral("send error: ") + scrub(m_socket->errorString()));
        }
    }
}

void WebSocketService::sendPing()
{
    send(frames::ping());
}

void WebSocketService::sendTyping(const QString &conversationId)
{
    send(frames::typing(conversationId));
}

void WebSocketService::startHeartbeat()
{
    m_heartbeat->stop();
    // Stopping first makes the first ping come one full interval after the new start.
    m_heartbeat->start(m_timings.wsHeartbeat);
}

void WebSocketService::stopHeartbeat()
{
    m_heartbeat->stop();
}

void WebSocketService::scheduleReconnect()
{
    // Only one reconnect is ever scheduled: a pending one is cancelled and the attempt count rises
    // by one.
    m_reconnect->stop();
    const qint64 attempt = ++m_attempts;
    const int seconds = reconnectDelaySeconds(attempt);
    log::line(QStringLiteral("[WS] reconnecting in %1s (attempt %2)").arg(seconds).arg(attempt));
    setState(WSConnectionState::reconnecting);
    // For attempt 2 this waits 4 × wsReconnectUnit.
    m_reconnect->start(m_timings.wsReconnectUnit * seconds);
}

void WebSocketService::onTextMessage(const QString &text)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    // Text that is not JSON, or JSON that is not an object, is logged and dropped with no signal.
    if (error.error != QJsonParseError::NoError) {
        wsLog(QStringLiteral("parse error: ") + error.errorString() +
              QStringLiteral(" at offset ") + QString::number(error.offset));
        return;
    }
    if (!doc.isObject()) {
        wsLog(QStringLiteral("parse error: frame is not a JSON object"));
        return;
    }
    Q_EMIT frameReceived(doc.object());
}

void WebSocketService::onBinaryMessage()
{
    wsLog(QStringLiteral("parse error: binary message, expected JSON text"));
}

void WebSocketService::onError()
{
    // The flag is cleared only by replaceConnection, so repeated errors from the same socket do
    // nothing after the first.
    if (std::exchange(m_errorReported, true)) {
        return;
    }
    const QString text = m_socket ? m_socket->errorString() : QString();
    wsLog(QStringLiteral("error: ") + scrub(text));
    setState(WSConnectionState::disconnected);
    stopHeartbeat();
    scheduleReconnect();
}

void WebSocketService::onEnd()
{
    // Frames waiting for a handshake that ended are discarded.
    m_pending.clear();
    wsLog(QStringLiteral("connection closed"));
    setState(WSConnectionState::disconnected);
    stopHeartbeat();
    scheduleReconnect();
}

} // namespace corvella
