// The contacts tab against a real chat server: the friends list, the waiting-request count
// from the server and from real-time frames, and the ways out to chats, requests and search.

#include "contacts_fixture.h"
#include "features/contacts/contacts_screen_state.h"

#include <QSignalSpy>

using namespace corvella;
using namespace contacts_testing;
using chat_testing::ChatFixture;

namespace {
// Both constants are full request targets that include the status query, so tap answers, failures
// and counts made with them touch only one of the two loads. The return-trip tests count the
// shorter path "/api/v1/users/friends" so that loads of either status are counted.
const QByteArray kFriends = "/api/v1/users/friends?status=accepted";
const QByteArray kPending = "/api/v1/users/friends?status=pending";

// Screen wires one ContactsScreenState to a Client's api, websocket and router before any test
// calls start. The tester member is declared after state, so it is built after the model exists
// and destroyed before it. With the QtTest reporting mode, any breach of the model contract while
// the friends list resets fails the running test.
struct Screen {
    ContactsScreenState state;
    QAbstractItemModelTester tester{state.friends(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest};
    explicit Screen(Client &c)
    {
        state.setApiClient(&c.api);
        state.setWebSocketService(&c.ws);
        state.setRouter(&c.router);
    }
    // Calls start and waits up to ten seconds for isLoading to drop, so false means the first load
    // never finished. Tests still poll pendingCount with QTRY afterwards, so they do not count on
    // the pending load having ended when loading ends.
    bool started()
    {
        state.start();
        return QTest::qWaitFor([this] { return !state.isLoading(); }, 10000);
    }
};
} // namespace

class ContactsScreenTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void friendsLoadInServerOrderWithColoursByPosition()
    {
        ChatFixture server;
        const Account me = server.registerUser("13900000001", "Me");
        // Names alternate upper and lower case. The expected list keeps this input order and the
        // letters come out upper case, so rows are not re-sorted and "bob" gets the letter "B".
        QStringList names = {"Ann", "bob", "Cat", "dan", "Eve", "Fay"};
        for (int i = 0; i < names.size(); ++i) {
            // Each phone is "1390000010" plus the index, so the first friend's phone is
            // 13900000100, as checked below.
            server.befriend(me, server.registerUser(QString("1390000010%1").arg(i), names[i]));
        }
        // A request waiting is not a friend.
        const Account stranger = server.registerUser("13900000099", "Stranger");
        // The stranger's request is left unanswered, so it must not appear among friends, yet it
        // makes the pending count 1.
        server.call("POST", "/users/friends/request", {{"friend_id", me.id}}, stranger.token);

        Client c(server, me);
        Screen s(c);
        // isLoading is already true before start is called, so the screen reads as loading from
        // construction.
        QVERIFY(s.state.isLoading());
        QVERIFY(s.started());
        QCOMPARE(column(s.state.friends(), "name"), names);
        QCOMPARE(column(s.state.friends(), "phone").first(), QString("13900000100"));
        QCOMPARE(column(s.state.friends(), "letter"), QStringList({"A", "B", "C", "D", "E", "F"}));
        // The colour is expected from the row position alone: the sixth row is given the same
        // colour as the first.
        const QList<QRgb> palette = {0xFF07C160, 0xFF0F3460, 0xFF533483,
                                     0xFF1A4A8A, 0xFF2D6A4F, 0xFF07C160};
        for (int i = 0; i < palette.size(); ++i) {
            QCOMPARE(s.state.friends()->value(i, "avatarColor").value<QColor>().rgba(), palette[i]);
        }
        // QTRY because the pending load answers on its own, possibly after loading has ended.
        QTRY_COMPARE(s.state.pendingCount(), 1);
    }

    void friendRecordFallbacks()
    {
        ChatFixture server;
        const Account me = server.registerUser("13900000001", "Me");
        ServerTap tap(server);
        // The canned answer replaces the server's friends list. The four records walk through id,
        // name, phone and avatar fallbacks, and the last one is empty.
        tap.answer("GET", kFriends, 200,
                   envelope({QJsonObject{{"id", "u7"}, {"avatar", ""}},
                             QJsonObject{{"friend_id", "u8"},
                                         {"id", "x"},
                                         {"nickname", ""},
                                         {"phone", "138"},
                                         {"avatar", "https://a/p.png"}},
                             QJsonObject{{"friend_id", 42}, {"nickname", "Num"}}, QJsonObject{}}));
        Client c(server, me);
        Screen s(c);
        QVERIFY(s.started());
        const ContactListModel *m = s.state.friends();
        // friend_id wins over id (row 1 ignores "x"). id is used when friend_id is missing. The
        // number 42 becomes the text "42". A record with neither key yields an empty id.
        QCOMPARE(column(m, "friendId"), QStringList({"u7", "u8", "42", ""}));
        // Only a missing nickname takes the fallback name. The empty nickname in row 1 stays
        // empty.
        QCOMPARE(column(m, "name"), QStringList({"未知用户", "", "Num", "未知用户"}));
        // The letter is the first character of the shown name, and an empty name gives "?".
        QCOMPARE(column(m, "letter"), QStringList({"未", "?", "N", "未"}));
        // A missing phone reads as empty text.
        QCOMPARE(column(m, "phone"), QStringList({"", "138", "", ""}));
        // Any avatar value but null asks for a picture, the empty text included.
        QCOMPARE(m->value(0, "hasAvatar").toBool(), true);
        QCOMPARE(m->value(1, "avatar").toString(), QString("https://a/p.png"));
        // Row 2 has no avatar key at all, which is the only case here with no picture.
        QCOMPARE(m->value(2, "hasAvatar").toBool(), false);
    }

