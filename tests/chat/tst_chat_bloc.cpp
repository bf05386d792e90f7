// ChatBloc against the TLS test server: REST answers are scripted, frames are pushed over the
// real WebSocket, the typing wait is shortened.
#include "core/network/api_client.h"
#include "core/network/websocket_service.h"
#include "core/settings.h"
#include "core/storage/memory_backend.h"
#include "core/storage/secure_storage.h"
#include "features/chat/chat_bloc.h"
#include "support/await.h"
#include "test_server.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace corvella;
using namespace std::chrono_literals;
using server::ScriptedResponse;

namespace {
// The typing wait is set through Timings in init, so a Typing state reverts after 60 ms.
// typingWaitsRunSideBySide waits for that revert with QTRY, so this value must stay well under the
// QTRY timeout.
constexpr auto kTypingWait = 60ms;

QString nameOf(const ChatState &state)
{
    // The array is indexed by state.index(), so its six names must follow the order of ChatState's
    // alternatives. If that order changes, every seen() comparison reads the wrong name.
    static const char *const names[] = {"Initial", "Loading", "Loaded", "New", "Sent", "Typing"};
    return QString::fromLatin1(names[state.index()]);
}

QStringList idsOf(const MessageList &list)
{
    // Ids are collected in list order, so comparing the result checks the order as well as which
    // messages are there.
    QStringList ids;
    for (const auto &m : list) {
        ids << m.id();
    }
    return ids;
}

QJsonObject stored(const QString &id, const QString &createdAt, const QString &sender = "u2")
{
    // Builds one stored record, with content derived from the id: for example, id "b" gives "text
    // b". The default sender "u2" differs from the current user "me", so a record is only mine
    // when "me" is passed.
    return QJsonObject{{"id", id},
                       {"content", "text " + id},
                       {"sender_id", sender},
                       {"sender_name", "Bo"},
                       {"created_at", createdAt}};
}

ScriptedResponse page(const QJsonArray &messages, std::chrono::milliseconds delay = 0ms)
{
    // Wraps the messages in a status-200 envelope with code 0 and the list under "data". A nonzero
    // delay holds back the headers, which keeps a load in flight; slowLoadRaces and
    // closeStopsFramesAndHandlers rely on this.
    auto r = ScriptedResponse::json(200, QJsonObject{{"code", 0}, {"data", messages}});
    r.delayBeforeHeaders = delay;
    return r;
}

QString messagesPath(const QString &conversationId)
{
    // The path carries no query. requestsTo compares path() only, so the "limit=20" and
    // "recipient_id" queries are checked separately through query().
    return "/api/v1/chats/conversations/" + conversationId + "/messages";
}
} // namespace

class ChatBlocTest : public QObject {
    Q_OBJECT

    std::unique_ptr<server::TestServer> m_server;
    // The storage, clients and bloc are rebuilt in every init and destroyed in cleanup, bloc
    // first, because the bloc is built on references to m_api and m_ws.
    std::unique_ptr<SecureStorage> m_storage;
    std::unique_ptr<ApiClient> m_api;
    std::unique_ptr<WebSocketService> m_ws;
    std::unique_ptr<ChatBloc> m_bloc;
    // Holds a copy of the bloc's state taken at each stateChanged, in emission order. A later
    // change to the bloc cannot alter an entry already recorded.
    QList<ChatState> m_states;
    // Advanced on every clock read, so no two reads return the same millisecond.
    qint64 m_tick = 0;

    // Each emission as "Name" or "Name:id,id".
    QStringList seen() const
    {
        // States without a message list (messagesOf gives null) show only their name. A list state
        // shows its ids, so "Loaded:" means an empty list.
        QStringList out;
        for (const auto &s : m_states) {
            const MessageList *list = messagesOf(s);
            out << (list ? nameOf(s) + ":" + idsOf(*list).join(',') : nameOf(s));
        }
        return out;
    }

    // Runs the event loop for the given time, so late replies, frames and timers can still emit.
    // It is used after a QTRY to prove nothing more arrives.
    void settle(int ms = 150) { QTest::qWait(ms); }

