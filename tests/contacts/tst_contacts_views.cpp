// The contacts views as loaded by the application: they wire themselves from the composition
// root, and what they draw follows their state.

#include "app_scope.h"
#include "contacts_fixture.h"
#include "features/contacts/contacts_screen_state.h"
#include "features/contacts/search_user_screen_state.h"

#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QScopeGuard>

using namespace corvella;
using namespace contacts_testing;
using chat_testing::ChatFixture;

namespace {
// Only the pending target is needed here, because the request-tile test replaces the pending
// answer.
const QByteArray kPending = "/api/v1/users/friends?status=pending";

// A signed-in composition root over an in-memory store, installed for the views.
struct Views {
    // The raw pointer is handed to storage's unique_ptr on the next line, so storage owns and
    // deletes it. Declaring it first makes it exist before storage is built.
    MemoryBackend *backend = new MemoryBackend;
    SecureStorage storage{std::unique_ptr<SecureStoreBackend>(backend)};
    // Built in the constructor only after the token and user id are saved, so the scope starts
    // signed in.
    std::unique_ptr<AppScope> scope;
    QQmlApplicationEngine engine;
    // Declared after the engine, so on destruction it goes before the engine. The destructor also
    // resets it explicitly first.
    std::unique_ptr<QObject> root;

    // The instance is set before any view is loaded, so the views can wire themselves from this
    // scope.
    Views(ChatFixture &server, const Account &account)
    {
        testing_support::await(storage.saveToken(account.token));
        testing_support::await(storage.saveUserId(account.id));
        Settings settings;
        settings.serverHost = server.host();
        scope = std::make_unique<AppScope>(settings, Client::timings(), &storage);
        AppScope::setInstance(scope.get());
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    }
    // The window and its views go first, so they are gone before the global instance is cleared.
    ~Views()
    {
        root.reset();
        AppScope::setInstance(nullptr);
    }
    // Wraps the named screen in a window and aliases it as "screen", so the screen object can be
    // read back. Returns null and logs the error text if the component fails to create. It waits
    // until the window is exposed so that clicks land.
    QObject *load(const QByteArray &screen)
    {
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport QtQuick.Controls\nimport Corvella\n"
                          "ApplicationWindow { width: 800; height: 600; visible: true\n"
                          "  property alias screen: s\n  " +
                              screen + " { id: s; anchors.fill: parent } }",
                          QUrl(QStringLiteral("qrc:/tests/ContactsWindow.qml")));
        root.reset(component.create());
        if (!root) {
            qWarning("%s", qPrintable(component.errorString()));
            return nullptr;
        }
        QTest::qWaitForWindowExposed(window());
        return root->property("screen").value<QObject *>();
    }
    // Null when load has not created a root.
    QQuickWindow *window() { return qobject_cast<QQuickWindow *>(root.get()); }
    // Looks up a descendant item by objectName and returns null when there is none.
    QQuickItem *find(const char *name) { return root->findChild<QQuickItem *>(name); }
    // Clicks the centre of a named item. QVERIFY2 fails the test but returns only from this
    // helper, so the caller keeps running.
    void click(const char *name)
    {
        QQuickItem *item = find(name);
        QVERIFY2(item, name);
        // The centre is mapped to scene coordinates because mouseClick takes window positions.
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window(), Qt::LeftButton, {}, centre.toPoint());
    }
};

// Builds n pending records with ids r0, r1 and so on, so the count shown equals n.
QJsonArray pendingList(int n)
{
    QJsonArray list;
    for (int i = 0; i < n; ++i) {
        list.append(QJsonObject{{"id", QString("r%1").arg(i)}, {"nickname", "N"}});
    }
    return list;
}
} // namespace

class ContactsViewsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The style is set once, before any view is loaded.
    void initTestCase() { QQuickStyle::setStyle(QStringLiteral("Material")); }

    // The count is never capped; none waiting shows no badge and the dim line.
    void requestTileShowsTheCount_data()
    {
        QTest::addColumn<int>("pending");
        QTest::addColumn<bool>("badge");
        QTest::addColumn<QString>("line");
        QTest::newRow("none") << 0 << false << "查看好友请求";
        QTest::newRow("three") << 3 << true << "有3条好友请求";
        // 150 shows in full, because the count is not capped.
        QTest::newRow("one hundred fifty") << 150 << true << "有150条好友请求";
    }
    void requestTileShowsTheCount()
    {
        QFETCH(int, pending);
        QFETCH(bool, badge);
        QFETCH(QString, line);
        ChatFixture server;
        const Account me = server.registerUser("13900000001", "Me");
        ServerTap tap(server);
        // The pending answer is replaced with exactly `pending` records.
        tap.answer("GET", kPending, 200, envelope(pendingList(pending)));
        Views v(server, me);
        QObject *screen = v.load("ContactsScreen");
        QVERIFY(screen);
        auto *state = screen->property("screenState").value<ContactsScreenState *>();
        QVERIFY(state);
        // The screen's clients are the same objects as the installed scope's, which shows the
        // views wired themselves from it.
        QCOMPARE(state->apiClient(), v.scope->apiClient());
        QCOMPARE(state->webSocketService(), v.scope->webSocketService());
        QTRY_VERIFY(!state->isLoading());
        QTRY_COMPARE(state->pendingCount(), pending);
        // Read only after the count settles, so the badge reflects the final state.
        QCOMPARE(v.find("pendingBadge")->isVisible(), badge);
        if (badge) {
            QCOMPARE(v.find("pendingBadgeText")->property("text").toString(),
                     QString::number(pending));
        }
        QCOMPARE(v.find("pendingLine")->property("text").toString(), line);
    }

    // No friends: the request tile stays, the empty state offers "添加好友", which opens search.
    void emptyFriendsOfferAddingOne()
    {
        ChatFixture server;
        const Account me = server.registerUser("13900000001", "Me");
        Views v(server, me);
        QObject *screen = v.load("ContactsScreen");
        auto *state = screen->property("screenState").value<ContactsScreenState *>();
        QTRY_VERIFY(!state->isLoading());
        QVERIFY(v.find("friendRequestTile")->isVisible());
        QVERIFY(v.find("emptyState")->isVisible());
        QVERIFY(!v.find("friendList")->isVisible());
        // The button in the empty state pushes search on the scope's router.
        v.click("addFriendButton");
        QCOMPARE(v.scope->router()->location(), QString("/search-user"));
    }

    void friendsListedWhenThereAreSome()
    {
        ChatFixture server;
        const Account me = server.registerUser("13900000001", "Me");
        server.befriend(me, server.registerUser("13900000002", "Ann"));
        Views v(server, me);
        QObject *screen = v.load("ContactsScreen");
        auto *state = screen->property("screenState").value<ContactsScreenState *>();
        // QTRY on both checks, because the list fills and turns visible only after the friends
        // load answers.
        QTRY_COMPARE(state->friends()->count(), 1);
        QTRY_VERIFY(v.find("friendList")->isVisible());
        QVERIFY(!v.find("emptyState")->isVisible());
    }

    // Enter in the field searches; blank input sends nothing.
    void searchRunsFromTheFieldAndTheButton()
    {
        ChatFixture server;
        const Account me = server.registerUser("13900000001", "Me");
        server.registerUser("13900000002", "Ann");
        ServerTap tap(server);
        Views v(server, me);
        QObject *screen = v.load("SearchUserScreen");
        auto *state = screen->property("screenState").value<SearchUserScreenState *>();
        QVERIFY(state);

        // Clicking focuses the field so the key presses go into it.
        v.click("queryField");
        // A lone space submitted by Return and by the button must send no search.
        QTest::keyClick(v.window(), Qt::Key_Space);
        QTest::keyClick(v.window(), Qt::Key_Return);
        v.click("searchButton");
        QTest::qWait(100);
        QCOMPARE(tap.count("GET", "/api/v1/users/search"), 0);

        // The letters are appended after the space, so the field holds " Ann", and the target
        // below shows it was trimmed.
        for (const char c : {'A', 'n', 'n'}) {
            QTest::keyClick(v.window(), c);
        }
        QTest::keyClick(v.window(), Qt::Key_Return);
        QTRY_COMPARE(tap.count("GET", "/api/v1/users/search"), 1);
        QTRY_COMPARE(state->results()->count(), 1);
        QCOMPARE(tap.matching("GET", "/api/v1/users/search")[0].target,
                 QByteArray("/api/v1/users/search?q=Ann"));
        QTRY_VERIFY(v.find("resultList")->isVisible());

        // The button resends with the same text, so the count reaches 2.
        v.click("searchButton");
        QTRY_COMPARE(tap.count("GET", "/api/v1/users/search"), 2);
    }
};

// QTEST_MAIN, because these tests show windows.
QTEST_MAIN(ContactsViewsTest)
#include "tst_contacts_views.moc"
