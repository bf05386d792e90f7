#pragma once

#include <QObject>

class QDBusVariant;

namespace corvella {

// The operating system's light/dark preference, followed while the application runs.
//  - Linux: the desktop portal's "org.freedesktop.appearance" "color-scheme" (1 dark, 2 light,
//    0 no preference = light), read at start and watched through SettingChanged.
//  - Windows: the registry value AppsUseLightTheme, re-read when the system signals a theme or
//    palette change.
//  - Otherwise, or with no portal on the bus: the lightness of the application palette.
class SystemColorScheme : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool dark READ dark NOTIFY darkChanged)
public:
    explicit SystemColorScheme(QObject *parent = nullptr);

    bool dark() const { return m_dark; }
    // Where the current answer came from: "portal", "registry" or "palette" (diagnostics, tests).
    QString source() const { return m_source; }

    // The portal's color-scheme number to dark/light; anything unknown counts as light.
    static bool isDarkScheme(uint value) { return value == 1; }

Q_SIGNALS:
    void darkChanged();
    // The first answer of the platform has arrived (the portal answers asynchronously).
    void settled();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private Q_SLOTS:
    void onPortalSettingChanged(const QString &group, const QString &key,
                                const QDBusVariant &value);

private:
    void setDark(bool dark, const QString &source);
    void askPortal();
    void readFallback();

    bool m_dark = false;
    bool m_portal = false;
    QString m_source;
};

} // namespace corvella
