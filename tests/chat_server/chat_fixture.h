/*
 * Runs a real chat server inside the test process on a fresh temporary data folder, with a clock
 * that reads the fixture's nowMs, so tests move time by adding to that field. ChatFixture starts
 * the server and makes the process trust the server's CA file. It then sends HTTPS requests
 * through one QNetworkAccessManager and spins the event loop with QTest::qWaitFor until each reply
 * finishes. The helpers registerUser, befriend, directConversation, sendMessage and messages are
 * all built on call, which is built on raw. WsClient opens a wss socket to /api/ws with the token
 * as a query item and records every decoded text frame, so tests can wait for or count frames by
 * type. Reply and Account are plain values that these helpers return.
 */
#pragma once

// A real chat server in-process on a fresh data folder, with a clock the test moves by hand,
// and a small HTTPS/WSS client speaking to it through Qt's own network classes.

#include "chat_server.h"
#include "core/settings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>
#include <QWebSocket>

#include <memory>

namespace chat_testing {

// The result of one HTTP call. status stays 0 and body stays empty when raw times out. body is the
// top-level JSON object, and it is empty when the payload is not valid JSON or is a JSON array.
struct Reply {
    int status = 0;
    QJsonObject body;
    QByteArray raw;

    // A missing "data" member yields an undefined value, so callers' toObject() or toArray() give
    // empty results instead of failing.
    QJsonValue data() const { return body.value(QStringLiteral("data")); }
    QString msg() const { return body.value(QStringLiteral("msg")).toString(); }
};

// id and token are copied from the register response and are empty if any step of registration
// failed. phone and password are echoed from the arguments so that later logins can reuse them.
struct Account {
    QString id;
    QString token;
    QString phone;
    QString password;
};

// One WebSocket client that keeps every frame it receives.
class WsClient {
public:
    // The frame handler is connected before open, so a frame sent right after the handshake is
    // still recorded. A text frame that is not a JSON object is stored as an empty object.
    explicit WsClient(const QString &host, const QString &token)
    {
        QObject::connect(&m_socket, &QWebSocket::textMessageReceived, [this](const QString &text) {
            m_frames.append(QJsonDocument::fromJson(text.toUtf8()).object());
        });
        QUrl url(QStringLiteral("wss://") + host + QStringLiteral("/api/ws"));
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("token"), token);
        url.setQuery(query);
        m_socket.open(url);
    }
    // Spins the event loop for up to 10 s and returns false if the handshake has not completed by
    // then.
    bool waitConnected()
    {
        return QTest::qWaitFor(
            [this] { return m_socket.state() == QAbstractSocket::ConnectedState; }, 10000);
    }
    bool waitClosed()
    {
        return QTest::qWaitFor(
            [this] { return m_socket.state() == QAbstractSocket::UnconnectedState; }, 10000);
    }
    // Waits until a frame of that type arrived; returns it (empty object on time-out).
    QJsonObject waitFrame(const QString &type, int timeoutMs = 5000)
    {
        // Each poll scans the whole history from the start, so the earliest matching frame is
        // returned. A frame already returned by an earlier wait matches again, because nothing is
        // removed here. Tests can clear the history through frames().
        QJsonObject found;
        // The bool from qWaitFor is dropped because an empty found already signals the time-out.
        static_cast<void>(QTest::qWaitFor(
            [&] {
                for (const QJsonObject &frame : std::as_const(m_frames)) {
                    if (frame.value(QStringLiteral("type")).toString() == type) {
                        found = frame;
                        return true;
                    }
                }
                return false;
            },
            timeoutMs));
        return found;
    }
    // Counts without waiting. The bool comparison adds 1 for each frame whose "type" matches.
    int count(const QString &type) const
    {
        int n = 0;
        for (const QJsonObject &frame : m_frames) {
            n += frame.value(QStringLiteral("type")).toString() == type;
        }
        return n;
    }
    void send(const QJsonObject &frame)
    {
        m_socket.sendTextMessage(
            QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact)));
    }
    QWebSocket &socket() { return m_socket; }
    // Returns a mutable reference, so a test can clear the history before waiting for a fresh
    // frame.
    QList<QJsonObject> &frames() { return m_frames; }

private:
    QWebSocket m_socket;
    QList<QJsonObject> m_frames;
};

class ChatFixture {
public:
    // Epoch milliseconds that the server reads through options.clock. A test that adds 60'000
    // moves the server one minute ahead.
    qint64 nowMs = 1'800'000'000'000; // moved by tests

    // Any start failure ends the whole run through qFatal.
    ChatFixture() { start(); }

    void start()
    {
        corvella::server::chat::ChatServerOptions options;
        options.dataDir = m_dir.path();
        // The lambda captures this rather than the value, so every server read sees the current
        // nowMs.
        options.clock = [this] { return nowMs; };
        // Fewer rounds than production keep the suite quick; the hash format and its
        // verification are the same.
        options.passwordIterations = 2000;
        m_server = std::make_unique<corvella::server::chat::ChatServer>(options);
        QString error;
        // qFatal stops the process, because no test step can proceed without a running server.
        if (!m_server->start(&error)) {
            qFatal("chat server did not start: %s", qPrintable(error));
        }
        // An empty string means success. The server's CA must be trusted before any https or wss
        // request can verify the server's certificate.
        const QString trustError = corvella::trustExtraCaFile(m_server->caFile());
        if (!trustError.isEmpty()) {
            qFatal("%s", qPrintable(trustError));
        }
    }
    // Stops this server and starts another on the same data folder.
    void restart()
    {
        // The old server is destroyed before start builds the new one on the same m_dir path, so
        // the two never run at once. The database and CA file on disk are reused.
        m_server.reset();
        start();
    }