    void failedLoadsKeepWhatWasShown()
    {
        ChatFixture server;
        const Account me = server.registerUser("13900000001", "Me");
        const Account ann = server.registerUser("13900000002", "Ann");
        server.befriend(me, ann);
        server.call("POST", "/users/friends/request", {{"friend_id", me.id}},
                    server.registerUser("13900000003", "Bo").token);
        ServerTap tap(server);
        // Starts false so the first loads succeed and fill the screen. The tap is handed the flag
        // itself, and the test flips it later.
        bool failing = false;
        tap.failWhile("GET", kFriends, failing);
        tap.failWhile("GET", kPending, failing);

        Client c(server, me);
        Screen s(c);
        QVERIFY(s.started());
        QTRY_COMPARE(s.state.pendingCount(), 1);

        // From here on, both friends and pending loads fail.
        failing = true;
        // A successful reload would now show two names, so seeing only Ann proves the failed
        // answer changed nothing.
        server.befriend(me, server.registerUser("13900000004", "Cy"));
        // Taking the count first lets the test wait until the refresh request has actually been
        // sent.
        const int before = tap.count("GET", kFriends);
        s.state.refresh();
        QTRY_COMPARE(tap.count("GET", kFriends), before + 1);
        // Gives the failed answer time to be handled before the list and count are checked.
        QTest::qWait(100);
        QCOMPARE(column(s.state.friends(), "name"), QStringList({"Ann"}));
        QCOMPARE(s.state.pendingCount(), 1);
        // A failed reload still ends loading.
        QVERIFY(!s.state.isLoading());
    }

    void failedFirstLoadEndsLoadingWithNothing()
    {
        ChatFixture server;
        const Account me = server.registerUser("13900000001", "Me");
        server.befriend(me, server.registerUser("13900000002", "Ann"));
        ServerTap tap(server);
        // Every friends load fails, while the pending load is left alone.
        const bool failing = true;
        tap.failWhile("GET", kFriends, failing);
        Client c(server, me);
        Screen s(c);
        QVERIFY(s.started());
        // started() returned true, so loading ends even when the first load fails, and the list
        // stays empty.
        QCOMPARE(s.state.friends()->count(), 0);
    }

    // Frames change the count without asking the server; "friend_accepted" reloads the
    // friends only.
    void framesMoveTheCountAndReloadFriends()
    {
        ChatFixture server;
        const Account me = server.registerUser("13900000001", "Me");
        ServerTap tap(server);
        Client c(server, me);
        Screen s(c);
        QVERIFY(s.started());
        // Waits for the start-up pending load, so the later snapshot already includes it.
        QTRY_COMPARE(tap.count("GET", kPending), 1);
        // A snapshot of every request the tap has seen. Frames must not add any.
        const int requestsBefore = tap.seen.size();

        // Both friend_request frames raise the count by one, even without a payload.
        Q_EMIT c.ws.frameReceived({{"type", "friend_request"}});
        Q_EMIT c.ws.frameReceived({{"type", "friend_request"}, {"payload", QJsonObject()}});
        // Other frame types, and a frame with no type, leave the count alone.
        Q_EMIT c.ws.frameReceived({{"type", "new_message"}});
        Q_EMIT c.ws.frameReceived({{"type", "typing"}});
        Q_EMIT c.ws.frameReceived({});
        // A plain QCOMPARE, because the count changes during the emit itself.
        QCOMPARE(s.state.pendingCount(), 2);
        QTest::qWait(100);
        QCOMPARE(tap.seen.size(), requestsBefore);

        // Ann becomes a friend on the server first, so the reload triggered by the frame can find
        // her.
        server.befriend(me, server.registerUser("13900000002", "Ann"));
        const int friendLoads = tap.count("GET", kFriends);
        const int pendingLoads = tap.count("GET", kPending);
        Q_EMIT c.ws.frameReceived({{"type", "friend_accepted"}});
        QTRY_COMPARE(column(s.state.friends(), "name"), QStringList({"Ann"}));
        QCOMPARE(tap.count("GET", kFriends), friendLoads + 1);
        QCOMPARE(tap.count("GET", kPending), pendingLoads);
        // friend_accepted reloads friends only, so the frame-raised count of 2 survives.
        QCOMPARE(s.state.pendingCount(), 2);
    }

