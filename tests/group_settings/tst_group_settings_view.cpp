// The group settings view wired through AppScope against a real chat server: the loaded
// members reach the labels, and the name dialog refuses a name of only spaces.

#include "app_scope.h"
#include "chat_server/chat_fixture.h"
#include "core/storage/memory_backend.h"
#include "features/chat/presentation/screens/group_settings_screen_state.h"
#include "support/await.h"

#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QTest>
#include "support/view_input.h"

using namespace corvella;
using testing_support::click;

namespace {
// The window wraps GroupSettingsScreen with a fixed groupName of "Team" and takes groupId as its
// own property, so createWithInitialProperties can hand in the id the server made; the screen
// alias lets the test reach the screen through root->property("screen").
const QByteArray kWindow = R"(
import QtQuick
import QtQuick.Controls
import Corvella

ApplicationWindow {
    id: win
    width: 900
    height: 700
    visible: true
    property alias screen: settings
    property string groupId
    GroupSettingsScreen { id: settings; anchors.fill: parent; groupId: win.groupId; groupName: "Team" }
}
)";

} // namespace

class GroupSettingsViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Material style is chosen before any engine loads QML, since Qt Quick Controls settles its
    // style when it is first imported.
    void initTestCase() { QQuickStyle::setStyle(QStringLiteral("Material")); }
    void showsMembersAndKeepsBlankNameDialogOpen();
};

void GroupSettingsViewTest::showsMembersAndKeepsBlankNameDialogOpen()
{
    chat_testing::ChatFixture server;
    const auto owner = server.registerUser(QStringLiteral("13900000001"), QStringLiteral("Olivia"));
    const auto mate = server.registerUser(QStringLiteral("13900000002"), QStringLiteral("Mia"));
    server.befriend(owner, mate);
    // The group is made through the server's REST route with mate as the only listed member, so
    // with its owner it has two members; group_id is read from the answer's data object.
    const QString groupId = server
                                .call("POST", QStringLiteral("/chats/groups"),
                                      {{"name", "Team"}, {"member_ids", QJsonArray{mate.id}}},
                                      owner.token)
                                .data()
                                .toObject()
                                .value("group_id")
                                .toString();

    // The owner's token and user id are stored in a memory-backed SecureStorage before AppScope is
    // built, so the scope starts with the owner's credentials.
    SecureStorage storage(std::make_unique<MemoryBackend>());
    testing_support::await(storage.saveToken(owner.token));
    testing_support::await(storage.saveUserId(owner.id));
    Settings settings;
    settings.serverHost = server.host();
    AppScope scope(settings, Timings{}, &storage);
    AppScope::setInstance(&scope);
    // The guard resets the global instance on every exit, including an early return from a failed
    // check, so no pointer to this stack-local scope outlives the function.
    auto uninstall = qScopeGuard([] { AppScope::setInstance(nullptr); });

    // Declared after the guard, the engine, component and root are destroyed before the instance
    // is cleared and before the scope itself goes.
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine);
    component.setData(kWindow, QUrl(QStringLiteral("qrc:/tests/GroupSettingsWindow.qml")));
    // The id is an initial property, so it is in place before the screen's bindings first run; a
    // null root fails with the component's error text.
    std::unique_ptr<QObject> root(component.createWithInitialProperties({{"groupId", groupId}}));
    QVERIFY2(root, qPrintable(component.errorString()));
    auto *window = qobject_cast<QQuickWindow *>(root.get());
    QVERIFY(QTest::qWaitForWindowExposed(window));

    auto *screen = root->property("screen").value<QObject *>();
    auto *state = qobject_cast<GroupSettingsScreenState *>(
        screen->property("screenState").value<QObject *>());
    QVERIFY(state);
    // Labels are read only after loading ends, waiting up to 10 s; both counts of 2 are the owner
    // plus mate, and the announcement label shows its empty-state text.
    QTRY_VERIFY_WITH_TIMEOUT(!state->isLoading(), 10000);
    auto *header = screen->findChild<QQuickItem *>(QStringLiteral("memberHeader"));
    QVERIFY(header);
    QCOMPARE(header->property("text").toString(), QStringLiteral("群成员 (2)"));
    QCOMPARE(screen->findChild<QQuickItem *>(QStringLiteral("memberCountLabel"))
                 ->property("text")
                 .toString(),
             QStringLiteral("2 位成员"));
    QCOMPARE(screen->findChild<QQuickItem *>(QStringLiteral("announcementLabel"))
                 ->property("text")
                 .toString(),
             QStringLiteral("暂无群公告"));

    auto *edit = screen->findChild<QQuickItem *>(QStringLiteral("editNameButton"));
    click(window, edit);
    QObject *dialog = screen->findChild<QObject *>(QStringLiteral("nameDialog"));
    QTRY_VERIFY(dialog->property("opened").toBool());
    // The dialog must open with the current name filled in; the field is then set to four spaces
    // and confirmed.
    auto *field = screen->findChild<QQuickItem *>(QStringLiteral("nameField"));
    QCOMPARE(field->property("text").toString(), QStringLiteral("Team"));
    field->setProperty("text", QStringLiteral("    "));
    click(window, screen->findChild<QQuickItem *>(QStringLiteral("nameConfirm")));
    // A fixed wait is used because the check is for nothing happening: after 300 ms the dialog
    // must still be visible and the state's name still "Team", so the name of only spaces was
    // refused.
    QTest::qWait(300);
    QVERIFY(dialog->property("visible").toBool());
    QCOMPARE(state->displayedGroupName(), QStringLiteral("Team"));
}

QTEST_MAIN(GroupSettingsViewTest)
#include "tst_group_settings_view.moc"
