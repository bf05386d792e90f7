// The real conversation list view over the real chat server: what it shows, and that taps on
// a tile, the new-chat menu and the create-group dialog reach the state and the server.

#include "app_scope.h"
#include "chat_server/chat_fixture.h"
#include "features/chat/presentation/screens/conversation_list_screen_state.h"
#include "core/storage/memory_backend.h"
#include "support/await.h"

#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QTest>

#include <functional>
#include <memory>

using namespace corvella;
using chat_testing::Account;
using chat_testing::ChatFixture;

namespace {
// The QML window used by every test: a Material ApplicationWindow that fills itself with the real
// ConversationListScreen from the Corvella module. Its "screen" alias lets C++ reach the screen's
// properties.
const QByteArray kWindow = R"(
import QtQuick
import QtQuick.Controls
import Corvella

ApplicationWindow {
    width: 900
    height: 700
    visible: true
    property alias screen: list
    ConversationListScreen { id: list; anchors.fill: parent }
}
)";

// Clicks the item's centre, mapped into scene coordinates. A null item fails the test through
// QVERIFY and returns from this helper only, so the calling test keeps running.
void click(QQuickWindow *window, QQuickItem *item)
{
    QVERIFY(item);
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
}

// Walks the item tree (delegates and popup contents have no object parent to search by);
// popups draw in the window's overlay, which is an item of the window too.
QQuickItem *findItem(QQuickItem *root, const std::function<bool(QQuickItem *)> &match)
{
    if (!root) {
        return nullptr;
    }
    if (match(root)) {
        return root;
    }
    for (QQuickItem *child : root->childItems()) {
        if (QQuickItem *found = findItem(child, match)) {
            return found;
        }
    }
    return nullptr;
}

QQuickItem *findIn(QQuickWindow *window, const QString &name)
{
    return findItem(window->contentItem(),
                    [&](QQuickItem *item) { return item->objectName() == name; });
}

// Only visible items count. Hidden delegates or closed popups whose text still matches are
// skipped.
QQuickItem *visibleText(QQuickItem *root, const QString &text)
{
    return findItem(root, [&](QQuickItem *item) {
        return item->isVisible() && item->property("text").toString() == text;
    });
}

// One user's application window showing the conversation list.
struct View {
    // The storage is declared before the scope, which is given a pointer to it. The storage is
    // therefore built first and destroyed last.
    SecureStorage storage{std::make_unique<MemoryBackend>()};
    std::unique_ptr<AppScope> scope;
    QQmlApplicationEngine engine;
    std::unique_ptr<QObject> root;
    QQuickWindow *window = nullptr;
    ConversationListScreenState *state = nullptr;

    View(const QString &host, const Account &account)
    {
        Settings settings;
        settings.serverHost = host;
        scope = std::make_unique<AppScope>(settings, Timings{}, &storage);
        // The scope is installed as the global instance before the QML is created, so the screen
        // picks up this scope's router and services. The token and user id are saved first so the
        // screen's first load runs as this account.
        AppScope::setInstance(scope.get());
        static_cast<void>(testing_support::await(storage.saveToken(account.token)));
        static_cast<void>(testing_support::await(storage.saveUserId(account.id)));
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine);
        component.setData(kWindow, QUrl(QStringLiteral("qrc:/tests/ConversationsWindow.qml")));
        root.reset(component.create());
        // If creation fails, the errors are printed and window and state stay null. Each test
        // guards against this with QVERIFY(v.window && v.state).
        if (!root) {
            qWarning("%s", qPrintable(component.errorString()));
            return;
        }
        window = qobject_cast<QQuickWindow *>(root.get());
        auto *screen = root->property("screen").value<QObject *>();
        // screenState is the state object the QML screen itself owns, read through the window's
        // screen alias.
        state = screen->property("screenState").value<ConversationListScreenState *>();
    }
    ~View()
    {
        // The QML objects are destroyed before the global instance is cleared, so nothing in the
        // view can outlive the scope it uses.
        root.reset();
        AppScope::setInstance(nullptr);
    }
};
} // namespace

class ConversationListViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QQuickStyle::setStyle(QStringLiteral("Material")); }
    void init();
    void cleanup() { m_fixture.reset(); }

    void showsListAndOpensChat();
    void emptyStateForNewUser();
    void menuOpensDialogThatCreatesGroup();
    void pullAndF5Refresh();

private:
    std::unique_ptr<ChatFixture> m_fixture;
    Account m_alice, m_bob;
    QString m_chat;
};

void ConversationListViewTest::init()
{
    m_fixture = std::make_unique<ChatFixture>();
    m_alice = m_fixture->registerUser(QStringLiteral("13900000001"), QStringLiteral("alice"));
    m_bob = m_fixture->registerUser(QStringLiteral("13900000002"), QStringLiteral("bob"));
    m_fixture->befriend(m_alice, m_bob);
    m_chat = m_fixture->directConversation(m_alice, m_bob);
    // One hundred messages, 10 ms apart, give Alice an unread count of 100. The latest preview is
    // "ping 99".
    for (int i = 0; i < 100; ++i) {
        m_fixture->nowMs += 10;
        m_fixture->sendMessage(m_bob, m_chat, QStringLiteral("ping %1").arg(i));
    }
}

void ConversationListViewTest::showsListAndOpensChat()
{
    View v(m_fixture->host(), m_alice);
    QVERIFY(v.window && v.state);
    QVERIFY(QTest::qWaitForWindowExposed(v.window));
    QTRY_VERIFY(!v.state->isLoading());

    QQuickItem *list = findIn(v.window, QStringLiteral("conversationList"));
    QVERIFY(list && list->isVisible());
    QVERIFY(!findIn(v.window, QStringLiteral("emptyState"))->isVisible());
    QVERIFY(!findIn(v.window, QStringLiteral("firstLoadIndicator"))->isVisible());
    QTRY_VERIFY(visibleText(list, QStringLiteral("bob")));
    QVERIFY(visibleText(list, QStringLiteral("ping 99")));
    // A count of 100 is displayed as "99+" on the tile.
    QVERIFY(visibleText(list, QStringLiteral("99+")));

    AppRouter *router = v.scope->router();
    click(v.window, visibleText(list, QStringLiteral("bob")));
    QCOMPARE(router->location(), QStringLiteral("/chat/") + m_chat);

    m_fixture->call("PUT", QStringLiteral("/chats/conversations/") + m_chat +
                               QStringLiteral("/read"), {}, m_alice.token);
    // The chat was marked read while it was open. Popping it makes the list reload, and the "99+"
    // badge disappears.
    router->pop();
    QTRY_VERIFY(!visibleText(list, QStringLiteral("99+")));
}

void ConversationListViewTest::emptyStateForNewUser()
{
    const Account carol =
        m_fixture->registerUser(QStringLiteral("13900000003"), QStringLiteral("carol"));
    View v(m_fixture->host(), carol);
    QVERIFY(v.window && v.state);
    QVERIFY(QTest::qWaitForWindowExposed(v.window));
    QTRY_VERIFY(!v.state->isLoading());
    QQuickItem *empty = findIn(v.window, QStringLiteral("emptyState"));
    QVERIFY(empty->isVisible());
    QVERIFY(visibleText(empty, QStringLiteral("暂无消息")));
    QVERIFY(visibleText(empty, QStringLiteral("去联系人页面添加好友开始聊天吧")));
    QVERIFY(!findIn(v.window, QStringLiteral("conversationList"))->isVisible());
}