    corvella::server::chat::ChatServer &server() { return *m_server; }
    QString host() const { return m_server->host(); }
    QString dataDir() const { return m_dir.path(); }

    // QUrl::fromEncoded keeps a path that already carries a percent-encoded query, such as
    // "/users/search?q=_100%25", exactly as given. The Bearer header is sent only for a non-empty
    // token.
    Reply raw(const QByteArray &method, const QString &path, const QByteArray &body,
              const QString &token = {}, const QByteArray &contentType = "application/json")
    {
        QNetworkRequest request(QUrl::fromEncoded(
            (QStringLiteral("https://") + host() + QStringLiteral("/api/v1") + path).toUtf8()));
        request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
        if (!token.isEmpty()) {
            request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
        }
        // The unique_ptr deletes the reply on both exits, including the time-out path where the
        // reply has not finished.
        std::unique_ptr<QNetworkReply> reply(m_nam.sendCustomRequest(request, method, body));
        if (!QTest::qWaitFor([&] { return reply->isFinished(); }, 15000)) {
            qWarning("request %s %s timed out", method.constData(), qPrintable(path));
            return {};
        }
        Reply out;
        // The status and body are read whatever the status, so error responses such as 401 still
        // expose their "msg".
        out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        out.raw = reply->readAll();
        out.body = QJsonDocument::fromJson(out.raw).object();
        return out;
    }
    // GET and DELETE always send an empty body, even if one is passed. Other methods send compact
    // JSON, so an empty object becomes "{}".
    Reply call(const QByteArray &method, const QString &path, const QJsonObject &body = {},
               const QString &token = {})
    {
        return raw(method, path,
                   method == "GET" || method == "DELETE"
                       ? QByteArray()
                       : QJsonDocument(body).toJson(QJsonDocument::Compact),
                   token);
    }

    // Returns data.code from the response. It is an empty string when the server refuses, for
    // example with 429 or 409, and tests test for that. country_code is always "+86".
    QString sendCode(const QString &phone, const QString &purpose)
    {
        const Reply r = call("POST", QStringLiteral("/auth/send-code"),
                             {{"phone", phone}, {"country_code", "+86"}, {"purpose", purpose}});
        return r.data().toObject().value(QStringLiteral("code")).toString();
    }

    // Requests a "register" code and uses it at once, with the fixed device "dev-1". A failure at
    // either step shows up as an empty id and token.
    Account registerUser(const QString &phone, const QString &nickname,
                         const QString &password = QStringLiteral("secret-1"))
    {
        const QString code = sendCode(phone, QStringLiteral("register"));
        const Reply r = call("POST", QStringLiteral("/auth/register"),
                             {{"phone", phone},
                              {"code", code},
                              {"nickname", nickname},
                              {"password", password},
                              {"device_id", "dev-1"},
                              {"device_name", "Web Browser"},
                              {"platform", "web"}});
        const QJsonObject data = r.data().toObject();
        return {data.value(QStringLiteral("user_id")).toString(),
                data.value(QStringLiteral("token")).toString(), phone, password};
    }

    // Two users who are friends.
    void befriend(const Account &a, const Account &b)
    {
        // Neither the request status nor the accept status is checked, so a failure here only
        // surfaces in later assertions. b accepts using the request id taken from a's response.
        const Reply sent = call("POST", QStringLiteral("/users/friends/request"),
                                {{"friend_id", b.id}, {"request_msg", "hi"}}, a.token);
        const QString requestId = sent.data().toObject().value(QStringLiteral("id")).toString();
        call("PUT", QStringLiteral("/users/friends/request/") + requestId, {{"action", "accept"}},
             b.token);
    }

    // b.id is appended to the query unencoded, and the empty body is ignored because the method is
    // GET.
    QString directConversation(const Account &a, const Account &b)
    {
        return call("GET",
                    QStringLiteral("/chats/conversations/get-or-create?recipient_id=") + b.id, {},
                    a.token)
            .data()
            .toObject()
            .value(QStringLiteral("conversation_id"))
            .toString();
    }

    // recipient_id is sent empty, so only conversation_id names the target. burnAfter defaults to
    // 0.
    Reply sendMessage(const Account &from, const QString &conversationId, const QString &content,
                      int burnAfter = 0)
    {
        return call("POST", QStringLiteral("/chats/messages/send"),
                    {{"conversation_id", conversationId},
                     {"recipient_id", ""},
                     {"msg_type", "text"},
                     {"content", content},
                     {"burn_after", burnAfter}},
                    from.token);
    }

    // Only the first page is read, with at most 20 messages. Any error yields an empty array.
    QJsonArray messages(const Account &who, const QString &conversationId)
    {
        return call("GET",
                    QStringLiteral("/chats/conversations/") + conversationId +
                        QStringLiteral("/messages?limit=20"),
                    {}, who.token)
            .data()
            .toArray();
    }

private:
    // Members are destroyed in reverse order, so m_nam goes first, then the server, and the
    // temporary folder last, after nothing uses it any more.
    QTemporaryDir m_dir;
    std::unique_ptr<corvella::server::chat::ChatServer> m_server;
    QNetworkAccessManager m_nam;
};

} // namespace chat_testing
