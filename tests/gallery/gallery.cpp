// Renders the screens in the states a reviewer wants to see, one PNG per state.
// Usage: gallery <output folder> [name filter]

#include "gallery.h"

#include "app_scope.h"
#include "chat_server.h"
#include "core/storage/memory_backend.h"
#include "demo_seed.h"
#include "support/await.h"

#include <QDir>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <memory>

using namespace corvella;
using corvella::server::chat::ChatServer;
using corvella::server::chat::ChatServerOptions;

namespace gallery {

namespace {
// A function-local static exists on first use, whichever translation unit calls add first.
QList<Shot> &registry()
{
    static QList<Shot> shots;
    return shots;
}
} // namespace

// Appends in registration order, which is the order main renders the shots. The constant true
// result lets a call serve as an initialiser.
bool add(QList<Shot> shots)
{
    registry().append(shots);
    return true;
}

} // namespace gallery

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
    property alias screen: loader.item
    function show(source, args) { loader.setSource(source, args) }
    function clear() { loader.source = "" }
    Loader { id: loader; anchors.fill: parent }
    TransientMessageHost { messages: galleryMessages }
}
)";

// A blocking REST call for the gallery's own set-up (not the client's code path).
QJsonObject call(QNetworkAccessManager &nam, const QString &host, const QByteArray &method,
                 const QString &path, const QJsonObject &body, const QString &token)
{
    // Every path is relative to the /api/v1 prefix on the server's HTTPS host.
    QNetworkRequest request(QUrl(QStringLiteral("https://") + host + QStringLiteral("/api/v1") + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    if (!token.isEmpty()) {
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    }
    // GET and DELETE send an empty body. The other methods send the object as compact JSON.
    const QByteArray payload = method == "GET" || method == "DELETE"
                                   ? QByteArray()
                                   : QJsonDocument(body).toJson(QJsonDocument::Compact);
    // The reply is owned here, so it is deleted on every return path, including a timeout.
    std::unique_ptr<QNetworkReply> reply(nam.sendCustomRequest(request, method, payload));
    // Runs the event loop for up to 15 seconds. On timeout it returns an empty object, so callers
    // read empty fields.
    if (!QTest::qWaitFor([&] { return reply->isFinished(); }, 15000)) {
        std::fprintf(stderr, "gallery: %s %s timed out\n", method.constData(), qPrintable(path));
        return {};
    }
    // A reply that is not a JSON object also gives an empty object.
    return QJsonDocument::fromJson(reply->readAll()).object();
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    // Output goes to "gallery" by default. The optional filter is a substring matched against shot
    // names.
    const QString outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("gallery");
    const QString filter = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    QDir().mkpath(outDir);

    // A real server with the demo data, on a data folder of its own.
    QTemporaryDir dataDir;
    ChatServerOptions options;
    options.dataDir = dataDir.path();
    options.passwordIterations = 2000;
    ChatServer server(options);
    QString error;
    if (!server.start(&error)) {
        std::fprintf(stderr, "gallery: the chat server did not start: %s\n", qPrintable(error));
        return 1;
    }
    if (const QString trust = trustExtraCaFile(server.caFile()); !trust.isEmpty()) {
        std::fprintf(stderr, "gallery: %s\n", qPrintable(trust));
        return 1;
    }
    const auto demo = corvella::server::chat::ensureDemo(server, dataDir.path(), &error);
    // The gallery needs two demo users: the first signs in through the client, and the second acts
    // as the friend.
    if (demo.size() < 2) {
        std::fprintf(stderr, "gallery: no demo data: %s\n", qPrintable(error));
        return 1;
    }

    // The client core over an in-memory store (the gallery must not touch the user's keyring),
    // signed in as the first demo user through the real sign-in path.
    SecureStorage storage(std::make_unique<MemoryBackend>());
    Settings settings;
    settings.serverHost = server.host();
    AppScope scope(settings, Timings{}, &storage);
    // The scope is registered as the instance before any QML is loaded.
    AppScope::setInstance(&scope);
    scope.authBloc()->add(LoginByPasswordEvent{demo[0].phone, demo[0].password});
    // The login must finish within 15 seconds, or nothing else can be rendered.
    if (!QTest::qWaitFor(
            [&] { return std::holds_alternative<AuthSuccess>(scope.authBloc()->state()); },
            15000)) {
        std::fprintf(stderr, "gallery: the demo user could not sign in\n");
        return 1;
    }
    // Live frames for the list screens, as after a real sign-in.
    static_cast<void>(scope.webSocketService()->connect());

    QNetworkAccessManager nam;
    // The friend signs in over plain REST to get a token for asFriend. If that login fails, the
    // token is empty and call sends no Authorization header.
    const QJsonObject friendLogin =
        call(nam, server.host(), "POST", QStringLiteral("/auth/login/password"),
             {{"phone", demo[1].phone}, {"password", demo[1].password}, {"device_id", "gallery"},
              {"platform", "web"}},
             {});
    const QJsonObject friendData = friendLogin.value(QStringLiteral("data")).toObject();
    const QString friendToken = friendData.value(QStringLiteral("token")).toString();

    TransientMessages messages(std::chrono::seconds(60));
    gallery::World world;
    world.scope = &scope;
    world.messages = &messages;
    world.host = server.host();
    // Falls back to an empty id when the store holds no user id.
    world.userId = testing_support::await(storage.getUserId()).value_or(QString());
    world.friendId = friendData.value(QStringLiteral("user_id")).toString();
    world.asFriend = [&](const QByteArray &method, const QString &path, const QJsonObject &body) {
        return call(nam, server.host(), method, path, body, friendToken);
    };

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.rootContext()->setContextProperty(QStringLiteral("galleryMessages"), &messages);
    // QML warnings are printed but do not count as failures.
    QObject::connect(&engine, &QQmlEngine::warnings, [](const QList<QQmlError> &warnings) {
        for (const QQmlError &w : warnings) {
            std::fprintf(stderr, "gallery: %s\n", qPrintable(w.toString()));
        }
    });
    QQmlComponent harness(&engine);
    harness.setData(kHarness, QUrl(QStringLiteral("qrc:/gallery/Harness.qml")));
    // root owns the window, and the window is destroyed when main returns.
    std::unique_ptr<QObject> root(harness.create());
    auto *window = qobject_cast<QQuickWindow *>(root.get());
    if (!window) {
        std::fprintf(stderr, "gallery: the harness did not load: %s\n",
                     qPrintable(harness.errorString()));
        return 1;
    }

    int failures = 0;
    // Each shot matching the filter is rendered and saved as <name>.png. A load or save failure is
    // counted and the loop moves on to the next shot.
    for (const gallery::Shot &shot : gallery::registry()) {
        if (!filter.isEmpty() && !shot.name.contains(filter)) {
            continue;
        }
        messages.dismiss();
        // Clearing first makes the loader build a fresh item even when two shots in a row use the
        // same screen.
        QMetaObject::invokeMethod(window, "clear");
        QMetaObject::invokeMethod(window, "show", Q_ARG(QVariant, shot.screen),
                                  Q_ARG(QVariant, shot.arguments));
        // The screen is null when the loader could not create it.
        auto *screen = window->property("screen").value<QObject *>();
        if (!screen) {
            std::fprintf(stderr, "gallery: %s did not load\n", qPrintable(shot.screen));
            ++failures;
            continue;
        }
        // prepare brings the screen into its state, using the shared world: the scope, the
        // messages, the ids and the friend's REST access.
        shot.prepare(screen, world);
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
    // Exits with 1 if any shot failed to load or save.
    return failures == 0 ? 0 : 1;
}
