// The conversation list's state against the real chat server: loads, silent failures, live
// reloads on frames, the reload after a chat closes, and the create-group dialog.

#include "chat_server/chat_fixture.h"
#include "features/chat/presentation/screens/conversation_list_screen_state.h"
#include "core/network/websocket_service.h"
#include "core/ui/transient_messages.h"
#include "router.h"
#include "support/api_fixture.h"
#include "support/await.h"
#include "test_server.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace corvella;
using chat_testing::Account;
using chat_testing::ChatFixture;
using testing_support::await;

namespace {

// One signed-in user's client pieces: REST client, real-time connection, router, messages,
// and the screen state wired to them as the view wires it.
struct Session {
    testing_support::ApiFixture api;
    WebSocketService ws;
    AppRouter router;
    TransientMessages messages{std::chrono::seconds(60)};
    // The tester and state are held by pointer so the destructor can choose their teardown order.
    // The tester watches the state's model, so it has to go first.
    std::unique_ptr<ConversationListScreenState> state;
    std::unique_ptr<QAbstractItemModelTester> tester;

    // The WebSocketService is built from api.storage. This works only because api is declared
    // before ws and members are initialised in declaration order; moving ws above api would hand
    // it storage that does not exist yet.
    Session(const QString &host, const Account &account)
        : api(host, testing_support::quickTimings()),
          ws(api.storage, QStringLiteral("wss://") + host + QStringLiteral("/api/ws"),
             testing_support::quickTimings())
    {
        // The token and user id go into the storage backend before the state is created and wired.
        // Every request the state makes then runs as this account.
        api.backend->values.insert(QString::fromLatin1(SecureStorage::kTokenKey), account.token);
        api.backend->values.insert(QString::fromLatin1(SecureStorage::kUserIdKey), account.id);
        state = std::make_unique<ConversationListScreenState>();
        // The tester is attached to the conversations model before any load. Every reset and row
        // change made by later loads is therefore checked, and a broken model signal fails the
        // running test through QtTest.
        tester = std::make_unique<QAbstractItemModelTester>(
            state->conversations(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        state->setApiClient(&api.api);
        state->setWebSocketService(&ws);
        state->setRouter(&router);
        state->setMessages(&messages);
    }
    ~Session()
    {
        // The tester is dropped before the state because it still refers to the state's
        // conversations model. Destroying the state first would leave the tester watching a
        // deleted model.
        tester.reset();
        state.reset();
    }

    ConversationListModel &rows() { return *state->conversations(); }
    // This is a linear scan over the current rows. It returns -1 when the conversation is not
    // listed, for example before the first load finishes.
    int rowOf(const QString &conversationId)
    {
        for (int i = 0; i < rows().count(); ++i) {
            if (rows().rows().at(i).conversationId == conversationId) {
                return i;
            }
        }
        return -1;
    }
    // A missing row gives -1 instead of indexing past the end. QTRY_COMPARE on an expected count
    // therefore keeps polling until the row appears, rather than crashing.
    int unread(const QString &conversationId)
    {
        const int row = rowOf(conversationId);
        return row < 0 ? -1 : rows().rows().at(row).unreadCount;
    }
    // The value returned by connect() is discarded; only the observed state counts. The poll gives
    // up after 10 s and returns false, which callers check with QVERIFY.
    bool waitConnected()
    {
        static_cast<void>(ws.connect());
        return QTest::qWaitFor([this] { return ws.state() == WSConnectionState::connected; },
                               10000);
    }
};

// An ApiClient whose server is gone: every call fails in the transport.
struct DeadServer {
    // The refusing host makes every call fail in the transport. The one-second timings let each
    // failure end quickly compared with the 10 s waits the tests allow.
    testing_support::ApiFixture api{corvella::server::TestServer::refusingHost(),
                                    testing_support::quickTimings(std::chrono::seconds(1),
                                                                  std::chrono::seconds(1))};
};

// Opens a row's chat and notes when the list is done after the chat closed. A plain function,
// not a capturing lambda: the coroutine outlives the statement that starts it.
QCoro::Task<> openAndNote(ConversationListScreenState *state, int row, bool *done)
{
    // This resumes only after the chat route has been popped and the list has finished its reload.
    // The caller must keep the returned task alive until the flag is set.
    co_await state->openConversationAndWait(row);
    *done = true;
}

} // namespace

class ConversationListScreenTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void firstLoadShowsServerList();
    void failedLoadKeepsRows();
    void failedFirstLoadEndsInEmptyList();
    void newMessageFrameReloads();
    void framesThatReload_data();
    void framesThatReload();
    void staleAnswerDoesNotReplaceNewer();
    void returnFromChatReloads();
    void refreshIndicatorFollowsItsLoad();

