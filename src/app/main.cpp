#include "main.h"

#include <QQmlApplicationEngine>

namespace corvella {

bool startApp(QQmlApplicationEngine &engine, QString *error)
{
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Corvella/ParlomoApp.qml")));
    if (engine.rootObjects().isEmpty()) {
        if (error) {
            *error = QStringLiteral("the root view ParlomoApp could not be created");
        }
        return false;
    }
    return true;
}

} // namespace corvella
