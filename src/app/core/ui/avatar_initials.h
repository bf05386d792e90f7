#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace corvella {

// What an avatar without a picture shows: the first character of the name upper-cased, on a
// colour picked by the tile's position. QML: `AvatarInitials.letterOf(name)`.
class AvatarInitials : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // The first whole code point (a surrogate pair stays together), upper-cased; "?" for "".
    Q_INVOKABLE static QString letterOf(const QString &name);
    // Palette entry for a tile position; negative positions wrap like positive ones.
    Q_INVOKABLE static QColor colorAt(int index);
};

} // namespace corvella
