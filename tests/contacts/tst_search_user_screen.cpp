// User search against a real chat server: when a search runs and what it sends, the results
// and "未找到用户", failures, late answers, and the friend request with its fixed greeting.

#include "contacts_fixture.h"
#include "features/contacts/search_user_screen_state.h"

#include <QSignalSpy>

using namespace corvella;
using namespace contacts_testing;
using chat_testing::ChatFixture;

namespace {
// The path without a query. Tests append "?q=..." when they need the exact target.
const QByteArray kSearch = "/api/v1/users/search";
const QByteArray kRequest = "/api/v1/users/friends/request";

// Owns a SearchUserScreenState wired to the client's api, router and messages. The tester guards
// the results model.
struct Screen {
    SearchUserScreenState state;
    QAbstractItemModelTester tester{state.results(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest};
    explicit Screen(Client &c)
    {
        state.setApiClient(&c.api);
        state.setRouter(&c.router);
        state.setMessages(&c.messages);
    }
    // Sets the text and awaits _search, so results have settled on return. The tests call plain
    // search() when they need to watch timing.
    void search(const QString &text)
    {
        state.setQueryInput(text);
        testing_support::await(state._search());
    }
};

// Both "Ann Lee" and "Anna" match "ann", and the space in "Ann Lee" is used by the encoding rows.
struct World {
    ChatFixture server;
    Account me = server.registerUser("13900000001", "Me");
    Account ann = server.registerUser("13900000002", "Ann Lee");
    Account anna = server.registerUser("13900000003", "Anna");
};
} // namespace

class SearchUserScreenTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void blankQueryDoesNothing_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("empty") << "";
        QTest::newRow("spaces") << "   ";
        QTest::newRow("tabs and newline") << "\t\n ";
    }
    void blankQueryDoesNothing()
    {
        QFETCH(QString, typed);
        World w;
        ServerTap tap(w.server);
        Client c(w.server, w.me);
        Screen s(c);
        // A blank query must not even emit a state change.
        QSignalSpy changes(&s.state, &SearchUserScreenState::searchStateChanged);
        s.state.setQueryInput(typed);
        s.state.search();
        QTest::qWait(100);
        QCOMPARE(changes.size(), 0);
        QVERIFY(!s.state.isSearching());
        QCOMPARE(tap.count("GET", kSearch), 0);
    }

    // The trimmed text goes out as one query value; spaces and "&" are encoded.
    void searchSendsTheTrimmedQuery_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("target");
        // Surrounding spaces are trimmed, an inner space is sent as %20, and "&" and "=" are
        // encoded so that "a&q=b" stays a single q value.
        QTest::newRow("surrounding spaces") << "  Ann  " << QByteArray("?q=Ann");
        QTest::newRow("inner space") << " Ann Lee" << QByteArray("?q=Ann%20Lee");
        QTest::newRow("ampersand") << "a&q=b" << QByteArray("?q=a%26q%3Db");
    }
    void searchSendsTheTrimmedQuery()
    {
        QFETCH(QString, typed);
        QFETCH(QByteArray, target);
        World w;
        ServerTap tap(w.server);
        Client c(w.server, w.me);
        Screen s(c);
        s.search(typed);
        const auto sent = tap.matching("GET", kSearch);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].target, kSearch + target);
        QCOMPARE(s.state.queryInput(), typed); // the field keeps what was typed
    }

    void resultsThenNotFound()
    {
        World w;
        Client c(w.server, w.me);
        Screen s(c);
        // Before any search nothing is shown, not even the not-found line.
        QVERIFY(!s.state.showsNotFound()); // before any search the area is blank

        s.state.setQueryInput("ann");
        s.state.search();
        // isSearching is set during the call itself, but hasSearched only once the answer arrives.
        QVERIFY(s.state.isSearching());
        QVERIFY(!s.state.hasSearched());
        QTRY_VERIFY(!s.state.isSearching());
        QVERIFY(s.state.hasSearched());
        QCOMPARE(column(s.state.results(), "name"), QStringList({"Ann Lee", "Anna"}));
        QCOMPARE(column(s.state.results(), "letter"), QStringList({"A", "A"}));
        // userId carries each server id in server order.
        QCOMPARE(column(s.state.results(), "userId"), QStringList({w.ann.id, w.anna.id}));
        QVERIFY(!s.state.showsNotFound());

        s.search("nobody");
        QCOMPARE(s.state.results()->count(), 0);
        QVERIFY(s.state.showsNotFound());
    }

    void failedSearchKeepsTheEarlierResults()
    {
        World w;
        ServerTap tap(w.server);
        bool failing = false;
        // Only the "zzz" target fails, so other searches still reach the server.
        tap.failWhile("GET", kSearch + "?q=zzz", failing);
        Client c(w.server, w.me);
        Screen s(c);

        failing = true;
        s.search("zzz");
        QVERIFY(s.state.hasSearched());
        // A failure with nothing earlier to show counts as searched and shows not found.
        QVERIFY(s.state.showsNotFound()); // nothing earlier to keep

        s.search("Anna");
        QCOMPARE(column(s.state.results(), "name"), QStringList({"Anna"}));
        // A failure after results keeps them and hides the not-found line.
        s.search("zzz");
        QVERIFY(!s.state.isSearching());
        QVERIFY(s.state.hasSearched());
        QCOMPARE(column(s.state.results(), "name"), QStringList({"Anna"}));
        QVERIFY(!s.state.showsNotFound());
    }

    // The user searched again before the first answer came: the late first answer is not
    // what was asked for any more and is dropped.
    void lateAnswerToAnOlderQueryIsDropped()
    {
        World w;
        ServerTap tap(w.server);
        QPointer<HttpExchange> held;
        // The first "Ann" request is caught and left unanswered until later.
        tap.holdNext("GET", kSearch + "?q=Ann", held);
        Client c(w.server, w.me);
        Screen s(c);

        s.state.setQueryInput("Ann");
        s.state.search();
        QTRY_VERIFY(held);
        // The awaited newer search finishes and clears isSearching while the older one is still
        // held.
        s.search("Anna");
        QCOMPARE(column(s.state.results(), "name"), QStringList({"Anna"}));
        QVERIFY(!s.state.isSearching());

        // The stale reply carries a name that would show if it were accepted.
        held->respond(
            200,
            QJsonDocument(envelope({QJsonObject{{"id", "u1"}, {"nickname", "Stale"}}})).toJson());
        QTest::qWait(200);
        QCOMPARE(column(s.state.results(), "name"), QStringList({"Anna"}));
        QVERIFY(!s.state.isSearching());
    }

    void resultFallbacks()
    {
        World w;
        ServerTap tap(w.server);
        tap.answer("GET", kSearch + "?q=x", 200,
                   envelope({QJsonObject{{"id", "u5"}},
                             QJsonObject{{"nickname", "NoId"}, {"phone", "139"}}}));
        Client c(w.server, w.me);
        Screen s(c);
        s.search("x");
        // This screen uses the same fallback name as the requests screen, and its letter comes
        // from that name.
        QCOMPARE(column(s.state.results(), "name"), QStringList({"未知", "NoId"}));
        QCOMPARE(column(s.state.results(), "letter"), QStringList({"未", "N"}));
        QCOMPARE(column(s.state.results(), "phone"), QStringList({"", "139"}));

        // Without an id the request still goes out, with an empty friend id; the server refuses.
        testing_support::await(s.state._addFriend(1));
        const auto sent = tap.matching("POST", kRequest);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].json().value("friend_id"), QJsonValue(""));
        QCOMPARE(c.shown, QStringList({"error: 发送失败"}));
    }

    // "添加" sends the fixed greeting; pressing it again sends again and says so again.
    void addSendsTheRequestWithTheFixedGreeting()
    {
        World w;
        ServerTap tap(w.server);
        Client c(w.server, w.me);
        Screen s(c);
        s.search("Anna");
        testing_support::await(s.state._addFriend(0));
        // The second press also sends, with no guard against repeats.
        testing_support::await(s.state._addFriend(0));

        const auto sent = tap.matching("POST", kRequest);
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent[0].json(),
                 QJsonObject({{"friend_id", w.anna.id}, {"request_msg", "你好，我想加你为好友"}}));
        QCOMPARE(c.shown, QStringList({"ok: 好友请求已发送！", "ok: 好友请求已发送！"}));
        // The messages serial reaches 2, one for each shown message.
        QCOMPARE(c.messages.serial(), 2);

        const QJsonArray pending =
            w.server.call("GET", "/users/friends?status=pending", {}, w.anna.token)
                .data()
                .toArray();
        // Although two requests were sent, the server keeps a single pending request from me.
        QCOMPARE(pending.size(), 1);
        QCOMPARE(pending[0]["nickname"].toString(), QString("Me"));
        QCOMPARE(pending[0]["request_msg"].toString(), QString("你好，我想加你为好友"));
    }

    // The server refuses a request to someone already a friend: the red message.
    void refusedRequestSaysSendFailed()
    {
        World w;
        w.server.befriend(w.me, w.anna);
        Client c(w.server, w.me);
        Screen s(c);
        s.search("Anna");
        // Anna is already a friend but still listed, so the request can be sent and refused.
        QCOMPARE(s.state.results()->count(), 1); // friends are not hidden from the results
        testing_support::await(s.state._addFriend(0));
        QCOMPARE(c.shown, QStringList({"error: 发送失败"}));
    }

    // The outcome of a request is still shown when the screen closed while it ran.
    void outcomeShownAfterTheScreenIsGone()
    {
        World w;
        Client c(w.server, w.me);
        auto s = std::make_unique<Screen>(c);
        s->search("Anna");
        // Not awaited. The screen is destroyed while the request runs, and the message still
        // reaches the client's messages.
        s->state.addFriend(0);
        s.reset();
        QTRY_COMPARE(c.shown, QStringList({"ok: 好友请求已发送！"}));
    }

    void backClosesTheScreen()
    {
        ChatFixture server;
        const Account me = server.registerUser("13900000001", "Me");
        Client c(server, me);
        // The search screen is pushed first, so back pops to depth 1.
        c.router.push("/search-user");
        Screen s(c);
        s.state.back();
        QCOMPARE(c.router.depth(), 1);
    }
};

// No GUI application is needed, because the tests drive the state and network only.
QTEST_GUILESS_MAIN(SearchUserScreenTest)
#include "tst_search_user_screen.moc"
