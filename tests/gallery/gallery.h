#pragma once

// The screen gallery: each shots_<area>.cpp registers the states a reviewer wants to see, and
// the gallery renders every one of them to a PNG. Screens run against a real chat server on
// loopback with demo data, signed in as the first demo user, so lists show what a user sees.

#include "core/ui/transient_messages.h"

#include <QJsonObject>
#include <QList>
#include <QVariantMap>
#include <QObject>
#include <QString>

#include <functional>

namespace corvella {
class AppScope;
}

namespace gallery {

// What a shot can reach besides its screen.
struct World {
    corvella::AppScope *scope = nullptr;
    corvella::TransientMessages *messages = nullptr; // the window's one message host
    QString host;                                    // "localhost:<port>" of the chat server
    QString userId;                                  // the signed-in demo user
    QString friendId;                                // the second demo user, a friend of the first
    // Performs a REST call as the second demo user (to make frames arrive, say).
    std::function<QJsonObject(const QByteArray &method, const QString &path,
                              const QJsonObject &body)>
        asFriend;
};

struct Shot {
    QString name;   // the PNG's file name without extension
    QString screen; // QML file of the module, e.g. "qrc:/qt/qml/Corvella/LoginScreen.qml"
    // Runs after the screen is loaded; may wait (QTest::qWait) for loads to land.
    std::function<void(QObject *screen, World &world)> prepare;
    // Extra properties set on the screen before it is created (route arguments).
    QVariantMap arguments = {};
};

// Registers shots at static initialisation: `static const bool r = gallery::add({...});`
bool add(QList<Shot> shots);

// The screen's C++ state object, exposed by the screen as `screenState`.
template <typename T>
T *stateOf(QObject *screen)
{
    return qobject_cast<T *>(screen->property("screenState").value<QObject *>());
}

inline QString screenUrl(const char *file)
{
    return QStringLiteral("qrc:/qt/qml/Corvella/") + QLatin1String(file) + QStringLiteral(".qml");
}

} // namespace gallery