    QList<server::RecordedRequest> requestsTo(const QByteArray &method, const QString &path) const
    {
        QList<server::RecordedRequest> out;
        for (const auto &r : m_server->requests()) {
            if (r.method == method && r.path() == path) {
                out << r;
            }
        }
        return out;
    }

private Q_SLOTS:
    // The server is created once and shared by every test; init clears its routes and recorded
    // requests instead of restarting it.
    void initTestCase()
    {
        m_server = std::make_unique<server::TestServer>();
        // Any non-empty string returned while trusting the server's CA fails the whole test case
        // before a single test runs.
        QCOMPARE(trustExtraCaFile(m_server->caFile()), QString());
    }

    void init()
    {
        m_server->clearRoutes();
        m_server->clearRequests();
        // Each test starts with only a successful send route. Tests that need a failing send
        // override it with on(), as sendWithoutCurrentConversationFilesUnderTheEventsId does.
        m_server->on("POST", "/api/v1/chats/messages/send",
                     ScriptedResponse::json(200, QJsonObject{{"code", 0}}));
        auto backend = std::make_unique<MemoryBackend>();
        // The token is inserted before the backend is moved into SecureStorage; after the move
        // this pointer no longer owns it.
        backend->values.insert(SecureStorage::kTokenKey, "tok-1");
        m_storage = std::make_unique<SecureStorage>(std::move(backend));
        Timings timings;
        // The same Timings go to the API client, the WebSocket service and the bloc, so all three
        // share the shortened typing wait.
        timings.typingWait = kTypingWait;
        m_api = std::make_unique<ApiClient>(*m_storage, "https://" + m_server->host() + "/api/v1",
                                            timings);
        m_ws = std::make_unique<WebSocketService>(*m_storage,
                                                  "wss://" + m_server->host() + "/api/ws", timings);
        // Every record gets a distinct millisecond, so "temp_" ids differ.
        const QDateTime base(QDate(2024, 6, 1), QTime(12, 0), Qt::LocalTime);
        // The first read returns base plus 1 ms, the next base plus 2 ms, and so on. This keeps
        // "temp_" ids, which are built from the clock's milliseconds, distinct within one test.
        Clock clock{[this, base] { return base.addMSecs(++m_tick); }};
        m_bloc = std::make_unique<ChatBloc>(*m_api, *m_ws, timings, clock);
        // Records and frames with sender "me" are matched against this id to decide isMine.
        m_bloc->setCurrentUserId("me");
        m_states.clear();
        // Every emission is recorded, including ones made synchronously inside add(). Several
        // tests compare m_states right after add() without waiting.
        connect(m_bloc.get(), &BlocNotifier::stateChanged, this,
                [this] { m_states << m_bloc->state(); });
        // The socket must be open before the test body runs, and the server must count it, or
        // pushFrame would reach no client.
        testing_support::await(m_ws->connect());
        QTRY_COMPARE(m_server->openWsConnections(), 1);
    }

    void cleanup()
    {
        // The bloc goes first because it refers to the services. The client socket is then
        // disconnected and the server closes its side. Waiting for zero open connections lets the
        // next init's check for exactly one refer to its own fresh connection.
        m_bloc.reset();
        m_ws->disconnect();
        m_ws.reset();
        m_api.reset();
        m_storage.reset();
        m_server->closeWsConnections();
        QTRY_COMPARE(m_server->openWsConnections(), 0);
    }

    void openingUncachedThenCachedConversation()
    {
        // Record a is earliest, while b and c share 08:31. The expected order a,b,c thus shows a
        // sorted to the front and b kept ahead of c as the server listed them.
        m_server->on("GET", messagesPath("c1"),
                     page({stored("b", "2024-05-01T08:31:00Z"), stored("a", "2024-05-01T08:30:00Z"),
                           stored("c", "2024-05-01T08:31:00Z", "me")}));
        m_bloc->add(LoadMessagesEvent{"c1", ""});
        QTRY_COMPARE(m_states.size(), 2);
        // Sorted by time; equal times keep the server's order.
        QCOMPARE(seen(), (QStringList{"Loading", "Loaded:a,b,c"}));
        const auto list = *messagesOf(m_states.last());
        QVERIFY(list[2].isMine());
        QVERIFY(!list[0].isMine());
        // The first page is requested with limit=20.
        QCOMPARE(requestsTo("GET", messagesPath("c1")).first().query(), QString("limit=20"));

        m_states.clear();
        // Opening the conversation again emits the cached list twice and no Loading state.
        m_bloc->add(LoadMessagesEvent{"c1", ""});
        QTRY_COMPARE(m_states.size(), 2);
        QCOMPARE(seen(), (QStringList{"Loaded:a,b,c", "Loaded:a,b,c"}));
    }

