#include "core/theme/app_theme.h"

#include "core/theme/system_color_scheme.h"

namespace corvella {

namespace {
constexpr QRgb kSeed = 0xFF07C160;

QColor rgb(QRgb value)
{
    return QColor::fromRgba(value);
}
} // namespace

// The colours not fixed by the design are a hand-picked tonal set around the seed green
// (greens for primary containers, neutral greys with a faint green cast for surfaces), in the
// spirit of Material 3's tonal-spot scheme rather than computed by it.
ThemeData AppTheme::light()
{
    ThemeData t;
    t.dark = false;
    t.materialTheme = 0;
    t.seed = rgb(kSeed);
    t.primary = rgb(0xFF07C160);
    t.onPrimary = rgb(0xFFFFFFFF);
    t.primaryContainer = rgb(0xFF9AF6B4);
    t.onPrimaryContainer = rgb(0xFF00210C);
    t.secondary = rgb(0xFF4F6352);
    t.background = rgb(0xFFF5F5F5);
    t.onBackground = rgb(0xFF191C19);
    t.surface = rgb(0xFFFFFFFF);
    t.onSurface = rgb(0xFF191C19);
    t.surfaceVariant = rgb(0xFFDDE5DA);
    t.onSurfaceVariant = rgb(0xFF414941);
    t.outline = rgb(0xFF717971);
    t.error = rgb(0xFFBA1A1A);
    t.pageBackground = rgb(0xFFF5F5F5);
    t.titleBarBackground = rgb(0xFFFFFFFF);
    t.titleBarForeground = rgb(0xFF191919);
    t.titlePixelSize = 17;
    t.titleWeight = 600;
    t.styledControls = true;
    t.buttonBackground = rgb(0xFF07C160);
    t.buttonForeground = rgb(0xFFFFFFFF);
    t.buttonHeight = 50;
    t.buttonRadius = 8;
    t.buttonPixelSize = 16;
    t.buttonWeight = 600;
    t.fieldFill = rgb(0xFFFFFFFF);
    t.fieldBorder = rgb(0xFFE5E5E5);
    t.fieldFocusBorder = rgb(0xFF07C160);
    t.fieldBorderWidth = 1;
    t.fieldFocusBorderWidth = 1.5;
    t.fieldRadius = 8;
    t.fieldPaddingH = 16;
    t.fieldPaddingV = 14;
    return t;
}

ThemeData AppTheme::dark()
{
    ThemeData t;
    t.dark = true;
    t.materialTheme = 1;
    t.seed = rgb(kSeed);
    t.primary = rgb(0xFF06AD56);
    t.onPrimary = rgb(0xFF00391A);
    t.primaryContainer = rgb(0xFF005228);
    t.onPrimaryContainer = rgb(0xFF9AF6B4);
    t.secondary = rgb(0xFFB6CCB7);
    t.background = rgb(0xFF1A1A1A);
    t.onBackground = rgb(0xFFE1E3DE);
    t.surface = rgb(0xFF2C2C2C);
    t.onSurface = rgb(0xFFE1E3DE);
    t.surfaceVariant = rgb(0xFF414941);
    t.onSurfaceVariant = rgb(0xFFC1C9BF);
    t.outline = rgb(0xFF8B938A);
    t.error = rgb(0xFFFFB4AB);
    t.pageBackground = rgb(0xFF1A1A1A);
    t.titleBarBackground = rgb(0xFF2C2C2C);
    t.titleBarForeground = rgb(0xFFFFFFFF);
    // Toolkit defaults: a plain title, controls styled by Material itself.
    t.titlePixelSize = 20;
    t.titleWeight = 400;
    t.styledControls = false;
    return t;
}

AppTheme::AppTheme(SystemColorScheme *scheme, QObject *parent)
    : QObject(parent), m_scheme(scheme ? scheme : new SystemColorScheme(this))
{
    connect(m_scheme, &SystemColorScheme::darkChanged, this, &AppTheme::currentChanged);
}

AppTheme *AppTheme::create(QQmlEngine *, QJSEngine *)
{
    return new AppTheme();
}

bool AppTheme::isDark() const
{
    return m_scheme->dark();
}

} // namespace corvella
