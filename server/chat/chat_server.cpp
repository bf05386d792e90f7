/*
 * Runs the chat server on one HTTPS port. `start` opens the database in the data folder and builds
 * the shared context, whose notice sink feeds the WebSocket peers. It then creates the four
 * services and the REST routes, ensures the TLS material, listens, and starts the purge timer.
 * Each plain request goes through `apiSegments`, the router match and, on signed-in routes, bearer
 * authentication before its handler runs. `ApiError` becomes its own status and any other
 * exception becomes 500. WebSocket sockets are authenticated at upgrade and again on connect, then
 * kept in `peers` and `socketsByUser`, which `notify` and `endSession` read. `stop` tears
 * everything down in reverse order.
 */
#include "chat_server.h"

#include "account_service.h"
#include "api_error.h"
#include "chat_context.h"
#include "conversation_service.h"
#include "database.h"
#include "friend_service.h"
#include "group_service.h"
#include "http_exchange.h"
#include "https_server.h"
#include "json_input.h"
#include "rest_api.h"
#include "rest_router.h"
#include "text_limits.h"
#include "tls_material.h"
#include "websocket_hub.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QMultiHash>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>

#include <optional>

namespace corvella::server::chat {

namespace {

const QByteArray kApiPrefix = QByteArrayLiteral("/api/v1");
const QByteArray kWsPath = QByteArrayLiteral("/api/ws");
// Applied to both the message and frame size of every accepted socket, so a client frame over
// 16384 bytes never reaches `onWsText`.
constexpr qint64 kMaxFrameBytes = 16 * 1024;

// Single-line JSON, used both for HTTP bodies and for WebSocket frames.
QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The prefix match is exact and case-sensitive, including the one space, so "bearer x" or a
// missing header yields an empty token, which `handle` answers with 401 "missing token".
QString bearerToken(const HttpRequest &request)
{
    const QByteArray header = request.header("authorization");
    static const QByteArray prefix = QByteArrayLiteral("Bearer ");
    if (!header.startsWith(prefix)) {
        return {};
    }
    return QString::fromLatin1(header.mid(prefix.size()).trimmed());
}

// WebSocket clients carry the token as `?token=...` because the handshake has no bearer header;
// percent-escapes are undone, and a missing item gives an empty string.
QString tokenFromQuery(const QString &query)
{
    return QUrlQuery(query).queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded);
}

// Decoded path segments after the API prefix; nothing when the path is outside the API.
std::optional<QStringList> apiSegments(const QByteArray &path)
{
    // The prefix must be the whole path or be followed by '/', so "/api/v1x" is outside the API
    // while "/api/v1" gives an empty segment list.
    if (path != kApiPrefix && !path.startsWith(kApiPrefix + '/')) {
        return std::nullopt;
    }
    QStringList segments;
    // Splitting happens before percent-decoding, so an encoded "%2F" stays inside one segment;
    // empty pieces from doubled or trailing slashes are dropped, e.g. "/api/v1//users/" gives
    // ["users"].
    const QList<QByteArray> raw = path.mid(kApiPrefix.size()).split('/');
    for (const QByteArray &segment : raw) {
        if (!segment.isEmpty()) {
            segments.append(QString::fromUtf8(QByteArray::fromPercentEncoding(segment)));
        }
    }
    return segments;
}

} // namespace

// The services are created in `start` and reset in `stop`, and they hold references into `ctx` and
// `db`, which must therefore outlive them.
struct ChatServer::Impl {
    ChatServer *q = nullptr;
    ChatServerOptions options;
    std::unique_ptr<Database> db;
    std::unique_ptr<ChatContext> ctx;
    std::unique_ptr<AccountService> accounts;
    std::unique_ptr<FriendService> friends;
    std::unique_ptr<ConversationService> conversations;
    std::unique_ptr<GroupService> groups;
    RestRouter router;
    std::optional<TlsMaterial> tls;
    HttpsServer *https = nullptr;
    WebSocketHub *hub = nullptr;
    QTimer purgeTimer;
    Interceptor interceptor;

    // `peers` is keyed by socket for disconnect and text lookups, while `socketsByUser` indexes
    // the same sockets by user for fan-out. Both are filled and emptied together, so every socket
    // in the second is also in the first.
    struct Peer {
        qint64 userId;
        QByteArray tokenHash;
    };
    QHash<QWebSocket *, Peer> peers;
    QMultiHash<qint64, QWebSocket *> socketsByUser;

