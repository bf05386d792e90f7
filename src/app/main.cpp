#include "main.h"

#include "app_scope.h"
#include "login_state_listener.h"

#include <QGuiApplication>
#include <QLocale>
#include <QQmlApplicationEngine>

namespace corvella {

bool startApp(QQmlApplicationEngine &engine, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error) {
            *error = why;
        }
        return false;
    };

    const Settings settings = Settings::fromEnvironment();
    if (!settings.hasServer()) {
        return fail(QStringLiteral(
            "no chat server is configured. Set CORVELLA_SERVER_HOST to host[:port] "
            "(or build with -DCORVELLA_SERVER_HOST=...); scripts/run.sh starts a local server."));
    }
    if (!settings.caFile.isEmpty()) {
        // Before the first connection, so that every TLS handshake sees the extra root.
        if (const QString problem = trustExtraCaFile(settings.caFile); !problem.isEmpty()) {
            return fail(problem);
        }
    }

    QGuiApplication::setApplicationName(QStringLiteral("Corvella"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    // Services and state managers live as long as the engine; the listener is in place before
    // the first screen exists, and its lookup of AuthBloc is what creates it.
    auto *scope = new AppScope(settings, Timings{}, nullptr, &engine);
    AppScope::setInstance(scope);
    new LoginStateListener(*scope, scope);

    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Corvella/ParlomoApp.qml")));
    if (engine.rootObjects().isEmpty()) {
        return fail(QStringLiteral("the root view ParlomoApp could not be created"));
    }
    return true;
}

} // namespace corvella