    void createGroupSendsTickOrder();
    void createGroupValidation_data();
    void createGroupValidation();
    void createGroupFailureClosesWithMessage();
    void createGroupIgnoresDoubleSubmit();
    void reopenedDialogStartsFresh();

private:
    // The fixture is created anew in init() and dropped in cleanup(), so each test starts with a
    // fresh server and the same three users.
    std::unique_ptr<ChatFixture> m_fixture;
    Account m_alice, m_bob, m_carol;
    QString m_aliceBob;
};

void ConversationListScreenTest::init()
{
    m_fixture = std::make_unique<ChatFixture>();
    m_alice = m_fixture->registerUser(QStringLiteral("13800000001"), QStringLiteral("alice"));
    m_bob = m_fixture->registerUser(QStringLiteral("13800000002"), QStringLiteral("bob"));
    m_carol = m_fixture->registerUser(QStringLiteral("13800000003"), QStringLiteral("carol"));
    m_fixture->befriend(m_alice, m_bob);
    m_fixture->befriend(m_alice, m_carol);
    m_aliceBob = m_fixture->directConversation(m_alice, m_bob);
    QVERIFY(!m_aliceBob.isEmpty());
    // The fixture clock is stepped before every send so that messages get increasing times. Later
    // checks on previews and on newest-first order depend on that.
    m_fixture->nowMs += 1000;
    // This message leaves Alice with one unread message and the preview "hello alice". Most tests
    // take these as their starting values.
    QCOMPARE(m_fixture->sendMessage(m_bob, m_aliceBob, QStringLiteral("hello alice")).status, 200);
}

void ConversationListScreenTest::cleanup()
{
    m_fixture.reset();
}

void ConversationListScreenTest::firstLoadShowsServerList()
{
    Session s(m_fixture->host(), m_alice);
    // isLoading is already true before start(). The first-load indicator is therefore on from
    // construction, and only its fall to false emits a change.
    QVERIFY(s.state->isLoading());
    QCOMPARE(s.rows().count(), 0);
    QSignalSpy loading(s.state.get(), &ConversationListScreenState::isLoadingChanged);

    s.state->start();
    QTRY_VERIFY(!s.state->isLoading());
    // Exactly one isLoadingChanged emission is expected: the single true-to-false transition at
    // the end of the first load.
    QCOMPARE(loading.size(), 1);
    const int row = s.rowOf(m_aliceBob);
    QVERIFY(row >= 0);
    const ConversationRow &bob = s.rows().rows().at(row);
    QCOMPARE(bob.displayName, QStringLiteral("bob"));
    QCOMPARE(bob.preview, QStringLiteral("hello alice"));
    // An unread count of 1 comes from the single message Bob sent in init().
    QCOMPARE(bob.unreadCount, 1);
    QCOMPARE(bob.recipientId, m_bob.id);
    QVERIFY(!bob.isGroup);

    // Later loads never bring the first-load indicator back.
    await(s.state->loadConversations());
    QVERIFY(!s.state->isLoading());
    QCOMPARE(loading.size(), 1);
}

void ConversationListScreenTest::failedLoadKeepsRows()
{
    Session s(m_fixture->host(), m_alice);
    await(s.state->loadConversations());
    QCOMPARE(s.rows().count(), 1);

    DeadServer dead;
    // The API client can be swapped on a live state; later loads use the new client. This lets the
    // same rows face a failing server.
    s.state->setApiClient(&dead.api.api);
    QSignalSpy resets(s.state->conversations(), &QAbstractItemModel::modelReset);
    await(s.state->loadConversations());
    // No modelReset means a failed load leaves the model untouched, not merely refilled with the
    // same data.
    QCOMPARE(resets.size(), 0);
    QCOMPARE(s.rows().count(), 1);
    QCOMPARE(s.unread(m_aliceBob), 1);
    QVERIFY(!s.messages.visible()); // silent
}

void ConversationListScreenTest::failedFirstLoadEndsInEmptyList()
{
    // Here the dead client is in place before start(). The very first load fails, and isLoading
    // must still fall to false with an empty list and no message.
    DeadServer dead;
    Session s(m_fixture->host(), m_alice);
    s.state->setApiClient(&dead.api.api);
    s.state->start();
    QTRY_VERIFY_WITH_TIMEOUT(!s.state->isLoading(), 10000);
    QCOMPARE(s.rows().count(), 0);
    QVERIFY(!s.messages.visible());
}

void ConversationListScreenTest::newMessageFrameReloads()
{
    Session s(m_fixture->host(), m_alice);
    // The connection must be up before start(). Otherwise the server's new_message frames for the
    // sends below would not reach this client.
    QVERIFY(s.waitConnected());
    s.state->start();
    QTRY_COMPARE(s.unread(m_aliceBob), 1);

    // Bob writes twice more; the server's frames alone must bring the list up to date.
    m_fixture->nowMs += 1000;
    m_fixture->sendMessage(m_bob, m_aliceBob, QStringLiteral("are you there?"));
    m_fixture->nowMs += 1000;
    m_fixture->sendMessage(m_bob, m_aliceBob, QStringLiteral("last one"));
    // Three unread messages means the one from init plus the two sent just above.
    QTRY_COMPARE_WITH_TIMEOUT(s.unread(m_aliceBob), 3, 10000);
    QCOMPARE(s.rows().rows().at(s.rowOf(m_aliceBob)).preview, QStringLiteral("last one"));

    // A conversation that did not exist at the first load appears the same way.
    const QString carolChat = m_fixture->directConversation(m_carol, m_alice);
    m_fixture->nowMs += 1000;
    m_fixture->sendMessage(m_carol, carolChat, QStringLiteral("hi from carol"));
    QTRY_COMPARE_WITH_TIMEOUT(s.unread(carolChat), 1, 10000);
    // Newest activity first, as the server orders it.
    QCOMPARE(s.rows().rows().first().conversationId, carolChat);
}

void ConversationListScreenTest::framesThatReload_data()
{
    // The "type" column is the frame's type field. An empty string means the frame is built with
    // no type key at all.
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("reloads");
    QTest::newRow("new_message") << "new_message" << true;
    QTest::newRow("friend_request") << "friend_request" << true;
    QTest::newRow("friend_accepted") << "friend_accepted" << true;
    QTest::newRow("typing") << "typing" << false;
    QTest::newRow("message_recalled") << "message_recalled" << false;
    QTest::newRow("no type") << "" << false;
}

void ConversationListScreenTest::framesThatReload()
{
    QFETCH(QString, type);
    QFETCH(bool, reloads);
    Session s(m_fixture->host(), m_alice);
    s.state->start();
    QTRY_COMPARE(s.unread(m_aliceBob), 1);

    // The list changes on the server while no connection tells this client about it; only
    // the frame handed in below can make the screen look again.
    m_fixture->nowMs += 1000;
    m_fixture->sendMessage(m_bob, m_aliceBob, QStringLiteral("unseen"));
    // The frame is emitted straight through the service's frameReceived signal. This Session never
    // connects, so this hand-made frame is the only thing that can trigger a reload.
    QJsonObject frame;
    if (!type.isEmpty()) {
        frame.insert(QStringLiteral("type"), type);
    }
    // The payload carries an empty conversation_id, so whether the list reloads can depend only on
    // the frame type.
    frame.insert(QStringLiteral("payload"), QJsonObject{{"conversation_id", ""}});
    Q_EMIT s.ws.frameReceived(frame);
    if (reloads) {
        // Two unread messages means the init message plus "unseen", which is visible only after a
        // reload.
        QTRY_COMPARE(s.unread(m_aliceBob), 2);
    } else {
        // In the non-reloading rows the test waits a fixed 300 ms and then checks that the count
        // is unchanged. A reload arriving later than that would not be caught.
        QTest::qWait(300);
        QCOMPARE(s.unread(m_aliceBob), 1);
    }
}

void ConversationListScreenTest::staleAnswerDoesNotReplaceNewer()
{
    // Scripted answers decide the order: the first load's answer is slow and older, the
    // second's quick and newer. The older one arrives last and must not put its list back.
    corvella::server::TestServer server;
    // An empty QString from trustExtraCaFile counts as success, so the client accepts the scripted
    // server's certificate.
    QCOMPARE(trustExtraCaFile(server.caFile()), QString());
    testing_support::ApiFixture api(server.host(), testing_support::quickTimings());
    api.backend->values.insert(QString::fromLatin1(SecureStorage::kTokenKey), QStringLiteral("t"));
    const QString path = QStringLiteral("/api/v1/chats/conversations");
    auto older = corvella::server::ScriptedResponse::json(
        200, QJsonObject{{"data", QJsonArray{QJsonObject{{"id", "c1"}, {"unread_count", 1}}}}});
    older.delayBeforeHeaders = std::chrono::milliseconds(600);
    // The queued answers are served in order for this path. The first request gets the delayed
    // answer with unread 1; the second gets the immediate answer with unread 2.
    server.enqueue("GET", path, older);
    server.enqueue("GET", path,
                   corvella::server::ScriptedResponse::json(
                       200, QJsonObject{{"data", QJsonArray{QJsonObject{{"id", "c1"},
                                                                        {"unread_count", 2}}}}}));

    ConversationListScreenState state;
    state.setApiClient(&api.api);
    // The first load is kept as an unawaited task. The QTRY waits until the server has actually
    // received its request, so the second load is guaranteed to take the second, faster answer.
    auto first = state.loadConversations();
    QTRY_COMPARE(server.requests().size(), 1);
    await(state.loadConversations());
    QCOMPARE(state.conversations()->rows().at(0).unreadCount, 2);
    // Awaiting the first task lets its older answer arrive last. The row must still show 2, so an
    // answer from a superseded load is not applied.
    await(std::move(first));
    QCOMPARE(state.conversations()->rows().at(0).unreadCount, 2);
}

void ConversationListScreenTest::returnFromChatReloads()
{
    Session s(m_fixture->host(), m_alice);
    await(s.state->loadConversations());
    const int row = s.rowOf(m_aliceBob);
    QVERIFY(row >= 0);

    bool closed = false;
    // Starting the coroutine pushes the chat route at once. The router then has the list's screen
    // plus the chat, for a depth of 2.
    auto open = openAndNote(s.state.get(), row, &closed);
    QCOMPARE(s.router.depth(), 2); // the chat above the screen the list lives in
    QCOMPARE(s.router.location(), QStringLiteral("/chat/") + m_aliceBob);

    // While the chat is open, Alice reads it and Bob writes again: on return the list shows
    // the server's view (no frames reach this client in this test).
    m_fixture->call("PUT", QStringLiteral("/chats/conversations/") + m_aliceBob +
                               QStringLiteral("/read"), {}, m_alice.token);
    m_fixture->nowMs += 1000;
    m_fixture->sendMessage(m_bob, m_aliceBob, QStringLiteral("after reading"));
    QTest::qWait(100);
    QCOMPARE(s.unread(m_aliceBob), 1); // nothing reloads while the chat is open
    // Popping the chat resumes openConversationAndWait. The reload it waits for is what sets the
    // closed flag.
    s.router.pop();
    QTRY_VERIFY(closed);
    QCOMPARE(s.unread(m_aliceBob), 1);
    QCOMPARE(s.rows().rows().at(s.rowOf(m_aliceBob)).preview, QStringLiteral("after reading"));

    // A second pass with a read and no new message: the badge goes away.
    closed = false;
    auto again = openAndNote(s.state.get(), s.rowOf(m_aliceBob), &closed);
    // The second pass only marks the chat read, so the server's count drops to 0. The badge
    // clearing then shows that the reload happened on this return too.
    m_fixture->call("PUT", QStringLiteral("/chats/conversations/") + m_aliceBob +
                               QStringLiteral("/read"), {}, m_alice.token);
    s.router.pop();
    QTRY_VERIFY(closed);
    QCOMPARE(s.unread(m_aliceBob), 0);
}

void ConversationListScreenTest::refreshIndicatorFollowsItsLoad()
{
    Session s(m_fixture->host(), m_alice);
    await(s.state->loadConversations());
    QSignalSpy refreshing(s.state.get(), &ConversationListScreenState::refreshingChanged);
    m_fixture->nowMs += 1000;
    m_fixture->sendMessage(m_bob, m_aliceBob, QStringLiteral("pulled in"));
    s.state->refresh();
    // refreshing turns true synchronously inside refresh(). The spy then expects exactly two
    // changes: on, then off.
    QVERIFY(s.state->refreshing());
    QTRY_VERIFY(!s.state->refreshing());
    QCOMPARE(refreshing.size(), 2);
    // Two unread messages means the init message plus "pulled in", fetched by the refresh.
    QCOMPARE(s.unread(m_aliceBob), 2);

    // A failed refresh stops spinning too.
    DeadServer dead;
    s.state->setApiClient(&dead.api.api);
    s.state->refresh();
    QVERIFY(s.state->refreshing());
    QTRY_VERIFY_WITH_TIMEOUT(!s.state->refreshing(), 10000);
    // The failed refresh keeps the earlier rows, so the count stays 2.
    QCOMPARE(s.unread(m_aliceBob), 2);
}

void ConversationListScreenTest::createGroupSendsTickOrder()
{
    Session s(m_fixture->host(), m_alice);
    await(s.state->loadConversations());
    CreateGroupForm &form = *s.state->createGroup();
    // This tester is a local that lives until the function ends. It checks the friends model
    // through loading, ticking and the reset on submit.
    QAbstractItemModelTester tester(form.friends(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    form.open();
    QVERIFY(form.isOpen());
    // friendsRequested is already true straight after open(), before the friend list has arrived.
    QVERIFY(form.friendsRequested());
    QTRY_COMPARE(form.friends()->count(), 2);
    const auto rowOf = [&](const QString &id) {
        for (int i = 0; i < form.friends()->count(); ++i) {
            if (form.friends()->friends().at(i).id == id) {
                return i;
            }
        }
        return -1;
    };
    const int carol = rowOf(m_carol.id);
    const int bob = rowOf(m_bob.id);
    QVERIFY(carol >= 0 && bob >= 0);
    QCOMPARE(form.friends()->friends().at(carol).label, QStringLiteral("carol"));

    // Carol, Bob, Carol off, Carol again: each id once, in the order last ticked.
    form.setSelected(carol, true);
    form.setSelected(bob, true);
    form.setSelected(carol, false);
    form.setSelected(carol, true);
    QCOMPARE(form.selectedMemberIds(), (QStringList{m_bob.id, m_carol.id}));
    QVERIFY(form.friends()->index(carol).data(FriendChoiceModel::SelectedRole).toBool());

    // The name is set with surrounding spaces. requestBody() sends it trimmed.
    form.setGroupName(QStringLiteral("  周末爬山  "));
    const QJsonObject body = form.requestBody();
    QCOMPARE(body.value("name").toString(), QStringLiteral("周末爬山"));
    QCOMPARE(body.value("member_ids").toArray(), (QJsonArray{m_bob.id, m_carol.id}));
    // QJsonObject keeps keys sorted. This checks that the body holds exactly these two keys and
    // nothing else.
    QCOMPARE(body.keys(), (QStringList{"member_ids", "name"}));

    QSignalSpy created(&form, &CreateGroupForm::created);
    QVERIFY(form.submit());
    QTRY_COMPARE(created.size(), 1);
    QVERIFY(!form.isOpen());

    // The list reloads and shows the group; the server made both friends members.
    QTRY_VERIFY(s.rows().count() == 2);
    const ConversationRow group = s.rows().rows().first();
    QVERIFY(group.isGroup);
    QCOMPARE(group.displayName, QStringLiteral("周末爬山"));
    // The members are read back from the server with Alice's token. Both lists are sorted because
    // only membership is asserted, not order; Alice is included as the creator.
    const auto members = m_fixture->call("GET", QStringLiteral("/chats/groups/") +
                                                    group.conversationId +
                                                    QStringLiteral("/members"),
                                         {}, m_alice.token);
    QStringList memberIds;
    for (const QJsonValue &m : members.data().toArray()) {
        memberIds.append(m.toObject().value("user_id").toString());
    }
    memberIds.sort();
    QStringList expected{m_alice.id, m_bob.id, m_carol.id};
    expected.sort();
    QCOMPARE(memberIds, expected);
    QVERIFY(!s.messages.visible());
}

void ConversationListScreenTest::createGroupValidation_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("tickBob");
    QTest::addColumn<bool>("sent");
    // A name that is empty or whitespace-only blocks sending whatever is ticked. A named group
    // with nobody ticked is still sent, with an empty member_ids.
    QTest::newRow("empty") << "" << true << false;
    QTest::newRow("only spaces") << "   " << true << false;
    QTest::newRow("tabs and newline") << "\t\n" << false << false;
    QTest::newRow("nobody ticked") << "solo" << false << true;
    QTest::newRow("one ticked") << "pair" << true << true;
}

void ConversationListScreenTest::createGroupValidation()
{
    QFETCH(QString, name);
    QFETCH(bool, tickBob);
    QFETCH(bool, sent);
    Session s(m_fixture->host(), m_alice);
    await(s.state->loadConversations());
    CreateGroupForm &form = *s.state->createGroup();
    form.open();
    QTRY_COMPARE(form.friends()->count(), 2);
    if (tickBob) {
        for (int i = 0; i < form.friends()->count(); ++i) {
            if (form.friends()->friends().at(i).id == m_bob.id) {
                form.setSelected(i, true);
            }
        }
    }
    form.setGroupName(name);
    QSignalSpy created(&form, &CreateGroupForm::created);
    // submit() returns whether a request was actually started.
    QCOMPARE(form.submit(), sent);
    if (!sent) {
        // Nothing happens at all: the dialog stays, no message, no group on the server.
        QTest::qWait(200);
        QVERIFY(form.isOpen());
        // The rejected name stays exactly as typed, untrimmed, so the user's input is not lost.
        QCOMPARE(form.groupName(), name);
        QVERIFY(!s.messages.visible());
        // Reloading and still seeing one row confirms that the server created no group.
        await(s.state->loadConversations());
        QCOMPARE(s.rows().count(), 1);
        return;
    }
    // member_ids is always sent as an array, even when empty, as in the "nobody ticked" row.
    QCOMPARE(form.requestBody().value("member_ids").toArray().size(), tickBob ? 1 : 0);
    QVERIFY(form.requestBody().value("member_ids").isArray());
    QTRY_COMPARE(created.size(), 1);
    QTRY_COMPARE(s.rows().count(), 2);
    QCOMPARE(s.rows().rows().first().displayName, name);
}

void ConversationListScreenTest::createGroupFailureClosesWithMessage()
{
    Session s(m_fixture->host(), m_alice);
    await(s.state->loadConversations());
    CreateGroupForm &form = *s.state->createGroup();
    form.open();
    QTRY_COMPARE(form.friends()->count(), 2);

    // The client is swapped only after the friends have loaded from the live server, so only the
    // create request itself fails.
    DeadServer dead;
    s.state->setApiClient(&dead.api.api);
    QSignalSpy resets(s.state->conversations(), &QAbstractItemModel::modelReset);
    form.setGroupName(QStringLiteral("never"));
    QVERIFY(form.submit());
    // submitting is true synchronously after submit() and false again once the failure has closed
    // the dialog.
    QVERIFY(form.submitting());
    QTRY_VERIFY_WITH_TIMEOUT(!form.isOpen(), 10000);
    QVERIFY(!form.submitting());
    QVERIFY(s.messages.visible());
    QVERIFY(!s.messages.success());
    QCOMPARE(s.messages.text(), ConversationListScreenState::createGroupFailedMessage());
    // No modelReset means the list is not reloaded after a failed create.
    QCOMPARE(resets.size(), 0); // no reload after a failure
}

void ConversationListScreenTest::createGroupIgnoresDoubleSubmit()
{
    Session s(m_fixture->host(), m_alice);
    await(s.state->loadConversations());
    CreateGroupForm &form = *s.state->createGroup();
    form.open();
    form.setGroupName(QStringLiteral("once"));
    QSignalSpy created(&form, &CreateGroupForm::created);
    QVERIFY(form.submit());
    // A second submit while the first is in flight is refused and returns false.
    QVERIFY(!form.submit());
    QTRY_COMPARE(created.size(), 1);
    QTRY_COMPARE(s.rows().count(), 2);
    // After a pause and a fresh load there are still two rows, so only one group was ever created.
    QTest::qWait(200);
    await(s.state->loadConversations());
    QCOMPARE(s.rows().count(), 2);
}

void ConversationListScreenTest::reopenedDialogStartsFresh()
{
    Session s(m_fixture->host(), m_alice);
    CreateGroupForm &form = *s.state->createGroup();
    form.open();
    QTRY_COMPARE(form.friends()->count(), 2);
    form.setGroupName(QStringLiteral("draft"));
    // Row 0 is ticked, whichever friend it happens to be. The point is only that some selection
    // exists before closing.
    form.setSelected(0, true);
    form.close();
    QVERIFY(!form.isOpen());

    // Opening again clears the form, shows no friends until they load, and loads them anew.
    form.open();
    QCOMPARE(form.groupName(), QString());
    QVERIFY(form.selectedMemberIds().isEmpty());
    QCOMPARE(form.friends()->count(), 0);
    // A friends answer for an opening that was closed must not fill a later one.
    form.close();
    form.open();
    form.close();
    QTest::qWait(300);
    QCOMPARE(form.friends()->count(), 0);
    form.open();
    QTRY_COMPARE(form.friends()->count(), 2);
    // The fresh load shows row 0 unticked, so no selection from the draft survives.
    QVERIFY(!form.friends()->index(0).data(FriendChoiceModel::SelectedRole).toBool());
}

QTEST_MAIN(ConversationListScreenTest)
#include "tst_conversation_list_screen.moc"