    // The same through the real connection: another user's request and acceptance.
    void realFramesFromTheServer()
    {
        ChatFixture server;
        const Account me = server.registerUser("13900000001", "Me");
        const Account ann = server.registerUser("13900000002", "Ann");
        Client c(server, me);
        // The socket is connected and confirmed before the screen starts, so the server's frames
        // cannot arrive before anyone listens.
        testing_support::await(c.ws.connect());
        QTRY_COMPARE(c.ws.state(), WSConnectionState::connected);
        Screen s(c);
        QVERIFY(s.started());
        QCOMPARE(s.state.pendingCount(), 0);

        const auto sent =
            server.call("POST", "/users/friends/request", {{"friend_id", me.id}}, ann.token);
        // No reload is triggered here. The count rises from the request frame the server pushes.
        QTRY_COMPARE(s.state.pendingCount(), 1);

        // My own request accepted by the other side arrives as "friend_accepted".
        const Account bo = server.registerUser("13900000003", "Bo");
        const auto mine =
            server.call("POST", "/users/friends/request", {{"friend_id", bo.id}}, me.token);
        // Bo accepts my request using the id from the POST reply, which makes the server send me
        // friend_accepted.
        server.call("PUT", "/users/friends/request/" + mine.data()["id"].toString(),
                    {{"action", "accept"}}, bo.token);
        QTRY_COMPARE(column(s.state.friends(), "name"), QStringList({"Bo"}));
        // My own request being accepted does not lower the count of requests waiting for me.
        QCOMPARE(s.state.pendingCount(), 1);
        Q_UNUSED(sent);
        c.ws.disconnect();
    }

    // No frame reaches a screen that is gone, and an answer arriving after it left is dropped.
    void nothingLandsAfterTheScreenIsGone()
    {
        ChatFixture server;
        const Account me = server.registerUser("13900000001", "Me");
        Client c(server, me);
        {
            // This state has no router and is destroyed at the closing brace while its first loads
            // are still in flight.
            ContactsScreenState state;
            state.setApiClient(&c.api);
            state.setWebSocketService(&c.ws);
            state.start();
        }
        // Passes if neither this frame nor the late answers touch the destroyed state, since the
        // test makes no checks.
        Q_EMIT c.ws.frameReceived({{"type", "friend_accepted"}});
        QTest::qWait(300); // both loads answer into the void
    }

    void olderFriendsAnswerArrivingLateIsDropped()
    {
        ChatFixture server;
        const Account me = server.registerUser("13900000001", "Me");
        server.befriend(me, server.registerUser("13900000002", "Ann"));
        ServerTap tap(server);
        Client c(server, me);
        Screen s(c);
        QVERIFY(s.started());

        // QPointer turns null if the exchange is destroyed, and QTRY_VERIFY(held) waits until the
        // tap has caught the request.
        QPointer<HttpExchange> held;
        tap.holdNext("GET", kFriends, held);
        s.state.refresh();
        QTRY_VERIFY(held);
        server.befriend(me, server.registerUser("13900000003", "Bo"));
        // A second refresh after Bo is befriended answers normally, while the first is still held.
        s.state.refresh();
        QTRY_COMPARE(column(s.state.friends(), "name"), QStringList({"Ann", "Bo"}));

        // The held, older request is answered only now, with content that would replace the list
        // if it were taken.
        held->respond(
            200, QJsonDocument(envelope({QJsonObject{{"friend_id", "u1"}, {"nickname", "Old"}}}))
                     .toJson());
        QTest::qWait(200);
        QCOMPARE(column(s.state.friends(), "name"), QStringList({"Ann", "Bo"}));
    }