    void failedFirstLoadShowsEmptyFailedReloadKeepsList()
    {
        // A 500 on the first load still produces an empty Loaded state and a cache entry for c2.
        m_server->on("GET", messagesPath("c2"), ScriptedResponse::json(500, QJsonObject{}));
        m_bloc->add(LoadMessagesEvent{"c2", ""});
        QTRY_COMPARE(m_states.size(), 2);
        QCOMPARE(seen(), (QStringList{"Loading", "Loaded:"}));
        QVERIFY(m_bloc->hasCache("c2"));

        // Enqueued answers are used in order: the first load of c3 gets the page and the second
        // gets the 500.
        m_server->enqueue("GET", messagesPath("c3"), page({stored("x", "2024-05-01T08:30:00Z")}));
        m_server->enqueue("GET", messagesPath("c3"), ScriptedResponse::json(500, QJsonObject{}));
        m_bloc->add(LoadMessagesEvent{"c3", ""});
        // Four states means the two from c2 plus Loading and Loaded:x for c3.
        QTRY_COMPARE(m_states.size(), 4);
        m_bloc->add(LoadMessagesEvent{"c3", ""});
        // Waiting for the second request, then settling, gives the failed reload time to emit. It
        // re-emits the cached x without a Loading state and leaves the cache as it was.
        QTRY_COMPARE(requestsTo("GET", messagesPath("c3")).size(), 2);
        settle();
        QCOMPARE(seen().mid(2), (QStringList{"Loading", "Loaded:x", "Loaded:x"}));
        QCOMPARE(idsOf(m_bloc->cachedMessages("c3")), QStringList{"x"});
    }

    void elementThatIsNoObjectFailsTheLoad()
    {
        // One non-object element fails the whole page: the result is an empty list, not Loaded:x.
        m_server->on("GET", messagesPath("c4"),
                     page({stored("x", "2024-05-01T08:30:00Z"), QJsonValue("junk")}));
        m_bloc->add(LoadMessagesEvent{"c4", ""});
        QTRY_COMPARE(m_states.size(), 2);
        QCOMPARE(seen(), (QStringList{"Loading", "Loaded:"}));
    }

    void recipientIdResolvesToTheRealConversation_data()
    {
        // When lookupFails is set, get-or-create answers 500 and the bloc keeps the event's id
        // "u7" as the conversation id. Otherwise it takes "conv-9" from the response.
        QTest::addColumn<bool>("lookupFails");
        QTest::addColumn<QString>("filedUnder");
        QTest::newRow("resolved") << false << "conv-9";
        QTest::newRow("lookup fails: the event's id stays") << true << "u7";
    }

    void recipientIdResolvesToTheRealConversation()
    {
        QFETCH(bool, lookupFails);
        QFETCH(QString, filedUnder);
        // The successful answer nests conversation_id under "data" and has no "code" field.
        m_server->on(
            "GET", "/api/v1/chats/conversations/get-or-create",
            lookupFails
                ? ScriptedResponse::json(500, QJsonObject{})
                : ScriptedResponse::json(
                      200, QJsonObject{{"data", QJsonObject{{"conversation_id", "conv-9"}}}}));
        m_server->on("GET", messagesPath(filedUnder), page({}));
        m_bloc->add(LoadMessagesEvent{"u7", "u7"});
        QTRY_COMPARE(m_states.size(), 2);
        QCOMPARE(m_bloc->currentConversationId(), filedUnder);
        QCOMPARE(requestsTo("GET", "/api/v1/chats/conversations/get-or-create").first().query(),
                 QString("recipient_id=u7"));

        m_states.clear();
        // The expected body shows the conversation_id taken from the resolved current conversation
        // rather than the event's first field. The content is written as raw UTF-8 with its quotes
        // escaped, and the keys come in a fixed order, all compared byte for byte.
        m_bloc->add(SendMessageEvent{"u7", "u7", "text", "你好 \"x\"", 30});
        // QCOMPARE without QTRY: the Sent state is emitted inside add(), before any network reply.
        QCOMPARE(m_states.size(), 1); // shown at once, before the request
        QCOMPARE(nameOf(m_states[0]), QString("Sent"));
        const MessageList sent = *messagesOf(m_states[0]);
        QCOMPARE(sent.size(), 1);
        QVERIFY(sent[0].id().startsWith("temp_"));
        QVERIFY(sent[0].isMine());
        QCOMPARE(sent[0].senderId(), QString("me"));
        QTRY_COMPARE(requestsTo("POST", "/api/v1/chats/messages/send").size(), 1);
        QCOMPARE(requestsTo("POST", "/api/v1/chats/messages/send").first().body,
                 QByteArray("{\"conversation_id\":\"") + filedUnder.toUtf8() +
                     "\",\"recipient_id\":\"u7\",\"msg_type\":\"text\","
                     "\"content\":\"你好 \\\"x\\\"\",\"burn_after\":30}");
        // After settling, the server's success has caused no further emission, and the cache still
        // holds the temp id.
        settle();
        // The server's success changes nothing: the temporary id stays.
        QCOMPARE(idsOf(m_bloc->cachedMessages(filedUnder)), QStringList{sent[0].id()});
        QCOMPARE(m_states.size(), 1);
    }

