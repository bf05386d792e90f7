// Drives the real login view: types a number and a code, presses "登录", and sees the request
// reach the server.

#include "app_scope.h"
#include "features/auth/login_screen_state.h"
#include "sign_in_fixture.h"

#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QTest>
#include "support/view_input.h"

using namespace corvella;
using testing_support::find;
using testing_support::click;

namespace {
// QML for a window that fills itself with the real LoginScreen. The `screen` alias lets C++ reach
// that item's properties through the root object, since the component is built from memory rather
// than from a file.
const QByteArray kWindow = R"(
import QtQuick
import QtQuick.Controls
import Corvella

ApplicationWindow {
    width: 1280
    height: 720
    visible: true
    property alias screen: login
    LoginScreen { id: login; anchors.fill: parent }
}
)";

// Clicks one key per byte of text on the window, so each key goes to the item that has focus at
// that moment. Because it walks bytes, only ASCII text types as intended.
void type(QQuickWindow *window, const char *text)
{
    for (const char *c = text; *c; ++c) {
        QTest::keyClick(window, *c);
    }
}
} // namespace

class LoginViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The style has to be chosen before any engine loads QtQuick.Controls, so it is set once here,
    // ahead of every test function.
    void initTestCase() { QQuickStyle::setStyle(QStringLiteral("Material")); }
    void typedCodeLoginReachesServer();
};

void LoginViewTest::typedCodeLoginReachesServer()
{
    SignInFixture f;
    f.server.enqueue("POST", QStringLiteral("/api/v1/auth/login/code"),
                     corvella::server::ScriptedResponse::json(
                         200, QJsonObject{{"data", QJsonObject{{"token", "t"}}}}));

    // The screen wires itself from the composition root, as in the application.
    Settings settings;
    settings.serverHost = f.server.host();
    AppScope scope(settings, Timings{}, &f.storage);
    AppScope::setInstance(&scope);
    // The guard clears the global instance when the function returns, including an early return
    // from a failed QVERIFY, so no later code can reach a destroyed scope.
    auto uninstall = qScopeGuard([] { AppScope::setInstance(nullptr); });

    QQmlApplicationEngine engine;
    // The module the window imports is looked up under this resource prefix; without it the import
    // fails and create() returns null.
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine);
    component.setData(kWindow, QUrl(QStringLiteral("qrc:/tests/LoginWindow.qml")));
    std::unique_ptr<QObject> root(component.create());
    QVERIFY2(root, qPrintable(component.errorString()));
    auto *window = qobject_cast<QQuickWindow *>(root.get());
    // Clicks sent before the window is exposed could be lost, so the test waits for it first.
    QVERIFY(QTest::qWaitForWindowExposed(window));

    auto *screen = root->property("screen").value<QObject *>();
    auto *state = screen->property("screenState").value<LoginScreenState *>();
    QVERIFY(state);
    // Both checks compare against the scope's own objects, which proves the QML screen took its
    // bloc and message model from the installed scope rather than building its own.
    QCOMPARE(state->authBloc(), scope.authBloc());
    QCOMPARE(state->messages(), scope.messages());
    AuthBloc *bloc = scope.authBloc();

    click(window, find(root.get(), "codeTabPhoneField"));
    // The spaces are typed as a user would. The state keeps them, but the request below carries
    // only the eleven digits.
    type(window, "138 0013 8000");
    // Enter in a field sends nothing.
    QTest::keyClick(window, Qt::Key_Return);
    click(window, find(root.get(), "codeField"));
    type(window, "2468");
    QTest::keyClick(window, Qt::Key_Return);
    QCOMPARE(state->codeTabPhone(), QStringLiteral("138 0013 8000"));
    QCOMPARE(state->code(), QStringLiteral("2468"));
    // Gives a request set off by either Return key time to reach the server before the test
    // asserts that none arrived.
    QTest::qWait(50);
    QVERIFY(f.server.requests().isEmpty());

    click(window, find(root.get(), "codeLoginButton"));
    // QTRY polls the event loop until one request is recorded or the default timeout passes.
    QTRY_COMPARE(f.server.requests().size(), 1);
    const auto request = f.server.requests().first();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.path(), QStringLiteral("/api/v1/auth/login/code"));
    QCOMPARE(request.json().value("phone").toString(), QStringLiteral("13800138000"));
    QCOMPARE(request.json().value("code").toString(), QStringLiteral("2468"));
    // Success is reached only after the enqueued 200 answer, which carries a token, has been
    // received and handled by the bloc.
    QTRY_VERIFY(std::holds_alternative<AuthSuccess>(bloc->state()));
}

QTEST_MAIN(LoginViewTest)
#include "tst_login_view.moc"
