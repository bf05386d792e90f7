/*
 * Tests the router in two parts. The first is the static match function, which maps a location and
 * optional arguments to a screen name and an argument map. The second is a router object that
 * keeps a stack of screens. The stack tests check that go replaces everything and emits replaced.
 * They check that push and pop grow and shrink the stack while one screen stays at the bottom.
 * They also check that pushAndWait completes only when its own screen leaves the stack, by pop or
 * by go.
 */
#include "router.h"

#include "support/await.h"

#include <QSignalSpy>
#include <QTest>

using namespace corvella;

class TestRouter : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row pairs a location with the screen match must choose. A location that fits no route
    // exactly, such as one with a trailing slash or an extra segment, falls through to
    // ErrorScreen.
    void matching_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("screen");
        QTest::newRow("login") << "/login" << "LoginScreen";
        QTest::newRow("register") << "/register" << "RegisterScreen";
        QTest::newRow("chats") << "/chats" << "HomeScreen";
        QTest::newRow("search") << "/search-user" << "SearchUserScreen";
        QTest::newRow("requests") << "/friend-requests" << "FriendRequestsScreen";
        QTest::newRow("chat") << "/chat/c1" << "ChatScreen";
        QTest::newRow("query is not part of the path") << "/chats?tab=1" << "HomeScreen";
        QTest::newRow("chat without id") << "/chat/" << "ErrorScreen";
        QTest::newRow("chat with two segments") << "/chat/a/b" << "ErrorScreen";
        QTest::newRow("unknown") << "/settings" << "ErrorScreen";
        QTest::newRow("root") << "/" << "ErrorScreen";
        QTest::newRow("trailing slash") << "/login/" << "ErrorScreen";
    }
    void matching()
    {
        QFETCH(QString, location);
        QFETCH(QString, screen);
        QCOMPARE(AppRouter::match(location).screen, screen);
    }

    void errorPageNamesTheLocation()
    {
        const auto m = AppRouter::match("/nowhere");
        QCOMPARE(m.screen, QString("ErrorScreen"));
        QVERIFY(m.arguments.value("error").toString().contains("/nowhere"));
    }

    void chatArgumentsTakeTheirDefaults()
    {
        const auto m = AppRouter::match("/chat/42");
        QCOMPARE(m.arguments.value("conversationId").toString(), QString("42"));
        // With no arguments passed, recipientName gets a fixed default, recipientId an empty
        // string and isGroup false. The other optional fields stay null.
        QCOMPARE(m.arguments.value("recipientName").toString(), QString("聊天"));
        QCOMPARE(m.arguments.value("recipientId").toString(), QString());
        QCOMPARE(m.arguments.value("isGroup").toBool(), false);
        QVERIFY(m.arguments.value("recipientAvatar").isNull());
        QVERIFY(m.arguments.value("groupId").isNull());
        QVERIFY(m.arguments.value("announcement").isNull());
    }

    void chatArgumentsAreCarried()
    {
        // The id segment is percent-decoded, so u%2F7 yields the id u/7. The numeric recipientId 7
        // comes back as the string "7".
        const auto m = AppRouter::match("/chat/u%2F7",
                                        {{"recipientName", "Alice"},
                                         {"recipientAvatar", "https://x/a.png"},
                                         {"recipientId", 7},
                                         {"isGroup", true}});
        QCOMPARE(m.arguments.value("conversationId").toString(), QString("u/7"));
        QCOMPARE(m.arguments.value("recipientName").toString(), QString("Alice"));
        QCOMPARE(m.arguments.value("recipientAvatar").toString(), QString("https://x/a.png"));
        QCOMPARE(m.arguments.value("recipientId").toString(), QString("7"));
        QCOMPARE(m.arguments.value("isGroup").toBool(), true);
        // Only a real boolean marks a group.
        QCOMPARE(AppRouter::match("/chat/1", {{"isGroup", "true"}}).arguments.value("isGroup").toBool(),
                 false);
    }

    void startsAtLoginAndGoReplacesTheStack()
    {
        AppRouter router;
        QCOMPARE(router.location(), QString("/login"));
        QSignalSpy replaced(&router, &AppRouter::replaced);
        router.go("/chats");
        router.push("/chat/1");
        router.push("/search-user");
        QCOMPARE(router.depth(), 3);
        // Only the two go calls count on replaced. The two pushes in between do not add to it.
        router.go("/login");
        QCOMPARE(router.depth(), 1);
        QCOMPARE(router.location(), QString("/login"));
        QCOMPARE(replaced.count(), 2);
        QCOMPARE(replaced.last().at(0).toString(), QString("LoginScreen"));
        router.pop(); // the last screen stays
        QCOMPARE(router.depth(), 1);
    }

    void goingWhereWeAreKeepsTheScreen()
    {
        AppRouter router;
        QSignalSpy replaced(&router, &AppRouter::replaced);
        // The router already starts at /login, so going there again emits nothing on replaced.
        router.go("/login");
        QCOMPARE(replaced.count(), 0);
    }

    void pushCompletesWhenTheScreenCloses()
    {
        AppRouter router;
        router.go("/chats");
        bool done = false;
        // The closure must outlive the coroutine that reads its captures.
        auto body = [&]() -> QCoro::Task<> {
            co_await router.pushAndWait("/chat/9", {});
            done = true;
        };
        auto waiting = body();
        QCOMPARE(router.location(), QString("/chat/9"));
        // The search screen above the chat closes first and must not complete the chat's wait.
        // Only the second pop, which removes /chat/9, ends it.
        router.push("/search-user");
        router.pop(); // closes the search screen, not the chat
        QVERIFY(!done);
        router.pop();
        QTRY_VERIFY(done);
    }

    void aScreenWithoutRouteStacksAboveTheChat()
    {
        AppRouter router;
        router.go("/chats");
        bool chatClosed = false;
        const QVariantMap group{{"isGroup", true}}; // no braced temporaries inside co_await
        auto body = [&]() -> QCoro::Task<> {
            co_await router.pushAndWait("/chat/c7", group);
            chatClosed = true;
        };
        auto waiting = body();
        QSignalSpy pushed(&router, &AppRouter::pushed);
        // pushScreen stacks a screen that has no route. location keeps the chat's path, while
        // currentMatch reports the pushed screen and pushed carries its name and arguments.
        router.pushScreen("GroupSettingsScreen", {{"groupId", "c7"}, {"groupName", "Team"}});
        QCOMPARE(pushed.count(), 1);
        QCOMPARE(pushed.last().at(0).toString(), QString("GroupSettingsScreen"));
        QCOMPARE(pushed.last().at(1).toMap().value("groupId").toString(), QString("c7"));
        QCOMPARE(router.location(), QString("/chat/c7"));
        QCOMPARE(router.currentMatch().value("screen").toString(), QString("GroupSettingsScreen"));
        // Leaving the group closes the settings and the chat beneath: back on the list, which
        // is the one waiting for the chat to close.
        router.pop();
        QVERIFY(!chatClosed);
        QCOMPARE(router.currentMatch().value("screen").toString(), QString("ChatScreen"));
        router.pop();
        QTRY_VERIFY(chatClosed);
        QCOMPARE(router.location(), QString("/chats"));
    }

    void goCompletesPendingPushes()
    {
        AppRouter router;
        router.go("/chats");
        bool done = false;
        auto body = [&]() -> QCoro::Task<> {
            co_await router.pushAndWait("/friend-requests", {});
            done = true;
        };
        auto waiting = body();
        // go clears the stack, and that must also finish the pending pushAndWait. Otherwise the
        // awaiting coroutine would never resume.
        router.go("/login"); // a logout while a screen is pushed
        QTRY_VERIFY(done);
        QCOMPARE(router.depth(), 1);
    }
};

QTEST_GUILESS_MAIN(TestRouter)
#include "tst_router.moc"