    // Every answer, errors included, is JSON marked not to be cached.
    void reply(HttpExchange *exchange, const RestReply &reply)
    {
        exchange->respond(reply.status, compact(reply.body), "application/json",
                          {{"cache-control", "no-store"}});
    }

    void onRequest(HttpExchange *exchange)
    {
        // The interceptor sees the exchange before routing and can answer it itself, ending the
        // request here.
        if (interceptor && interceptor(exchange)) {
            return;
        }
        const HttpRequest &request = exchange->request();
        reply(exchange, handle(request));
    }

    RestReply handle(const HttpRequest &request)
    {
        const auto segments = apiSegments(request.path());
        if (!segments) {
            return RestReply::error(404, QStringLiteral("not found"));
        }
        // A path the router knows under another method gives 405; an unknown path gives 404.
        const RestRouter::Match match = router.match(request.method, *segments);
        if (!match.handler) {
            return match.pathKnown ? RestReply::error(405, QStringLiteral("method not allowed"))
                                   : RestReply::error(404, QStringLiteral("not found"));
        }
        try {
            // `session` stays empty for public routes; only `SignedIn` routes fill it below.
            RestCall call{request, match.params, QUrlQuery(QString::fromUtf8(request.query())), {}};
            if (match.access == RestRouter::Access::SignedIn) {
                const QString token = bearerToken(request);
                if (token.isEmpty()) {
                    return RestReply::error(401, QStringLiteral("missing token"));
                }
                const auto session = accounts->authenticate(token);
                if (!session) {
                    return RestReply::error(401, QStringLiteral("invalid token"));
                }
                call.session = *session;
            }
            return (*match.handler)(call);
        } catch (const ApiError &error) {
            return RestReply::error(error.status, error.msg);
        } catch (const std::exception &error) {
            // Other failures are logged with method and path, but the client sees only a generic
            // 500 so internal text is not sent out.
            qWarning("corvella-server: %s %s failed: %s", request.method.constData(),
                     request.path().constData(), error.what());
            return RestReply::error(500, QStringLiteral("internal error"));
        }
    }

    void onUpgrade(HttpExchange *exchange)
    {
        const HttpRequest &request = exchange->request();
        // The path is checked before the interceptor, so the interceptor only ever sees upgrades
        // aimed at /api/ws.
        if (request.path() != kWsPath) {
            reply(exchange, RestReply::error(404, QStringLiteral("not found")));
            return;
        }
        if (interceptor && interceptor(exchange)) {
            return;
        }
        // The token is checked while the exchange can still answer over HTTP; once the socket is
        // taken, a refusal could only be a WebSocket close.
        const QString token = tokenFromQuery(QString::fromUtf8(request.query()));
        if (token.isEmpty()) {
            reply(exchange, RestReply::error(401, QStringLiteral("missing token")));
            return;
        }
        std::optional<Session> session;
        try {
            session = accounts->authenticate(token);
        } catch (const std::exception &) {
            reply(exchange, RestReply::error(500, QStringLiteral("internal error")));
            return;
        }
        if (!session) {
            reply(exchange, RestReply::error(401, QStringLiteral("invalid token")));
            return;
        }
        // The hub takes over the raw socket; a null socket means the connection is already gone
        // and nothing is adopted.
        if (QTcpSocket *socket = exchange->takeSocket()) {
            hub->adopt(socket);
        }
    }

