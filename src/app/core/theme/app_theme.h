#pragma once

#include "core/theme/theme_data.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace corvella {

class SystemColorScheme;

// The two themes of the application and the one that the operating system's preference
// selects. QML: `AppTheme.current.primary`, `AppTheme.light`, `AppTheme.dark`.
class AppTheme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(corvella::ThemeData light READ light CONSTANT)
    Q_PROPERTY(corvella::ThemeData dark READ dark CONSTANT)
    Q_PROPERTY(corvella::ThemeData current READ current NOTIFY currentChanged)
    Q_PROPERTY(bool isDark READ isDark NOTIFY currentChanged)
    // Length of the cross-fade when the preference changes, in milliseconds.
    Q_PROPERTY(int switchDuration READ switchDuration CONSTANT)
public:
    // Follows `scheme` when given (not owned), else the platform's own preference.
    explicit AppTheme(SystemColorScheme *scheme = nullptr, QObject *parent = nullptr);

    static AppTheme *create(QQmlEngine *, QJSEngine *);

    static ThemeData light();
    static ThemeData dark();
    ThemeData current() const { return isDark() ? dark() : light(); }
    bool isDark() const;
    static int switchDuration() { return 200; }

Q_SIGNALS:
    void currentChanged();

private:
    SystemColorScheme *m_scheme;
};

} // namespace corvella
