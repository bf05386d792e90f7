// The friend requests screen against a real chat server: the waiting list, accept and
// reject reaching the server, the reload after each, and what a failed answer leaves.

#include "contacts_fixture.h"
#include "features/contacts/contacts_screen_state.h"
#include "features/contacts/friend_requests_screen_state.h"
#include "support/log_capture.h"

using namespace corvella;
using namespace contacts_testing;
using chat_testing::ChatFixture;

namespace {
// The exact pending-list target, used to replace the server's answer and to count reloads.
const QByteArray kPending = "/api/v1/users/friends?status=pending";

// Like the contacts Screen, but with messages instead of a websocket. The tester guards the
// requests model.
struct Screen {
    FriendRequestsScreenState state;
    QAbstractItemModelTester tester{state.requests(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest};
    explicit Screen(Client &c)
    {
        state.setApiClient(&c.api);
        state.setRouter(&c.router);
        state.setMessages(&c.messages);
    }
    bool started()
    {
        state.start();
        return QTest::qWaitFor([this] { return !state.isLoading(); }, 10000);
    }
};

// Me, with requests from Ann and Bo waiting (newest first, as the server lists them).
struct World {
    ChatFixture server;
    Account me = server.registerUser("13900000001", "Me");
    Account ann = server.registerUser("13900000002", "ann");
    Account bo = server.registerUser("13900000003", "Bo");
    World()
    {
        server.call("POST", "/users/friends/request", {{"friend_id", me.id}}, ann.token);
        server.call("POST", "/users/friends/request", {{"friend_id", me.id}}, bo.token);
    }
    // Asks the server directly with the given user's token, independent of the client under test.
    QStringList friendsOf(const Account &who)
    {
        QStringList names;
        for (const QJsonValue &f :
             server.call("GET", "/users/friends", {}, who.token).data().toArray()) {
            names << f["nickname"].toString();
        }
        return names;
    }
};
} // namespace

class FriendRequestsScreenTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void listsTheWaitingRequests()
    {
        World w;
        Client c(w.server, w.me);
        Screen s(c);
        QVERIFY(s.state.isLoading());
        QVERIFY(s.started());
        QCOMPARE(column(s.state.requests(), "name"), QStringList({"Bo", "ann"}));
        QCOMPARE(column(s.state.requests(), "letter"), QStringList({"B", "A"}));
        // Request ids from this server start with "r".
        QVERIFY(s.state.requests()->value(0, "requestId").toString().startsWith("r"));
    }

    void noWaitingRequestsIsAnEmptyList()
    {
        ChatFixture server;
        const Account me = server.registerUser("13900000001", "Me");
        Client c(server, me);
        Screen s(c);
        QVERIFY(s.started());
        QCOMPARE(s.state.requests()->count(), 0);
    }

