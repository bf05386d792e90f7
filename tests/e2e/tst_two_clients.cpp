#include "app_scope.h"
#include "login_state_listener.h"

#include "chat_server.h"
#include "core/storage/memory_backend.h"
#include "support/await.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace corvella;
using corvella::server::chat::ChatServer;
using corvella::server::chat::ChatServerOptions;
using testing_support::await;

namespace {

// One user's whole client core, wired as the application wires it: its own store, its own
// composition root, and the login-state listener that opens the real-time connection on login.
struct Client {
    // storage takes ownership of this backend through the unique_ptr below. The raw pointer only
    // gives direct access and must not be deleted separately.
    MemoryBackend *backend = new MemoryBackend;
    SecureStorage storage{std::unique_ptr<SecureStoreBackend>(backend)};
    std::unique_ptr<AppScope> scope;
    std::unique_ptr<LoginStateListener> listener;
    QList<QJsonObject> frames;         // every frame the real-time connection delivered
    QList<ChatState> chatStates;       // every state ChatBloc published
    QList<WSConnectionState> wsStates; // every state the real-time connection went through
    QString userId;
    QString phone;

    // A 50 ms reconnect unit keeps the server-restart test short. The lambdas capture this, so the
    // scope, which sends the signals, must be destroyed before the Client.
    Client(const QString &host, const QString &phoneNumber) : phone(phoneNumber)
    {
        Settings settings;
        settings.serverHost = host;
        Timings timings;
        timings.wsReconnectUnit = std::chrono::milliseconds(50);
        timings.httpConnectTimeout = std::chrono::seconds(3);
        timings.httpReceiveTimeout = std::chrono::seconds(5);
        scope = std::make_unique<AppScope>(settings, timings, &storage);
        listener = std::make_unique<LoginStateListener>(*scope);
        // These connections are made before any login, so the frames from the very first
        // connection are recorded too.
        QObject::connect(ws(), &WebSocketService::frameReceived,
                         [this](const QJsonObject &frame) { frames.append(frame); });
        QObject::connect(ws(), &WebSocketService::stateChanged,
                         [this](WSConnectionState state) { wsStates.append(state); });
        QObject::connect(chat(), &ChatBloc::stateChanged,
                         [this] { chatStates.append(chat()->state()); });
    }
    // The listener goes first because it was constructed from *scope.
    ~Client()
    {
        // The listener and the scope go before the store they read.
        listener.reset();
        scope.reset();
    }

    AuthBloc *auth() { return scope->authBloc(); }
    ApiClient *api() { return scope->apiClient(); }
    WebSocketService *ws() { return scope->webSocketService(); }
    ChatBloc *chat() { return scope->chatBloc(); }