    void onWsConnected(QWebSocket *socket)
    {
        // Checked again: the session may have ended between the check and the handshake.
        std::optional<Session> session;
        try {
            session = accounts->authenticate(tokenFromQuery(socket->requestUrl().query()));
        } catch (const std::exception &) {
        }
        // A refused socket is never put into `peers`, so its later disconnect is ignored and
        // `wsConnected`/`wsDisconnected` stay paired.
        if (!session) {
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated);
            return;
        }
        socket->setMaxAllowedIncomingMessageSize(kMaxFrameBytes);
        socket->setMaxAllowedIncomingFrameSize(kMaxFrameBytes);
        peers.insert(socket, Peer{session->userId, session->tokenHash});
        socketsByUser.insert(session->userId, socket);
        Q_EMIT q->wsConnected();
    }

    void onWsDisconnected(QWebSocket *socket)
    {
        const auto it = peers.find(socket);
        if (it == peers.end()) {
            return;
        }
        socketsByUser.remove(it->userId, socket);
        peers.erase(it);
        Q_EMIT q->wsDisconnected();
    }

    // Text from a socket that never registered is dropped.
    void onWsText(QWebSocket *socket, const QString &text)
    {
        const auto peer = peers.constFind(socket);
        if (peer == peers.constEnd()) {
            return;
        }
        // Malformed JSON or a non-object yields an empty object, whose empty type falls through to
        // be ignored.
        const QJsonObject frame = QJsonDocument::fromJson(text.toUtf8()).object();
        const QString type = frame.value(QStringLiteral("type")).toString();
        if (type == QStringLiteral("ping")) {
            socket->sendTextMessage(QStringLiteral(R"({"type":"pong"})"));
        } else if (type == QStringLiteral("typing")) {
            const QString conversationId =
                idValueText(frame.value(QStringLiteral("payload"))
                                .toObject()
                                .value(QStringLiteral("conversation_id")));
            // Typing failures are only logged; the client gets no answer, and `typing` itself
            // ignores non-members.
            try {
                conversations->typing(peer->userId, conversationId);
            } catch (const std::exception &error) {
                qWarning("corvella-server: typing relay failed: %s", error.what());
            }
        }
        // Anything else is ignored: newer clients may send frames this server does not know.
    }

    // The frame is serialised once and the same text is sent to every matching socket.
    void notify(const QList<qint64> &userIds, const QJsonObject &frame,
                const QByteArray &exceptSession)
    {
        const QString text = QString::fromUtf8(compact(frame));
        for (qint64 userId : userIds) {
            const auto sockets = socketsByUser.values(userId);
            for (QWebSocket *socket : sockets) {
                // Only sockets of the excluded session are skipped. For example, a user with a
                // phone and a desktop session who sends from the phone still reaches the desktop.
                if (!exceptSession.isEmpty() && peers.value(socket).tokenHash == exceptSession) {
                    continue;
                }
                socket->sendTextMessage(text);
            }
        }
    }

    // Only connections opened with this session's token are closed; the user's other sessions stay
    // connected.
    void endSession(const Session &session)
    {
        // Sockets are collected first because closing one may lead to `onWsDisconnected`, which
        // erases from `peers` while the loop would still be walking it.
        QList<QWebSocket *> toClose;
        for (auto it = peers.cbegin(); it != peers.cend(); ++it) {
            if (it->tokenHash == session.tokenHash) {
                toClose.append(it.key());
            }
        }
        for (QWebSocket *socket : std::as_const(toClose)) {
            socket->close(QWebSocketProtocol::CloseCodeNormal);
        }
    }
};

// Nothing is opened here; all resources appear in `start`.
ChatServer::ChatServer(ChatServerOptions options, QObject *parent)
    : QObject(parent), d(std::make_unique<Impl>())
{
    d->q = this;
    d->options = std::move(options);
}

ChatServer::~ChatServer()
{
    stop();
}