    void acceptReachesTheServerSaysSoAndReloads()
    {
        World w;
        ServerTap tap(w.server);
        Client c(w.server, w.me);
        Screen s(c);
        QVERIFY(s.started());
        // Row 1 is ann, because the server lists newest first.
        const QString requestId = s.state.requests()->value(1, "requestId").toString();

        // Awaiting the answer means the message and reload are already done, so the checks below
        // need no QTRY.
        testing_support::await(s.state.answer(1, "accept"));
        const auto sent = tap.matching("PUT", "/api/v1/users/friends/request/");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].target, "/api/v1/users/friends/request/" + requestId.toUtf8());
        QCOMPARE(sent[0].json(), QJsonObject({{"action", "accept"}}));
        // shown records each message as "kind: text".
        QCOMPARE(c.shown, QStringList({"ok: 已接受好友请求"}));
        QCOMPARE(column(s.state.requests(), "name"), QStringList({"Bo"}));
        QCOMPARE(w.friendsOf(w.me), QStringList({"ann"}));
    }

    void rejectReachesTheServerSilentlyAndReloads()
    {
        World w;
        ServerTap tap(w.server);
        Client c(w.server, w.me);
        Screen s(c);
        QVERIFY(s.started());

        // Row 0 is Bo, so ann remains in the list and nobody becomes a friend.
        testing_support::await(s.state.answer(0, "reject"));
        const auto sent = tap.matching("PUT", "/api/v1/users/friends/request/");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].json(), QJsonObject({{"action", "reject"}}));
        QVERIFY(c.shown.isEmpty());
        QCOMPARE(column(s.state.requests(), "name"), QStringList({"ann"}));
        QVERIFY(w.friendsOf(w.me).isEmpty());
    }

    // Two answers given quickly both reach the server, and the list ends empty.
    void twoQuickAnswersBothLand()
    {
        World w;
        Client c(w.server, w.me);
        Screen s(c);
        QVERIFY(s.started());
        // Neither call is awaited. The indices refer to the list as it was, so Bo is accepted and
        // ann is rejected.
        s.state.accept(0);
        s.state.reject(1);
        QTRY_COMPARE(s.state.requests()->count(), 0);
        QCOMPARE(w.friendsOf(w.me), QStringList({"Bo"}));
    }

    // An answer the server refuses (the request was handled elsewhere meanwhile): no message,
    // no reload, the tile stays for another try.
    void refusedAnswerShowsNothingAndKeepsTheList()
    {
        World w;
        ServerTap tap(w.server);
        Client c(w.server, w.me);
        Screen s(c);
        QVERIFY(s.started());
        const QString requestId = s.state.requests()->value(0, "requestId").toString();
        // The request is rejected behind the screen's back, so the screen's accept is refused.
        w.server.call("PUT", "/users/friends/request/" + requestId, {{"action", "reject"}},
                      w.me.token);
        const int loads = tap.count("GET", kPending);

        testing_support::await(s.state.answer(0, "accept"));
        QVERIFY(c.shown.isEmpty());
        // No reload was sent, so the stale list of two stays as it was.
        QCOMPARE(tap.count("GET", kPending), loads);
        QCOMPARE(s.state.requests()->count(), 2);
    }

    // A request without a text id cannot be answered: nothing is sent. Names fall back.
    void recordsWithoutIdOrName()
    {
        ChatFixture server;
        const Account me = server.registerUser("13900000001", "Me");
        ServerTap tap(server);
        tap.answer("GET", kPending, 200,
                   envelope({QJsonObject{{"nickname", "NoId"}}, QJsonObject{{"id", 7}},
                             QJsonObject{{"id", "r9"}, {"nickname", ""}}}));
        Client c(server, me);
        Screen s(c);
        QVERIFY(s.started());
        // This screen's fallback name differs from the contacts screen's, and the empty nickname
        // stays empty.
        QCOMPARE(column(s.state.requests(), "name"), QStringList({"NoId", "未知", ""}));
        QCOMPARE(column(s.state.requests(), "letter"), QStringList({"N", "未", "?"}));

        // Captures log output, so the test can count one prefixed line for each unanswerable row.
        LogCapture log;
        testing_support::await(s.state.answer(0, "accept"));
        testing_support::await(s.state.answer(1, "reject"));
        // The count uses the path without its trailing slash, so any answer request at all would
        // count.
        QCOMPARE(tap.count("PUT", "/api/v1/users/friends/request"), 0);
        QVERIFY(c.shown.isEmpty());
        QCOMPARE(log.withPrefix("[CONTACTS] ").size(), 2);
    }

    void backClosesTheScreen()
    {
        ChatFixture server;
        const Account me = server.registerUser("13900000001", "Me");
        Client c(server, me);
        // The requests screen is pushed first, so back has something to pop.
        c.router.push("/friend-requests");
        Screen s(c);
        s.state.back();
        QCOMPARE(c.router.depth(), 1);
    }

    // The whole way: accept on the requests screen, go back, and the contacts tab shows the
    // new friend with the count lowered.
    void acceptedFriendShowsOnTheContactsTabAfterGoingBack()
    {
        World w;
        Client c(w.server, w.me);
        ContactsScreenState contacts;
        contacts.setApiClient(&c.api);
        contacts.setWebSocketService(&c.ws);
        contacts.setRouter(&c.router);
        // This contacts state stays alive throughout, and it is the one that must reload on
        // return.
        contacts.start();
        QTRY_COMPARE(contacts.pendingCount(), 2);

        contacts.openFriendRequests();
        QCOMPARE(c.router.location(), QString("/friend-requests"));
        {
            // The requests screen is destroyed at the closing brace, after back has popped it.
            Screen s(c);
            QVERIFY(s.started());
            testing_support::await(s.state.answer(1, "accept"));
            s.state.back();
        }
        // The count drops from 2 to 1 only through the reload on return.
        QTRY_COMPARE(contacts.pendingCount(), 1);
        QTRY_COMPARE(column(contacts.friends(), "name"), QStringList({"ann"}));
    }
};

// No GUI application is needed, because only states, models and the network are driven.
QTEST_GUILESS_MAIN(FriendRequestsScreenTest)
#include "tst_friend_requests_screen.moc"
