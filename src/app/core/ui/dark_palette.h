#pragma once

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace corvella {

// The fixed dark look of the messaging screens. It does not follow the light/dark theme: these
// screens always draw with it.
namespace dark {
inline constexpr QRgb kPage = 0xFF1A1A2E;
inline constexpr QRgb kPanel = 0xFF16213E; // title bars, cards, panels, dialogs, sheets
inline constexpr QRgb kField = 0xFF0F3460; // text-field fills and banners
inline constexpr QRgb kAccent = 0xFF07C160;
inline constexpr QRgb kText = 0xFFFFFFFF;
inline constexpr QRgb kSecondaryText = 0xB3FFFFFF; // white at 70 %
inline constexpr QRgb kHint = 0x61FFFFFF;          // white at 38 %
inline constexpr QRgb kDanger = 0xFFE53935;        // destructive actions, failure messages
} // namespace dark

// The same colours for QML: `DarkPalette.page`, `DarkPalette.accent`, ...
class DarkPalette : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor page READ page CONSTANT)
    Q_PROPERTY(QColor panel READ panel CONSTANT)
    Q_PROPERTY(QColor field READ field CONSTANT)
    Q_PROPERTY(QColor accent READ accent CONSTANT)
    Q_PROPERTY(QColor text READ text CONSTANT)
    Q_PROPERTY(QColor secondaryText READ secondaryText CONSTANT)
    Q_PROPERTY(QColor hint READ hint CONSTANT)
    Q_PROPERTY(QColor danger READ danger CONSTANT)
public:
    using QObject::QObject;

    static QColor page() { return QColor::fromRgba(dark::kPage); }
    static QColor panel() { return QColor::fromRgba(dark::kPanel); }
    static QColor field() { return QColor::fromRgba(dark::kField); }
    static QColor accent() { return QColor::fromRgba(dark::kAccent); }
    static QColor text() { return QColor::fromRgba(dark::kText); }
    static QColor secondaryText() { return QColor::fromRgba(dark::kSecondaryText); }
    static QColor hint() { return QColor::fromRgba(dark::kHint); }
    static QColor danger() { return QColor::fromRgba(dark::kDanger); }
};

} // namespace corvella
