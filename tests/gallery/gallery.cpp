// Renders the screens in the states a reviewer wants to see, one PNG per state.
// Usage: gallery <output folder>

#include "app_scope.h"
#include "core/storage/memory_backend.h"
#include "core/ui/transient_messages.h"
#include "features/auth/login_screen_state.h"
#include "features/auth/register_screen_state.h"
#include "router.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTest>

#include <cstdio>
#include <functional>
#include <memory>

using namespace corvella;

namespace {

// The screens live inside a window like the root view's: a loader for the screen and the one
// transient message host above it.
const QByteArray kHarness = R"(
import QtQuick
import QtQuick.Controls
import Corvella

ApplicationWindow {
    width: 1280
    height: 720
    visible: true
    color: DarkPalette.page
    property alias screenSource: loader.source
    property alias screen: loader.item
    Loader { id: loader; anchors.fill: parent }
    TransientMessageHost { messages: galleryMessages }
}
)";

struct Shot {
    QString name;
    QString screen; // QML file of the module
    std::function<void(QObject *screen, TransientMessages &messages)> prepare;
};

template <typename T>
T *stateOf(QObject *screen)
{
    return qobject_cast<T *>(screen->property("screenState").value<QObject *>());
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    const QString outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("gallery");
    QDir().mkpath(outDir);

    // A scope over an in-memory store: the gallery must not touch the user's keyring.
    SecureStorage storage(std::make_unique<MemoryBackend>());
    AppScope scope(Settings{}, Timings{}, &storage);
    AppScope::setInstance(&scope);

    TransientMessages messages(std::chrono::seconds(60));
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.rootContext()->setContextProperty(QStringLiteral("galleryMessages"), &messages);
    QObject::connect(&engine, &QQmlEngine::warnings, [](const QList<QQmlError> &warnings) {
        for (const QQmlError &w : warnings) {
            std::fprintf(stderr, "gallery: %s\n", qPrintable(w.toString()));
        }
    });
    QQmlComponent harness(&engine);
    harness.setData(kHarness, QUrl(QStringLiteral("qrc:/gallery/Harness.qml")));
    std::unique_ptr<QObject> root(harness.create());
    auto *window = qobject_cast<QQuickWindow *>(root.get());
    if (!window) {
        std::fprintf(stderr, "gallery: the harness did not load: %s\n",
                     qPrintable(harness.errorString()));
        return 1;
    }

    const QString login = QStringLiteral("qrc:/qt/qml/Corvella/LoginScreen.qml");
    const QString reg = QStringLiteral("qrc:/qt/qml/Corvella/RegisterScreen.qml");
    const QString home = QStringLiteral("qrc:/qt/qml/Corvella/HomeScreen.qml");
    const QList<Shot> shots = {
        {QStringLiteral("login_code_tab"), login, [](QObject *, TransientMessages &) {}},
        {QStringLiteral("login_countdown"), login,
         [](QObject *s, TransientMessages &) {
             auto *state = stateOf<LoginScreenState>(s);
             state->setCodeTabPhone(QStringLiteral("138 0013 8000"));
             state->sendCode();
             state->setCode(QStringLiteral("4829"));
         }},
        {QStringLiteral("login_password_tab_revealed"), login,
         [](QObject *s, TransientMessages &) {
             auto *state = stateOf<LoginScreenState>(s);
             state->setTab(LoginScreenState::kPasswordTab);
             state->setPasswordTabPhone(QStringLiteral("13800138000"));
             state->setPassword(QStringLiteral("secret123"));
             state->setObscurePassword(false);
         }},
        {QStringLiteral("login_password_tab_hidden"), login,
         [](QObject *s, TransientMessages &) {
             auto *state = stateOf<LoginScreenState>(s);
             state->setTab(LoginScreenState::kPasswordTab);
             state->setPassword(QStringLiteral("secret123"));
         }},
        {QStringLiteral("login_code_dialog"), login,
         [](QObject *s, TransientMessages &) {
             stateOf<LoginScreenState>(s)->showCodeDialog(QStringLiteral("482913"));
         }},
        {QStringLiteral("login_error_message"), login,
         [](QObject *s, TransientMessages &) {
             auto *state = stateOf<LoginScreenState>(s);
             state->setCodeTabPhone(QStringLiteral("1380013"));
             state->loginWithCode();
         }},
        {QStringLiteral("register"), reg, [](QObject *, TransientMessages &) {}},
        {QStringLiteral("register_filled"), reg,
         [](QObject *s, TransientMessages &) {
             auto *state = stateOf<RegisterScreenState>(s);
             state->setPhoneInput(QStringLiteral("138 0013 8000"));
             state->setNickname(QStringLiteral("小明"));
             state->setPassword(QStringLiteral("secret123"));
             state->setObscurePassword(false);
             state->sendCode();
         }},
        {QStringLiteral("register_code_dialog"), reg,
         [](QObject *s, TransientMessages &) {
             stateOf<RegisterScreenState>(s)->showCodeDialog(QStringLiteral("1234"));
         }},
        {QStringLiteral("home_messages"), home, [](QObject *, TransientMessages &) {}},
        {QStringLiteral("home_contacts"), home,
         [](QObject *s, TransientMessages &) { s->setProperty("currentTab", 1); }},
        {QStringLiteral("home_me"), home,
         [](QObject *s, TransientMessages &m) {
             s->setProperty("currentTab", 2);
             m.showSuccess(QStringLiteral("保存成功"));
         }},
        {QStringLiteral("error_page"), QStringLiteral("qrc:/qt/qml/Corvella/ErrorScreen.qml"),
         [](QObject *s, TransientMessages &) {
             // The arguments the router hands the error page for a location no route matches.
             const auto match = AppRouter::match(QStringLiteral("/nowhere"));
             for (auto it = match.arguments.cbegin(); it != match.arguments.cend(); ++it) {
                 s->setProperty(it.key().toUtf8().constData(), it.value());
             }
         }},
    };

    int failures = 0;
    for (const Shot &shot : shots) {
        messages.dismiss();
        window->setProperty("screenSource", QString());
        window->setProperty("screenSource", shot.screen);
        auto *screen = window->property("screen").value<QObject *>();
        if (!screen) {
            std::fprintf(stderr, "gallery: %s did not load\n", qPrintable(shot.screen));
            ++failures;
            continue;
        }
        if (auto *state = screen->property("screenState").value<AuthScreenState *>()) {
            state->setMessages(&messages);
        }
        shot.prepare(screen, messages);
        QTest::qWait(600); // let popups, tab switches and the message finish their animations
        const QImage image = window->grabWindow();
        const QString file = QDir(outDir).filePath(shot.name + QStringLiteral(".png"));
        if (image.isNull() || !image.save(file)) {
            std::fprintf(stderr, "gallery: could not write %s\n", qPrintable(file));
            ++failures;
            continue;
        }
        std::printf("gallery: %s\n", qPrintable(file));
    }
    return failures == 0 ? 0 : 1;
}