    void sendWithoutCurrentConversationFilesUnderTheEventsId()
    {
        // The send fails with 500 and no conversation was ever loaded.
        m_server->on("POST", "/api/v1/chats/messages/send",
                     ScriptedResponse::json(500, QJsonObject{}));
        m_bloc->add(SendMessageEvent{"cx", "u1", "text", "hi", 0});
        QTRY_COMPARE(requestsTo("POST", "/api/v1/chats/messages/send").size(), 1);
        settle();
        // The message is cached under the event's id "cx" and kept there after the failed send,
        // but no state is emitted because cx is not the shown conversation.
        QVERIFY(m_states.isEmpty()); // not the shown conversation
        QCOMPARE(m_bloc->cachedMessages("cx").size(), 1);
        QCOMPARE(m_bloc->cachedMessages("cx").first().content(), QString("hi"));
    }

    void framesForShownAndOtherConversations()
    {
        m_server->on("GET", messagesPath("c1"), page({stored("a", "2024-05-01T08:30:00Z")}));
        m_bloc->add(LoadMessagesEvent{"c1", ""});
        QTRY_COMPARE(m_states.size(), 2);
        m_states.clear();

        // Passing QJsonValue::Undefined leaves that key out of the payload entirely.
        auto newMessage = [](const QJsonValue &conversation, const QJsonValue &id) {
            QJsonObject payload{{"content", "hey"}, {"sender_id", "u2"}};
            if (!conversation.isUndefined()) {
                payload.insert("conversation_id", conversation);
            }
            if (!id.isUndefined()) {
                payload.insert("message_id", id);
            }
            return QJsonObject{{"type", "new_message"}, {"payload", payload}};
        };
        m_server->pushFrame(newMessage("c1", "m1"));
        m_server->pushFrame(newMessage("c1", "m1"));    // duplicate id: dropped
        m_server->pushFrame(newMessage("c1", "a"));     // already loaded: dropped
        m_server->pushFrame(newMessage("other", "o1")); // cached, not shown
        m_server->pushFrame(newMessage(17, 5));         // number ids become their digits
        m_server->pushFrame(newMessage("", "e1"));      // no conversation: ignored
        // A payload that is an array rather than an object produces no message.
        m_server->pushFrame(QJsonObject{{"type", "new_message"}, {"payload", QJsonArray{1}}});
        m_server->pushFrame(
            QJsonObject{{"type", "typing"}, {"payload", QJsonObject{{"conversation_id", "c1"}}}});
        m_server->pushFrame(newMessage("c1", QJsonValue::Undefined)); // clock id
        // Only two emissions are expected: m1 and the message without an id. All other frames are
        // dropped, ignored or only cached.
        QTRY_COMPARE(m_states.size(), 2);
        settle();
        QCOMPARE(m_states.size(), 2);
        QCOMPARE(nameOf(m_states[0]), QString("New"));
        const QStringList shown = idsOf(*messagesOf(m_states[1]));
        QCOMPARE(shown.size(), 3);
        QCOMPARE(shown.mid(0, 2), (QStringList{"a", "m1"}));
        // The id-less message gets an id made of the clock's milliseconds since the epoch, so it
        // reads as a positive number.
        QVERIFY(shown[2].toLongLong() > 0);
        QCOMPARE(idsOf(m_bloc->cachedMessages("other")), QStringList{"o1"});
        // Numeric conversation and message ids are stored as their digits: 17 becomes "17" and 5
        // becomes "5".
        QCOMPARE(idsOf(m_bloc->cachedMessages("17")), QStringList{"5"});
        QVERIFY(!m_bloc->hasCache(""));
        // The first published list did not change when the second message arrived.
        QCOMPARE(idsOf(*messagesOf(m_states[0])), (QStringList{"a", "m1"}));
    }