bool ChatServer::start(QString *error)
{
    const QString dataDir = d->options.dataDir;
    if (dataDir.isEmpty() || !QDir().mkpath(dataDir)) {
        *error = QStringLiteral("cannot create the data folder %1").arg(dataDir);
        return false;
    }
    // The folder holds the database and the TLS material, so only the owner may read, write or
    // enter it.
    QFile::setPermissions(dataDir,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    try {
        d->db = std::make_unique<Database>(QDir(dataDir).filePath(QStringLiteral("corvella.db")));
    } catch (const DatabaseError &e) {
        *error = QString::fromUtf8(e.what());
        return false;
    }
    // The sink captures `this` and routes every service notice to `Impl::notify`, i.e. to the open
    // WebSocket sockets.
    d->ctx = std::make_unique<ChatContext>(
        ChatContext{*d->db, d->options.clock,
                    [this](const QList<qint64> &users, const QJsonObject &frame,
                           const QByteArray &except) { d->notify(users, frame, except); },
                    PasswordHasher(d->options.passwordIterations)});
    d->accounts = std::make_unique<AccountService>(*d->ctx);
    d->friends = std::make_unique<FriendService>(*d->ctx);
    d->conversations = std::make_unique<ConversationService>(*d->ctx);
    d->groups = std::make_unique<GroupService>(*d->ctx);
    // A fresh router makes routes register once, even when `start` runs again after `stop`.
    d->router = RestRouter();
    // The REST layer gets `endSession` so that ending a session also closes that session's
    // WebSocket connections.
    addRestRoutes(d->router, RestServices{*d->accounts, *d->friends, *d->conversations, *d->groups,
                                          [this](const Session &s) { d->endSession(s); }});

    // `ensure` fills `error` itself when it fails, so this function just returns false.
    d->tls = TlsMaterial::ensure(QDir(dataDir).filePath(QStringLiteral("tls")), error);
    if (!d->tls) {
        return false;
    }
    d->https = new HttpsServer(d->tls->serverConfiguration(), this);
    HttpLimits limits;
    limits.maxBodyBytes = limits::requestBodyBytes;
    d->https->setLimits(limits);
    d->https->setRequestHandler([this](HttpExchange *e) { d->onRequest(e); });
    d->https->setUpgradeHandler([this](HttpExchange *e) { d->onUpgrade(e); });

    d->hub = new WebSocketHub(this);
    connect(d->hub, &WebSocketHub::connected, this, [this](QWebSocket *s) { d->onWsConnected(s); });
    connect(d->hub, &WebSocketHub::disconnected, this,
            [this](QWebSocket *s) { d->onWsDisconnected(s); });
    connect(d->hub, &WebSocketHub::textReceived, this,
            [this](QWebSocket *s, const QString &text) { d->onWsText(s, text); });

    if (!d->https->listen(d->options.address, d->options.port)) {
        *error = QStringLiteral("cannot listen on %1:%2: %3")
                     .arg(d->options.address.toString())
                     .arg(d->options.port)
                     .arg(d->https->errorString());
        return false;
    }
    // The timer purges expired messages every `purgeInterval` (30 s by default). Failures are
    // logged and swallowed so the timer keeps running.
    d->purgeTimer.setInterval(d->options.purgeInterval);
    connect(&d->purgeTimer, &QTimer::timeout, this, [this] {
        try {
            d->conversations->purgeExpired();
        } catch (const std::exception &e) {
            qWarning("corvella-server: purge failed: %s", e.what());
        }
    });
    d->purgeTimer.start();
    return true;
}

// The purge timer stops first so no purge runs on services being torn down. The hub closes its
// sockets before the peer maps are cleared. Services are reset before `ctx` and `db`, which they
// reference. Each step checks or resets its pointer, so calling this twice, or from the destructor
// after `stop`, does nothing more.
void ChatServer::stop()
{
    d->purgeTimer.stop();
    if (d->hub) {
        d->hub->closeAll();
        delete d->hub;
        d->hub = nullptr;
    }
    d->peers.clear();
    d->socketsByUser.clear();
    if (d->https) {
        d->https->close();
        delete d->https; // its connections go with it
        d->https = nullptr;
    }
    d->groups.reset();
    d->conversations.reset();
    d->friends.reset();
    d->accounts.reset();
    d->ctx.reset();
    d->db.reset();
}

quint16 ChatServer::port() const
{
    // Zero until the server is listening, and again after `stop`.
    return d->https ? d->https->port() : 0;
}

QString ChatServer::host() const
{
    // Always names localhost, whatever address was configured, matching the localhost certificate.
    return QStringLiteral("localhost:%1").arg(port());
}

QString ChatServer::caFile() const
{
    // Empty before the TLS material has been ensured.
    return d->tls ? d->tls->caFile : QString();
}

int ChatServer::openWsConnections() const
{
    // Counts only sockets that passed authentication on connect.
    return int(d->peers.size());
}

void ChatServer::setInterceptor(Interceptor interceptor)
{
    d->interceptor = std::move(interceptor);
}

AccountService &ChatServer::accounts()
{
    return *d->accounts;
}

FriendService &ChatServer::friends()
{
    return *d->friends;
}

ConversationService &ChatServer::conversations()
{
    return *d->conversations;
}

GroupService &ChatServer::groups()
{
    return *d->groups;
}

} // namespace corvella::server::chat

namespace corvella::server::chat {

Database &ChatServer::database()
{
    return *d->db;
}

} // namespace corvella::server::chat
