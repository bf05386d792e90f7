// Drives the real chat view: types into the composer, presses send, and sees the message reach
// the other user on the server.
#include "app_scope.h"
#include "chat_server/chat_fixture.h"
#include "core/storage/memory_backend.h"
#include "features/chat/presentation/screens/chat_screen_state.h"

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
// The Loader starts inactive, so ChatScreen is created only when open() runs after conversation
// and recipient are set; its properties bind to them.
const QByteArray kWindow = R"(
import QtQuick
import QtQuick.Controls
import Corvella

ApplicationWindow {
    width: 800
    height: 600
    visible: true
    property string conversation
    property string recipient
    property alias screen: loader.item
    Loader {
        id: loader
        anchors.fill: parent
        active: false
        sourceComponent: ChatScreen {
            conversationId: conversation
            recipientName: "Bo"
            recipientId: recipient
        }
    }
    function open() { loader.active = true }
}
)";

} // namespace

class ChatViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QQuickStyle::setStyle(QStringLiteral("Material")); }
    void typedMessageReachesTheOtherUser();
};

void ChatViewTest::typedMessageReachesTheOtherUser()
{
    chat_testing::ChatFixture f;
    const auto me = f.registerUser(QStringLiteral("13800000001"), QStringLiteral("Me"));
    const auto bo = f.registerUser(QStringLiteral("13800000002"), QStringLiteral("Bo"));
    f.befriend(me, bo);
    const QString conversation = f.directConversation(me, bo);
    f.sendMessage(bo, conversation, QStringLiteral("在吗？"));

    auto *backend = new MemoryBackend;
    backend->values.insert(SecureStorage::kTokenKey, me.token);
    backend->values.insert(SecureStorage::kUserIdKey, me.id);
    SecureStorage storage{std::unique_ptr<SecureStoreBackend>(backend)};
    Settings settings;
    settings.serverHost = f.host();
    AppScope scope(settings, Timings{}, &storage);
    // The QML ChatScreen finds its core through the global AppScope instance; the test later
    // checks that its ChatBloc is this scope's. The guard is declared after scope, so it clears
    // the instance before scope is destroyed, including when a QVERIFY returns early.
    AppScope::setInstance(&scope);
    auto uninstall = qScopeGuard([] { AppScope::setInstance(nullptr); });

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine);
    // The URL only gives the inline QML a base for resolving imports and error messages.
    component.setData(kWindow, QUrl(QStringLiteral("qrc:/tests/ChatWindow.qml")));
    std::unique_ptr<QObject> root(component.create());
    QVERIFY2(root, qPrintable(component.errorString()));
    root->setProperty("conversation", conversation);
    root->setProperty("recipient", bo.id);
    // Opening after both properties are set means the screen is built with the real conversation
    // and recipient ids.
    QMetaObject::invokeMethod(root.get(), "open");
    auto *window = qobject_cast<QQuickWindow *>(root.get());
    QVERIFY(QTest::qWaitForWindowExposed(window));

    auto *screen = root->property("screen").value<QObject *>();
    QVERIFY(screen);
    auto *state = screen->property("screenState").value<ChatScreenState *>();
    QVERIFY(state);
    QCOMPARE(state->chatBloc(), scope.chatBloc());
    QTRY_COMPARE(state->messages()->count(), 1);
    QTRY_VERIFY(find(root.get(), "messageList")->isVisible());

    QQuickItem *send = find(root.get(), "sendButton");
    QQuickItem *mic = find(root.get(), "micButton");
    // Empty composer: send disabled, microphone shown.
    QVERIFY(!send->isEnabled());
    QVERIFY(mic->isVisible());

    QQuickItem *field = find(root.get(), "composerField");
    click(window, field);
    QTRY_VERIFY(field->hasActiveFocus());
    // A single space is stored as " " but trims to nothing, so send stays disabled.
    QTest::keyClick(window, Qt::Key_Space);
    QCOMPARE(state->composerText(), QStringLiteral(" "));
    QVERIFY(!send->isEnabled()); // a space alone keeps the microphone
    for (const char c : QByteArray("hi Bo")) {
        QTest::keyClick(window, c);
    }
    // Enter starts a new line, it does not send.
    QTest::keyClick(window, Qt::Key_Return);
    QTest::keyClick(window, '!');
    QCOMPARE(state->composerText(), QStringLiteral(" hi Bo\n!"));
    QVERIFY(f.messages(bo, conversation).size() == 1);
    // QTRY because the button's enabled state and opacity follow the text after the key presses.
    QTRY_VERIFY(send->isEnabled() && send->opacity() == 1.0);

    click(window, send);
    // The stored content is trimmed: " hi Bo\n!" arrives as "hi Bo\n!", with the leading space
    // gone and the inner newline kept.
    QTRY_COMPARE(f.messages(bo, conversation).size(), 2);
    bool found = false;
    for (const auto &m : f.messages(bo, conversation)) {
        found |= m.toObject().value("content").toString() == QStringLiteral("hi Bo\n!");
    }
    QVERIFY(found);
    QCOMPARE(state->composerText(), QString());
    QCOMPARE(field->property("text").toString(), QString());
    // After the send the composer is empty in both state and field, the microphone is back, and
    // the list has bo's message plus the new one.
    QTRY_VERIFY(mic->isVisible() && !send->isVisible());
    QCOMPARE(state->messages()->count(), 2);
}

QTEST_MAIN(ChatViewTest)
#include "tst_chat_view.moc"