    // A user id is one path segment of the chat location, whatever it holds.
    void openChatPushesTheFriendAsOneSegment_data()
    {
        QTest::addColumn<QString>("friendId");
        QTest::addColumn<QString>("location");
        // Each id must become a single percent-encoded segment. Slash, "?" and "#" are encoded,
        // ".." is kept because dots are not reserved, and non-ASCII text is sent as
        // percent-encoded UTF-8 bytes.
        QTest::newRow("plain") << "u12"
                               << "/chat/u12";
        QTest::newRow("slash") << "u/1"
                               << "/chat/u%2F1";
        QTest::newRow("query and fragment") << "a?b#c"
                                            << "/chat/a%3Fb%23c";
        QTest::newRow("dots") << ".."
                              << "/chat/..";
        QTest::newRow("non-ascii") << "好"
                                   << "/chat/%E5%A5%BD";
    }
    void openChatPushesTheFriendAsOneSegment()
    {
        QFETCH(QString, friendId);
        QFETCH(QString, location);
        ChatFixture server;
        const Account me = server.registerUser("13900000001", "Me");
        ServerTap tap(server);
        tap.answer("GET", kFriends, 200,
                   envelope({QJsonObject{{"friend_id", friendId}, {"nickname", "Ann"}}}));
        Client c(server, me);
        Screen s(c);
        QVERIFY(s.started());
        // chatLocation gives the path without navigating, so it is checked before openChat pushes
        // anything.
        QCOMPARE(s.state.chatLocation(0), location);

        // pushed carries the screen name first and the argument map second.
        QSignalSpy pushed(&c.router, &AppRouter::pushed);
        s.state.openChat(0);
        QCOMPARE(pushed.size(), 1);
        QCOMPARE(pushed[0][0].toString(), QString("ChatScreen"));
        const QVariantMap args = pushed[0][1].toMap();
        QCOMPARE(args["conversationId"].toString(), friendId);
        QCOMPARE(args["recipientId"].toString(), friendId);
        QCOMPARE(args["recipientName"].toString(), QString("Ann"));
        QCOMPARE(args["isGroup"].toBool(), false);
        // The record has no avatar, so the argument is null rather than empty text.
        QVERIFY(args["recipientAvatar"].isNull());
    }

    void openChatCarriesTheAvatarAndDoesNotReloadOnReturn()
    {
        ChatFixture server;
        const Account me = server.registerUser("13900000001", "Me");
        ServerTap tap(server);
        tap.answer("GET", kFriends, 200,
                   envelope({QJsonObject{{"id", "u5"}, {"avatar", "https://x/a.png"}}}));
        Client c(server, me);
        Screen s(c);
        QVERIFY(s.started());
        QSignalSpy pushed(&c.router, &AppRouter::pushed);
        s.state.openChat(0);
        // Row 7 does not exist, which is why only one push is expected.
        s.state.openChat(7); // no such row: nothing happens
        QCOMPARE(pushed.size(), 1);
        const QVariantMap args = pushed[0][1].toMap();
        QCOMPARE(args["recipientAvatar"].toString(), QString("https://x/a.png"));
        QCOMPARE(args["recipientId"].toString(), QString("u5"));
        // The fallback name shown in the list is also what the chat screen receives.
        QCOMPARE(args["recipientName"].toString(), QString("未知用户"));

        // Counts loads of both statuses before going back.
        const int loads = tap.count("GET", "/api/v1/users/friends");
        c.router.pop();
        QTest::qWait(200);
        QCOMPARE(tap.count("GET", "/api/v1/users/friends"), loads);
    }

    // Back from the requests screen reloads friends and count; back from search reloads nothing.
    void returnFromRequestsReloadsButReturnFromSearchDoesNot()
    {
        ChatFixture server;
        const Account me = server.registerUser("13900000001", "Me");
        const Account ann = server.registerUser("13900000002", "Ann");
        const auto sent =
            server.call("POST", "/users/friends/request", {{"friend_id", me.id}}, ann.token);
        ServerTap tap(server);
        Client c(server, me);
        Screen s(c);
        QVERIFY(s.started());
        // QTRY because the pending count arrives separately from the end of loading.
        QTRY_COMPARE(s.state.pendingCount(), 1);

        s.state.openSearch();
        QCOMPARE(c.router.location(), QString("/search-user"));
        // Search has been pushed, so this count is the baseline for the return from it.
        const int loads = tap.count("GET", "/api/v1/users/friends");
        c.router.pop();
        QTest::qWait(200);
        QCOMPARE(tap.count("GET", "/api/v1/users/friends"), loads);

        s.state.openFriendRequests();
        QCOMPARE(c.router.location(), QString("/friend-requests"));
        server.call("PUT", "/users/friends/request/" + sent.data()["id"].toString(),
                    {{"action", "accept"}}, me.token);
        c.router.pop();
        QTRY_COMPARE(column(s.state.friends(), "name"), QStringList({"Ann"}));
        // Both the friends list and the count must reload for these to pass.
        QTRY_COMPARE(s.state.pendingCount(), 0);
    }
};

// No GUI application is needed, because the tests drive states, models and the network only.
QTEST_GUILESS_MAIN(ContactsScreenTest)
#include "tst_contacts_screen.moc"