    void recallFrames()
    {
        m_server->on("GET", messagesPath("c1"), page({stored("a", "2024-05-01T08:30:00Z")}));
        m_bloc->add(LoadMessagesEvent{"c1", ""});
        QTRY_COMPARE(m_states.size(), 2);
        // This frame creates a cache for c9 without a load. Waiting on hasCache makes sure it was
        // handled before the recalls are pushed.
        m_server->pushFrame(
            QJsonObject{{"type", "new_message"},
                        {"payload", QJsonObject{{"conversation_id", "c9"}, {"message_id", "z"}}}});
        QTRY_VERIFY(m_bloc->hasCache("c9"));
        m_states.clear();

        auto recall = [](const QString &conversation, const QString &id) {
            return QJsonObject{
                {"type", "message_recalled"},
                {"payload", QJsonObject{{"conversation_id", conversation}, {"message_id", id}}}};
        };
        // Recalling in a non-shown conversation marks the cached message but emits nothing.
        m_server->pushFrame(recall("c9", "z"));       // another conversation: no emission
        m_server->pushFrame(recall("c1", "unknown")); // unknown id: list re-emitted unchanged
        m_server->pushFrame(recall("c1", "a"));
        m_server->pushFrame(recall("c1", "")); // no id: ignored
        QTRY_COMPARE(m_states.size(), 2);
        settle();
        // The first Loaded:a comes from the unknown id and the second from recalling a. The
        // empty-id recall adds nothing.
        QCOMPARE(seen(), (QStringList{"Loaded:a", "Loaded:a"}));
        QVERIFY(!messagesOf(m_states[0])->first().isRecalled());
        QVERIFY(messagesOf(m_states[1])->first().isRecalled());
        // A recalled message's content is replaced by the fixed recall text.
        QCOMPARE(messagesOf(m_states[1])->first().content(), QString("消息已撤回"));
        QVERIFY(m_bloc->cachedMessages("c9").first().isRecalled());
    }

    void recallAndDeleteEvents()
    {
        // Id "a" appears twice on purpose, so the delete below can show that every record with
        // that id is removed.
        m_server->on("GET", messagesPath("c1"),
                     page({stored("a", "2024-05-01T08:30:00Z"), stored("a", "2024-05-01T08:30:01Z"),
                           stored("b", "2024-05-01T08:30:02Z")}));
        m_server->on("PUT", "/api/v1/chats/messages/nope/recall",
                     ScriptedResponse::json(500, QJsonObject{}));
        m_bloc->add(LoadMessagesEvent{"c1", ""});
        QTRY_COMPARE(m_states.size(), 2);
        m_states.clear();

        // Recalling an id that is not in the list still emits the unchanged list synchronously and
        // still sends the PUT, which fails here.
        m_bloc->add(RecallMessageEvent{"nope"});
        QCOMPARE(seen(), QStringList{"Loaded:a,a,b"});
        QTRY_COMPARE(requestsTo("PUT", "/api/v1/chats/messages/nope/recall").size(), 1);

        // c1 is the shown conversation, so the temp record is appended at the end of the visible
        // list.
        m_bloc->add(SendMessageEvent{"c1", "u2", "text", "oops", 0});
        const QString tempId = idsOf(*messagesOf(m_states.last())).last();
        // A message can be recalled by its temporary id. It is marked recalled at once, and the
        // PUT uses the temp id as it stands.
        m_bloc->add(RecallMessageEvent{tempId});
        QVERIFY(messagesOf(m_states.last())->last().isRecalled());
        QTRY_COMPARE(requestsTo("PUT", "/api/v1/chats/messages/" + tempId + "/recall").size(), 1);

        m_bloc->add(DeleteMessageEvent{"a"});
        // Both records with id "a" are gone, and the state returned to after the delete is Loaded.
        QCOMPARE(idsOf(*messagesOf(m_states.last())), (QStringList{"b", tempId}));
        QCOMPARE(nameOf(m_states.last()), QString("Loaded"));

        m_bloc->add(MarkAsReadEvent{"b"});
        QVERIFY(messagesOf(m_states.last())->first().isRead());
        const int before = m_states.size();
        // Loading more emits nothing within 50 ms.
        m_bloc->add(LoadMoreMessagesEvent{});
        settle(50);
        QCOMPARE(m_states.size(), before);
    }

