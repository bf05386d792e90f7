/*
 * Holds one theme as a plain, copyable value that QML reads through a value type. Every property
 * is bound straight to its member and marked CONSTANT, so a theme is never edited in place; it is
 * replaced by another ThemeData. The fields fall into three groups: the scheme colours, the page
 * and title-bar defaults, and the button and text-field defaults that apply only when
 * styledControls is set. Colours start as invalid QColor and numbers as zero, so a
 * default-constructed ThemeData describes no usable look until its members are filled.
 */
#pragma once

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace corvella {

// One complete visual theme: the colour scheme and the defaults of the standard elements that
// do not set their own colours. A value; QML reads it as `AppTheme.current.primary` and so on.
struct ThemeData {
    // Q_GADGET gives the struct meta-object data without making it a QObject, which the MEMBER
    // properties and QML_VALUE_TYPE both need while it stays copyable.
    Q_GADGET
    QML_VALUE_TYPE(themeData)
    Q_PROPERTY(bool dark MEMBER dark CONSTANT)
    Q_PROPERTY(int materialTheme MEMBER materialTheme CONSTANT)
    Q_PROPERTY(QColor seed MEMBER seed CONSTANT)
    Q_PROPERTY(QColor primary MEMBER primary CONSTANT)
    Q_PROPERTY(QColor onPrimary MEMBER onPrimary CONSTANT)
    Q_PROPERTY(QColor primaryContainer MEMBER primaryContainer CONSTANT)
    Q_PROPERTY(QColor onPrimaryContainer MEMBER onPrimaryContainer CONSTANT)
    Q_PROPERTY(QColor secondary MEMBER secondary CONSTANT)
    Q_PROPERTY(QColor background MEMBER background CONSTANT)
    Q_PROPERTY(QColor onBackground MEMBER onBackground CONSTANT)
    Q_PROPERTY(QColor surface MEMBER surface CONSTANT)
    Q_PROPERTY(QColor onSurface MEMBER onSurface CONSTANT)
    Q_PROPERTY(QColor surfaceVariant MEMBER surfaceVariant CONSTANT)
    Q_PROPERTY(QColor onSurfaceVariant MEMBER onSurfaceVariant CONSTANT)
    Q_PROPERTY(QColor outline MEMBER outline CONSTANT)
    Q_PROPERTY(QColor error MEMBER error CONSTANT)
    Q_PROPERTY(QColor pageBackground MEMBER pageBackground CONSTANT)
    Q_PROPERTY(QColor titleBarBackground MEMBER titleBarBackground CONSTANT)
    Q_PROPERTY(QColor titleBarForeground MEMBER titleBarForeground CONSTANT)
    Q_PROPERTY(int titlePixelSize MEMBER titlePixelSize CONSTANT)
    Q_PROPERTY(int titleWeight MEMBER titleWeight CONSTANT)
    // The light theme styles raised buttons and text fields itself; the dark one leaves them
    // to the toolkit. Themed controls check this before applying the values below.
    Q_PROPERTY(bool styledControls MEMBER styledControls CONSTANT)
    Q_PROPERTY(QColor buttonBackground MEMBER buttonBackground CONSTANT)
    Q_PROPERTY(QColor buttonForeground MEMBER buttonForeground CONSTANT)
    Q_PROPERTY(int buttonHeight MEMBER buttonHeight CONSTANT)
    Q_PROPERTY(int buttonRadius MEMBER buttonRadius CONSTANT)
    Q_PROPERTY(int buttonPixelSize MEMBER buttonPixelSize CONSTANT)
    Q_PROPERTY(int buttonWeight MEMBER buttonWeight CONSTANT)
    Q_PROPERTY(QColor fieldFill MEMBER fieldFill CONSTANT)
    Q_PROPERTY(QColor fieldBorder MEMBER fieldBorder CONSTANT)
    Q_PROPERTY(QColor fieldFocusBorder MEMBER fieldFocusBorder CONSTANT)
    Q_PROPERTY(qreal fieldBorderWidth MEMBER fieldBorderWidth CONSTANT)
    Q_PROPERTY(qreal fieldFocusBorderWidth MEMBER fieldFocusBorderWidth CONSTANT)
    Q_PROPERTY(int fieldRadius MEMBER fieldRadius CONSTANT)
    Q_PROPERTY(int fieldPaddingH MEMBER fieldPaddingH CONSTANT)
    Q_PROPERTY(int fieldPaddingV MEMBER fieldPaddingV CONSTANT)
public:
    // Kept as a separate flag from materialTheme; nothing in this struct keeps the two in
    // agreement.
    bool dark = false;
    int materialTheme = 0; // Material.Light (0) or Material.Dark (1)
    QColor seed;
    QColor primary;
    QColor onPrimary;
    QColor primaryContainer;
    QColor onPrimaryContainer;
    QColor secondary;
    QColor background;
    QColor onBackground;
    QColor surface;
    QColor onSurface;
    QColor surfaceVariant;
    QColor onSurfaceVariant;
    QColor outline;
    QColor error;
    QColor pageBackground;
    QColor titleBarBackground;
    QColor titleBarForeground;
    int titlePixelSize = 0;
    int titleWeight = 0;
    bool styledControls = false;
    QColor buttonBackground;
    QColor buttonForeground;
    int buttonHeight = 0;
    int buttonRadius = 0;
    int buttonPixelSize = 0;
    int buttonWeight = 0;
    QColor fieldFill;
    QColor fieldBorder;
    QColor fieldFocusBorder;
    // The widths are qreal, unlike the other sizes, so a border can be thinner than a whole pixel,
    // for example 0.5.
    qreal fieldBorderWidth = 0;
    qreal fieldFocusBorderWidth = 0;
    int fieldRadius = 0;
    int fieldPaddingH = 0;
    int fieldPaddingV = 0;

    // The defaulted comparison checks every member in declaration order, so two themes compare
    // equal only when all their colours, flags and sizes match.
    bool operator==(const ThemeData &) const = default;
};

} // namespace corvella