void ConversationListViewTest::menuOpensDialogThatCreatesGroup()
{
    View v(m_fixture->host(), m_alice);
    QVERIFY(v.window && v.state);
    QVERIFY(QTest::qWaitForWindowExposed(v.window));
    QTRY_VERIFY(!v.state->isLoading());
    auto *screen = v.root->property("screen").value<QObject *>();
    auto *sheet = screen->property("newChatMenu").value<QObject *>();
    auto *dialog = screen->property("createGroupDialog").value<QObject *>();

    // The flow runs: the new-chat button opens the menu sheet, and the group entry then closes the
    // sheet and opens the create-group dialog.
    click(v.window, findIn(v.window, QStringLiteral("newChatButton")));
    QTRY_VERIFY(sheet->property("opened").toBool());
    QVERIFY(findIn(v.window, QStringLiteral("singleChatEntry")));
    click(v.window, findIn(v.window, QStringLiteral("groupChatEntry")));
    QTRY_VERIFY(!sheet->property("visible").toBool());
    QTRY_VERIFY(dialog->property("opened").toBool());
    CreateGroupForm *form = v.state->createGroup();
    QVERIFY(form->isOpen());

    // The checkbox appears once the friends have loaded. Alice's only friend is Bob, so
    // friendCheck0 is Bob.
    QTRY_VERIFY(findIn(v.window, QStringLiteral("friendCheck0")));
    QVERIFY(!findIn(v.window, QStringLiteral("noFriendsLabel"))->isVisible());
    click(v.window, findIn(v.window, QStringLiteral("friendCheck0")));
    QCOMPARE(form->selectedMemberIds(), QStringList{m_bob.id});
    QTRY_VERIFY(findIn(v.window, QStringLiteral("friendCheck0"))->property("checked").toBool());

    // "创建" with a blank name keeps the dialog open and sends nothing.
    click(v.window, findIn(v.window, QStringLiteral("createButton")));
    QTest::qWait(100);
    QVERIFY(dialog->property("visible").toBool());

    click(v.window, findIn(v.window, QStringLiteral("groupNameField")));
    // The name is typed one key at a time into the focused field. Any zero byte is skipped.
    for (const char c : QByteArray("hikers")) {
        if (c) {
            QTest::keyClick(v.window, c);
        }
    }
    QCOMPARE(form->groupName(), QStringLiteral("hikers"));
    click(v.window, findIn(v.window, QStringLiteral("createButton")));
    QTRY_VERIFY(!dialog->property("visible").toBool());
    QQuickItem *list = findIn(v.window, QStringLiteral("conversationList"));
    QTRY_VERIFY(visibleText(list, QStringLiteral("hikers")));

    // Opening it again starts from an empty form.
    form->open();
    QTRY_VERIFY(dialog->property("opened").toBool());
    QCOMPARE(findIn(v.window, QStringLiteral("groupNameField"))->property("text").toString(),
             QString());
    // Escape closes the dialog, and the form's isOpen follows, so closing from the view reaches
    // the state.
    QTest::keyClick(v.window, Qt::Key_Escape);
    QTRY_VERIFY(!form->isOpen());
}

void ConversationListViewTest::pullAndF5Refresh()
{
    View v(m_fixture->host(), m_alice);
    QVERIFY(v.window && v.state);
    QVERIFY(QTest::qWaitForWindowExposed(v.window));
    QTRY_VERIFY(!v.state->isLoading());
    QQuickItem *list = findIn(v.window, QStringLiteral("conversationList"));
    QTRY_VERIFY(visibleText(list, QStringLiteral("ping 99")));

    // F5 on the keyboard.
    m_fixture->nowMs += 10;
    m_fixture->sendMessage(m_bob, m_chat, QStringLiteral("after F5"));
    QTest::keyClick(v.window, Qt::Key_F5);
    // F5 starts a refresh synchronously, so refreshing is already true right after the key press.
    QVERIFY(v.state->refreshing());
    QTRY_VERIFY(visibleText(list, QStringLiteral("after F5")));
    QTRY_VERIFY(!v.state->refreshing());

    // Pulling the list down with the mouse and letting go.
    m_fixture->nowMs += 10;
    m_fixture->sendMessage(m_bob, m_chat, QStringLiteral("after pull"));
    // The press lands 40 px below the list's top. The drag then moves 200 px down in twenty 10 px
    // steps, 10 ms apart, before release, which is enough to start a pull refresh.
    QPoint at = list->mapToScene(QPointF(list->width() / 2, 40)).toPoint();
    QTest::mousePress(v.window, Qt::LeftButton, {}, at);
    for (int i = 0; i < 20; ++i) {
        at.ry() += 10;
        QTest::mouseMove(v.window, at, 10);
    }
    QTest::mouseRelease(v.window, Qt::LeftButton, {}, at, 10);
    QTRY_VERIFY(visibleText(list, QStringLiteral("after pull")));
    QTRY_VERIFY(!v.state->refreshing());
}

QTEST_MAIN(ConversationListViewTest)
#include "tst_conversation_list_view.moc"