    void typingWaitsRunSideBySide()
    {
        // Typing is emitted synchronously. After kTypingWait it reverts to Loaded with an empty
        // list, since c5 was never loaded, and a typing frame is sent over the socket.
        m_bloc->add(TypingEvent{"c5"});
        QCOMPARE(seen(), QStringList{"Typing"});
        QTRY_COMPARE(m_states.size(), 2);
        QCOMPARE(seen(), (QStringList{"Typing", "Loaded:"}));
        QTRY_VERIFY(m_server->wsReceived().contains(
            "{\"type\":\"typing\",\"payload\":{\"conversation_id\":\"c5\"}}"));

        m_states.clear();
        // Each event starts its own wait and neither cancels the other, so two Typing states are
        // followed by two Loaded states.
        m_bloc->add(TypingEvent{"c5"});
        m_bloc->add(TypingEvent{"c5"});
        QTRY_COMPARE(m_states.size(), 4);
        QCOMPARE(seen(), (QStringList{"Typing", "Typing", "Loaded:", "Loaded:"}));
    }

    void slowLoadRaces()
    {
        // c1's answer comes after c2 was opened: stored, not shown.
        m_server->on("GET", messagesPath("c1"),
                     page({stored("old", "2024-05-01T08:30:00Z")}, 400ms));
        m_server->on("GET", messagesPath("c2"), page({stored("n", "2024-05-01T08:30:00Z")}));
        m_bloc->add(LoadMessagesEvent{"c1", ""});
        // Waiting until the request has reached the server makes sure the send below happens while
        // the load is in flight.
        QTRY_COMPARE(requestsTo("GET", messagesPath("c1")).size(), 1);
        m_bloc->add(SendMessageEvent{"c1", "u2", "text", "while loading", 0});
        m_bloc->add(LoadMessagesEvent{"c2", ""});
        // Waits for c1's late page to land in the cache.
        QTRY_VERIFY(m_bloc->hasCache("c1") && m_bloc->cachedMessages("c1").first().id() == "old");
        settle();
        const QStringList s = seen();
        // Four states: c1's late page produced no emission, because c2 had become current.
        QCOMPARE(s.size(), 4);
        QCOMPARE(s[0], QString("Loading"));
        QVERIFY(s[1].startsWith("Sent:temp_"));
        QCOMPARE(s.mid(2), (QStringList{"Loading", "Loaded:n"}));
        // The page replaced the record sent while it was out.
        QCOMPARE(idsOf(m_bloc->cachedMessages("c1")), QStringList{"old"});
    }

    void closeStopsFramesAndHandlers()
    {
        // The delayed page and the typing wait both end after close() is called.
        m_server->on("GET", messagesPath("c1"), page({}, 200ms));
        m_bloc->add(LoadMessagesEvent{"c1", ""});
        m_bloc->add(TypingEvent{"c1"});
        m_bloc->close();
        m_server->pushFrame(QJsonObject{
            {"type", "new_message"},
            {"payload", QJsonObject{{"conversation_id", "c1"}, {"message_id", "late"}}}});
        // Settling for 400 ms outlasts both the 200 ms delay and the typing wait. Neither produces
        // a state, the late page is not cached, and the frame pushed after close() is ignored.
        settle(400);
        QCOMPARE(seen(), (QStringList{"Loading", "Typing"}));
        QVERIFY(!m_bloc->hasCache("c1"));
    }
};

// A QCoreApplication event loop is needed for the sockets, the timers and the QTRY and qWait
// waits.
QTEST_GUILESS_MAIN(ChatBlocTest)
#include "tst_chat_bloc.moc"