    // Counts the frames whose "type" equals the given text. Each comparison adds 0 or 1.
    int count(const QString &type) const
    {
        int n = 0;
        for (const QJsonObject &frame : frames) {
            n += frame.value(QStringLiteral("type")).toString() == type;
        }
        return n;
    }
    // Searches from the newest frame backwards and returns an empty object when no frame matches.
    QJsonObject lastFrame(const QString &type) const
    {
        for (auto it = frames.crbegin(); it != frames.crend(); ++it) {
            if (it->value(QStringLiteral("type")).toString() == type) {
                return *it;
            }
        }
        return {};
    }
    bool connected() const
    {
        return scope->webSocketService()->state() == WSConnectionState::connected;
    }
};

// The records of a list whose content is `text`.
QList<MessageModel> withContent(const MessageList &list, const QString &text)
{
    QList<MessageModel> out;
    for (const MessageModel &m : list) {
        if (m.content() == text) {
            out.append(m);
        }
    }
    return out;
}

// Returns the first message with this id, or nullopt when there is none.
std::optional<MessageModel> byId(const MessageList &list, const QString &id)
{
    for (const MessageModel &m : list) {
        if (m.id() == id) {
            return m;
        }
    }
    return std::nullopt;
}

// Scans every state that was ever recorded, so a state that was published and then replaced still
// counts. S selects which alternative of the variant to look at.
template <typename S> bool published(const QList<ChatState> &states, const QString &content)
{
    for (const ChatState &state : states) {
        if (const S *s = std::get_if<S>(&state)) {
            if (!withContent(s->messages, content).isEmpty()) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

// Two users' client cores against the real chat server in this process: registration, a
// friendship, a one-to-one chat with a recall, a group, and a server restart, each step checked
// on what the users would see.
class TestTwoClients : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    quint16 m_port = 0;
    std::unique_ptr<ChatServer> m_server;
    std::unique_ptr<Client> m_a;
    std::unique_ptr<Client> m_b;
    QString m_direct; // the one-to-one conversation of A and B
    QString m_group;

    // The first call passes m_port as 0. After start, it stores the port the server reports, so a
    // later call asks for that same port.
    bool startServer(QString *error)
    {
        ChatServerOptions options;
        options.dataDir = m_dir.path();
        options.port = m_port;
        // Fewer rounds than production keep the run quick; the hash is the same kind.
        options.passwordIterations = 2000;
        m_server = std::make_unique<ChatServer>(options);
        if (!m_server->start(error)) {
            return false;
        }
        m_port = m_server->port();
        return true;
    }

    // Waits for the unauthenticated state, asks for a registration code, takes the code from
    // AuthCodeSentWithCode and registers with it. It does not wait for success.
    static void registerThroughAuthBloc(Client &c, const QString &nickname)
    {
        // A failed check here returns only from this helper, which is why the caller checks
        // QTest::currentTestFailed afterwards.
        QTRY_VERIFY(std::holds_alternative<AuthUnauthenticated>(c.auth()->state()));
        c.auth()->add(SendCodeEvent{c.phone, QStringLiteral("register")});
        QTRY_VERIFY(std::holds_alternative<AuthCodeSentWithCode>(c.auth()->state()));
        const QString code = std::get<AuthCodeSentWithCode>(c.auth()->state()).code;
        QVERIFY(!code.isEmpty());
        c.auth()->add(RegisterEvent{c.phone, code, nickname, QStringLiteral("secret-1")});
    }

private Q_SLOTS:
    // The server's CA is trusted before either client exists. An empty result from
    // trustExtraCaFile means success.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QString error;
        QVERIFY2(startServer(&error), qPrintable(error));
        QVERIFY(trustExtraCaFile(m_server->caFile()).isEmpty());
        m_a = std::make_unique<Client>(m_server->host(), QStringLiteral("13800000001"));
        m_b = std::make_unique<Client>(m_server->host(), QStringLiteral("13800000002"));
    }

    // The clients go before the server, so their connections close while the server still exists.
    void cleanupTestCase()
    {
        m_a.reset();
        m_b.reset();
        m_server.reset();
    }

    void bothRegisterAndGoOnline()
    {
        registerThroughAuthBloc(*m_a, QStringLiteral("Alice"));
        QVERIFY(!QTest::currentTestFailed());
        registerThroughAuthBloc(*m_b, QStringLiteral("Bob"));
        QVERIFY(!QTest::currentTestFailed());
        for (Client *c : {m_a.get(), m_b.get()}) {
            QTRY_VERIFY(std::holds_alternative<AuthSuccess>(c->auth()->state()));
            c->userId = std::get<AuthSuccess>(c->auth()->state()).userId;
            QVERIFY(!c->userId.isEmpty());
            // A successful login leaves the router on the chat list, and the listener opens the
            // real-time connection on its own.
            QCOMPARE(c->scope->router()->location(), QString("/chats"));
            QTRY_VERIFY(c->connected());
            // What the chat screen does before it opens a chat.
            c->chat()->setCurrentUserId(c->userId);
        }
        QVERIFY(m_a->userId != m_b->userId);
        QTRY_COMPARE(m_server->openWsConnections(), 2);
    }

    // Only B receives the friend_request frame and only A receives friend_accepted. After the
    // accept, B's pending list is empty.
    void friendRequestIsAnnouncedAndAccepted()
    {
        const QJsonArray found = await(m_a->api()->searchUsers(m_b->phone));
        QCOMPARE(found.size(), 1);
        const QJsonObject bob = found.first().toObject();
        QCOMPARE(bob.value("id").toString(), m_b->userId);
        QCOMPARE(bob.value("is_friend").toBool(), false);

        await(m_a->api()->sendFriendRequest(m_b->userId));
        QTRY_COMPARE(m_b->count("friend_request"), 1);
        QCOMPARE(m_a->count("friend_request"), 0);

        const QJsonArray pending = await(m_b->api()->listFriends(QStringLiteral("pending")));
        QCOMPARE(pending.size(), 1);
        const QJsonObject request = pending.first().toObject();
        QCOMPARE(request.value("from_id").toString(), m_a->userId);
        await(m_b->api()->handleFriendRequest(request.value("id").toString(),
                                              QStringLiteral("accept")));
        QTRY_COMPARE(m_a->count("friend_accepted"), 1);

        const QJsonArray aliceFriends = await(m_a->api()->listFriends());
        QCOMPARE(aliceFriends.size(), 1);
        QCOMPARE(aliceFriends.first().toObject().value("friend_id").toString(), m_b->userId);
        QVERIFY(await(m_b->api()->listFriends(QStringLiteral("pending"))).isEmpty());
    }

    void directMessageArrivesInRealTime()
    {
        // A opens the chat from the friends list: only B's user id is known.
        m_a->chat()->add(LoadMessagesEvent{m_b->userId, m_b->userId});
        QTRY_VERIFY(!m_a->chat()->currentConversationId().isEmpty() &&
                    m_a->chat()->currentConversationId() != m_b->userId);
        m_direct = m_a->chat()->currentConversationId();
        QTRY_VERIFY(std::holds_alternative<ChatMessagesLoaded>(m_a->chat()->state()));
        QVERIFY(m_a->chat()->cachedMessages(m_direct).isEmpty());

        // B has not opened it: the message is only cached there.
        const QString first = QStringLiteral("你好 Bob");
        m_a->chat()->add(SendMessageEvent{m_direct, m_b->userId, "text", first, 0});
        // The check does not wait, so ChatMessageSent must be published before add returns.
        QVERIFY(published<ChatMessageSent>(m_a->chatStates, first));
        QTRY_COMPARE(withContent(m_b->chat()->cachedMessages(m_direct), first).size(), 1);
        // B has not opened this chat, so the message lands in B's cache without a new-message
        // state.
        QVERIFY(!published<ChatNewMessageReceived>(m_b->chatStates, first));
        const MessageModel atB = withContent(m_b->chat()->cachedMessages(m_direct), first).first();
        QCOMPARE(atB.senderId(), m_a->userId);
        QCOMPARE(atB.senderName(), QString("Alice"));
        QVERIFY(!atB.isMine());

        // B opens it by the conversation id: the next message is shown as it arrives.
        m_b->chat()->add(LoadMessagesEvent{m_direct, m_a->userId});
        QTRY_VERIFY(std::holds_alternative<ChatMessagesLoaded>(m_b->chat()->state()) &&
                    m_b->chat()->currentConversationId() == m_direct &&
                    m_b->chat()->cachedMessages(m_direct).size() == 1);
        const QString second = QStringLiteral("第二条");
        m_a->chat()->add(SendMessageEvent{m_direct, m_b->userId, "text", second, 0});
        QTRY_VERIFY(published<ChatNewMessageReceived>(m_b->chatStates, second));
        QCOMPARE(withContent(m_b->chat()->cachedMessages(m_direct), second).size(), 1);

        // The sender sees each of its messages once, under its temporary id.
        QCOMPARE(m_a->count("new_message"), 0);
        const MessageList mine = m_a->chat()->cachedMessages(m_direct);
        QCOMPARE(withContent(mine, first).size(), 1);
        QCOMPARE(withContent(mine, second).size(), 1);
        QVERIFY(withContent(mine, second).first().id().startsWith("temp_"));
        QVERIFY(withContent(mine, second).first().isMine());
    }

    void recallReachesTheOtherSide()
    {
        // The local record keeps its temporary id; the server's id comes with a reload.
        m_a->chat()->add(LoadMessagesEvent{m_direct, m_b->userId});
        // The wait holds until the reloaded list gives the second message the server's id in place
        // of the temp_ one. There are two messages: the greeting and the second one.
        QTRY_VERIFY(std::holds_alternative<ChatMessagesLoaded>(m_a->chat()->state()) &&
                    !withContent(m_a->chat()->cachedMessages(m_direct), "第二条").isEmpty() &&
                    !withContent(m_a->chat()->cachedMessages(m_direct), "第二条")
                         .first()
                         .id()
                         .startsWith("temp_"));
        const QString serverId =
            withContent(m_a->chat()->cachedMessages(m_direct), "第二条").first().id();
        QCOMPARE(m_a->chat()->cachedMessages(m_direct).size(), 2);

        // The recall is applied locally before add returns, because the next line checks it
        // without waiting. The content is replaced with a fixed placeholder text.
        m_a->chat()->add(RecallMessageEvent{serverId});
        const auto atA = byId(m_a->chat()->cachedMessages(m_direct), serverId);
        QVERIFY(atA && atA->isRecalled());
        QCOMPARE(atA->content(), QString("消息已撤回"));

        QTRY_COMPARE(m_b->count("message_recalled"), 1);
        const auto atB = byId(m_b->chat()->cachedMessages(m_direct), serverId);
        QVERIFY(atB);
        QVERIFY(atB->isRecalled());
        QCOMPARE(atB->content(), QString("消息已撤回"));
        // B has the chat open: the refreshed list was published.
        const auto *shown = std::get_if<ChatMessagesLoaded>(&m_b->chat()->state());
        QVERIFY(shown);
        QVERIFY(byId(shown->messages, serverId)->isRecalled());
        // The first message is untouched, and the server agrees on both.
        QVERIFY(!withContent(m_b->chat()->cachedMessages(m_direct), "你好 Bob").isEmpty());
        // The server keeps both messages, and exactly one of them is flagged as recalled.
        const QJsonArray stored = await(m_b->api()->getMessages(m_direct));
        QCOMPARE(stored.size(), 2);
        int recalled = 0;
        for (const QJsonValue &v : stored) {
            recalled += v.toObject().value("is_recalled").toBool();
        }
        QCOMPARE(recalled, 1);
    }

    void groupMessagesReachBothMembers()
    {
        const QJsonObject created = await(
            m_a->api()->createGroup({{"name", "周末"}, {"member_ids", QJsonArray{m_b->userId}}}));
        // The id sits in the response's data envelope. If it is missing, the whole response is
        // printed.
        m_group = created.value("data").toObject().value("conversation_id").toString();
        QVERIFY2(!m_group.isEmpty(), QJsonDocument(created).toJson().constData());

        // A group chat has no single recipient, so the recipient is left empty.
        m_a->chat()->add(LoadMessagesEvent{m_group, {}});
        m_b->chat()->add(LoadMessagesEvent{m_group, {}});
        for (Client *c : {m_a.get(), m_b.get()}) {
            QTRY_VERIFY(c->chat()->currentConversationId() == m_group &&
                        std::holds_alternative<ChatMessagesLoaded>(c->chat()->state()));
        }

        m_a->chat()->add(SendMessageEvent{m_group, {}, "text", "大家好", 0});
        QTRY_VERIFY(published<ChatNewMessageReceived>(m_b->chatStates, "大家好"));
        m_b->chat()->add(SendMessageEvent{m_group, {}, "text", "收到", 0});
        QTRY_VERIFY(published<ChatNewMessageReceived>(m_a->chatStates, "收到"));

        for (Client *c : {m_a.get(), m_b.get()}) {
            const MessageList list = c->chat()->cachedMessages(m_group);
            QCOMPARE(withContent(list, "大家好").size(), 1);
            QCOMPARE(withContent(list, "收到").size(), 1);
        }
        QCOMPARE(withContent(m_b->chat()->cachedMessages(m_group), "大家好").first().senderId(),
                 m_a->userId);
        QCOMPARE(withContent(m_a->chat()->cachedMessages(m_group), "收到").first().senderId(),
                 m_b->userId);
    }

    void bothReconnectAfterAServerRestart()
    {
        const quint16 port = m_port;
        for (Client *c : {m_a.get(), m_b.get()}) {
            // Clearing the lists means only the states after the shutdown are counted.
            c->wsStates.clear();
        }
        m_server.reset();
        // Each client tries at least once while nothing listens, and schedules the next try.
        for (Client *c : {m_a.get(), m_b.get()}) {
            // Two reconnecting states per client show that at least one attempt failed and another
            // one was scheduled.
            QTRY_VERIFY(c->wsStates.count(WSConnectionState::reconnecting) >= 2);
        }

        // The same data folder and the same port: the clients' configured address stays valid.
        QString error;
        QVERIFY2(startServer(&error), qPrintable(error));
        // The clients keep the host they were configured with, so the restart must reuse the same
        // port.
        QCOMPARE(m_port, port);
        QTRY_COMPARE(m_server->openWsConnections(), 2);
        for (Client *c : {m_a.get(), m_b.get()}) {
            QTRY_COMPARE(c->ws()->state(), WSConnectionState::connected);
            QTRY_VERIFY(!c->ws()->reconnectPending());
            // No new login happens: the session kept from before is accepted by the restarted
            // server.
            QVERIFY(std::holds_alternative<AuthSuccess>(c->auth()->state()));
        }

        // The store survived: the same session, the same group, and live delivery again.
        m_a->chat()->add(SendMessageEvent{m_group, {}, "text", "又上线了", 0});
        QTRY_VERIFY(published<ChatNewMessageReceived>(m_b->chatStates, "又上线了"));
        QCOMPARE(withContent(m_b->chat()->cachedMessages(m_group), "又上线了").size(), 1);
        const QJsonArray stored = await(m_b->api()->getMessages(m_group));
        // Three messages: the two from the group test and this new one.
        QCOMPARE(stored.size(), 3);
    }
};

QTEST_GUILESS_MAIN(TestTwoClients)
#include "tst_two_clients.moc"
