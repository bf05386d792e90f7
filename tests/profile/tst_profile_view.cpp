// The real "我" page in a window against the chat server: what a tap does, what the fields
// accept, and the logout confirmed through the dialog's own button.

#include "app_scope.h"
#include "chat_server/chat_fixture.h"
#include "core/storage/memory_backend.h"
#include "features/auth/profile_screen_state.h"
#include "support/await.h"

#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QTest>

#include <functional>
#include "support/view_input.h"

using namespace corvella;
using testing_support::click;
using testing_support::await;
using Dialog = ProfileScreenState::Dialog;

namespace {

const QByteArray kWindow = R"(
import QtQuick
import QtQuick.Controls
import Corvella

ApplicationWindow {
    width: 1280
    height: 720
    visible: true
    property alias screen: profile
    ProfileScreen { id: profile; anchors.fill: parent }
}
)";

// Depth-first over the item tree (popups live in the overlay, not under the page).
QQuickItem *findItem(QQuickItem *root, const std::function<bool(QQuickItem *)> &match)
{
    // The node is tested before its children, so a matching ancestor wins over any match inside
    // it, and siblings are searched in childItems() order.
    if (match(root)) {
        return root;
    }
    const auto children = root->childItems();
    for (QQuickItem *child : children) {
        if (QQuickItem *found = findItem(child, match)) {
            return found;
        }
    }
    // Reached when neither root nor any descendant matches; callers such as click() receive this
    // null pointer directly.
    return nullptr;
}

// Matches on objectName and visibility together, so a hidden item with the same name is skipped
// and cannot shadow the one on screen.
QQuickItem *named(QQuickWindow *window, const QString &name)
{
    return findItem(window->contentItem(), [&](QQuickItem *item) {
        return item->objectName() == name && item->isVisible();
    });
}

// A button is found by its class (anything deriving from QQuickAbstractButton) and its exact
// visible text; the first one found depth-first is returned.
QQuickItem *button(QQuickWindow *window, const QString &text)
{
    return findItem(window->contentItem(), [&](QQuickItem *item) {
        return item->inherits("QQuickAbstractButton") && item->isVisible() &&
               item->property("text").toString() == text;
    });
}

// Members are destroyed in reverse order of declaration: the engine goes before scope, scope
// before storage, and the chat server outlives everything that talks to it.
struct ViewWorld {
    chat_testing::ChatFixture server;
    chat_testing::Account me;
    // Declared before scope because AppScope is given a pointer to it, and reverse destruction
    // keeps it alive until scope is gone.
    SecureStorage storage{std::make_unique<MemoryBackend>()};
    std::unique_ptr<AppScope> scope;
    QQmlApplicationEngine engine;
    std::unique_ptr<QObject> root;
    // window and state are non-owning pointers into root's object tree; both stay null until
    // open() succeeds.
    QQuickWindow *window = nullptr;
    ProfileScreenState *state = nullptr;

    ViewWorld()
    {
        // The nickname registered here is the one phoneLineIgnoresTaps expects to see in the
        // profile header.
        me = server.registerUser(QStringLiteral("13800138000"), QStringLiteral("小明"));
        // The session goes into storage before AppScope is constructed and before any QML is
        // created.
        await(storage.saveToken(me.token));
        await(storage.saveUserId(me.id));
        Settings settings;
        settings.serverHost = server.host();
        scope = std::make_unique<AppScope>(settings, Timings{}, &storage);
        // Published as the process-wide instance before any QML loads; the destructor clears it
        // again.
        AppScope::setInstance(scope.get());
        // Lets the "import Corvella" line in kWindow resolve against the QML modules compiled into
        // resources.
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    }
    ~ViewWorld()
    {
        // The QML tree is destroyed first, while the scope it was created against is still
        // registered and alive.
        root.reset();
        AppScope::setInstance(nullptr);
    }

    bool open()
    {
        QQmlComponent component(&engine);
        component.setData(kWindow, QUrl(QStringLiteral("qrc:/tests/ProfileWindow.qml")));
        root.reset(component.create());
        // create() returns null on a QML error; the error text is logged and false makes the
        // caller's QVERIFY fail.
        if (!root) {
            qWarning("%s", qPrintable(component.errorString()));
            return false;
        }
        window = qobject_cast<QQuickWindow *>(root.get());
        auto *screen = root->property("screen").value<QObject *>();
        state =
            qobject_cast<ProfileScreenState *>(screen->property("screenState").value<QObject *>());
        // Tests start only once the window is shown and the profile has finished loading, waiting
        // up to 10 s.
        return QTest::qWaitForWindowExposed(window) &&
               QTest::qWaitFor([this] { return !state->isLoading(); }, 10000);
    }
};

} // namespace

class ProfileViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The style is set once, before any ViewWorld creates QML, so every test's controls use
    // Material.
    void initTestCase() { QQuickStyle::setStyle(QStringLiteral("Material")); }
    void phoneLineIgnoresTaps();
    void fieldsStopAtTheirLimit_data();
    void fieldsStopAtTheirLimit();
    void logoutConfirmedInTheDialog();
};

void ProfileViewTest::phoneLineIgnoresTaps()
{
    ViewWorld w;
    QVERIFY(w.open());
    QCOMPARE(named(w.window, QStringLiteral("profileHeaderName"))->property("text").toString(),
             QStringLiteral("小明"));
    click(w.window, named(w.window, QStringLiteral("phoneTile")));
    // Gives any queued reaction to the tap 100 ms to land, so that checking for no dialog is
    // meaningful.
    QTest::qWait(100);
    QCOMPARE(w.state->dialog(), Dialog::None);

    click(w.window, named(w.window, QStringLiteral("nicknameTile")));
    // The dialog state changes synchronously on the tap; the edit field itself appears later, so
    // it is polled for.
    QCOMPARE(w.state->dialog(), Dialog::Nickname);
    QVERIFY(QTest::qWaitFor([&] { return named(w.window, QStringLiteral("editField")); }));
}

// Each row names the tile to tap, the objectName of the input that opens, and the maximum number
// of characters.
void ProfileViewTest::fieldsStopAtTheirLimit_data()
{
    QTest::addColumn<QString>("tile");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("limit");
    QTest::newRow("nickname") << "nicknameTile"
                              << "editField" << 20;
    QTest::newRow("bio") << "bioTile"
                         << "editArea" << 100;
}

void ProfileViewTest::fieldsStopAtTheirLimit()
{
    QFETCH(QString, tile);
    QFETCH(QString, field);
    QFETCH(int, limit);
    ViewWorld w;
    QVERIFY(w.open());
    click(w.window, named(w.window, tile));
    QQuickItem *input = nullptr;
    // The assignment inside the predicate keeps the found item for the following steps.
    QVERIFY(QTest::qWaitFor([&] { return (input = named(w.window, field)) != nullptr; }));
    // Key clicks go to the window's focus item, so typing must wait until the field actually holds
    // focus.
    QVERIFY(QTest::qWaitFor([&] { return input->hasActiveFocus(); }));
    // Select what is there, then type one more than the limit.
    QTest::keyClick(w.window, Qt::Key_A, Qt::ControlModifier);
    // Ctrl+A followed by Delete clears the prefilled current value (for example the nickname 小明)
    // before counting starts.
    QTest::keyClick(w.window, Qt::Key_Delete);
    // The loop runs limit + 1 times: for the nickname that is 21 keystrokes, and the 21st must be
    // refused, leaving exactly 20.
    for (int i = 0; i <= limit; ++i) {
        QTest::keyClick(w.window, 'x');
    }
    QCOMPARE(input->property("text").toString(), QString(limit, u'x'));
    QCOMPARE(w.state->editText(), QString(limit, u'x'));

    // "确定" sends what the field holds.
    click(w.window, button(w.window, QStringLiteral("确定")));
    // The dialog closes only after the save completes, so the wait allows up to 10 s for the
    // server round trip.
    QVERIFY(QTest::qWaitFor([&] { return w.state->dialog() == Dialog::None; }, 10000));
    const QString key =
        tile == QLatin1String("bioTile") ? QStringLiteral("bio") : QStringLiteral("nickname");
    // The profile is read back from the server with the user's own token, proving the server
    // stored exactly the truncated value.
    QCOMPARE(w.server.call("GET", QStringLiteral("/users/profile/") + w.me.id, {}, w.me.token)
                 .data()
                 .toObject()
                 .value(key)
                 .toString(),
             QString(limit, u'x'));
}

void ProfileViewTest::logoutConfirmedInTheDialog()
{
    ViewWorld w;
    QVERIFY(w.open());
    click(w.window, named(w.window, QStringLiteral("logoutAction")));
    QCOMPARE(w.state->dialog(), Dialog::Logout);
    QQuickItem *confirm = nullptr;
    // The dialog's confirm button is found by its text once it appears.
    QVERIFY(QTest::qWaitFor([&] { return (confirm = button(w.window, QStringLiteral("退出"))); }));
    QTest::qWait(300); // the dialog's entry animation
    click(w.window, confirm);
    // Confirming ends with the auth bloc unauthenticated; the token is then gone from storage and
    // the dialog state is reset.
    QVERIFY(QTest::qWaitFor(
        [&] { return std::holds_alternative<AuthUnauthenticated>(w.scope->authBloc()->state()); },
        10000));
    QCOMPARE(await(w.storage.getToken()), std::nullopt);
    QCOMPARE(w.state->dialog(), Dialog::None);
}

// QTEST_MAIN provides the GUI application that a QQuickWindow needs.
QTEST_MAIN(ProfileViewTest)
#include "tst_profile_view.moc"
