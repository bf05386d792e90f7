/*
 * Tracks the platform's light/dark preference. The constructor first takes a synchronous answer
 * (the registry on Windows, else the palette's lightness), then, off Windows, asks the desktop
 * portal over the session bus without blocking and subscribes to its changes. Once the portal has
 * given a number, m_portal stops the event filter from re-reading the fallback, so later palette
 * or theme events cannot override the portal. setDark records the source on every answer but emits
 * darkChanged only when the value flips.
 */
#include "core/theme/system_color_scheme.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QPointer>
#ifdef Q_OS_WIN
#include <QSettings>
#endif

namespace corvella {

namespace {
const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kSettingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kAppearance = QStringLiteral("org.freedesktop.appearance");
const QString kColorScheme = QStringLiteral("color-scheme");

// Read answers "v" holding the value, and some portal versions wrap it once more.
QVariant unwrap(QVariant value)
{
    // At most four levels, stopping as soon as the value is no longer exactly a QDBusVariant: a
    // variant holding a variant holding 1 unwraps twice to 1.
    for (int depth = 0; depth < 4 && value.canConvert<QDBusVariant>() &&
                        value.metaType() == QMetaType::fromType<QDBusVariant>();
         ++depth) {
        value = value.value<QDBusVariant>().variant();
    }
    return value;
}

bool paletteIsDark()
{
    const QPalette palette = QGuiApplication::palette();
    // Dark when the window background is less light than its text, for example 30 against 220;
    // equal lightness counts as light.
    return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
}
} // namespace

SystemColorScheme::SystemColorScheme(QObject *parent) : QObject(parent)
{
    readFallback();
    // Following palette and theme changes needs an application object; without one only the first
    // answer is taken.
    if (QCoreApplication::instance()) {
        QCoreApplication::instance()->installEventFilter(this);
    }
#ifndef Q_OS_WIN
    askPortal();
#else
    Q_EMIT settled();
#endif
}

void SystemColorScheme::askPortal()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        // Queued so that settled reaches handlers connected after the constructor, which calls
        // this, has returned.
        QMetaObject::invokeMethod(this, &SystemColorScheme::settled, Qt::QueuedConnection);
        return;
    }
    // Subscribe before asking so a change between the answer and the subscription is not lost.
    bus.connect(kPortalService, kPortalPath, kSettingsInterface, QStringLiteral("SettingChanged"),
                this, SLOT(onPortalSettingChanged(QString, QString, QDBusVariant)));

    QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath,
                                                       kSettingsInterface, QStringLiteral("Read"));
    // Read takes the namespace and the key as two string arguments.
    call << kAppearance << kColorScheme;
    // Asynchronous: a hung portal must not hold up the first frame; the theme then switches
    // with its animation when the answer arrives.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 3000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher *w) {
                // deleteLater rather than delete, since the watcher is still emitting finished.
                w->deleteLater();
                QDBusPendingReply<QDBusVariant> reply = *w;
                if (reply.isValid()) {
                    const QVariant value = unwrap(QVariant::fromValue(reply.value()));
                    bool ok = false;
                    // A value that is not a number leaves ok false: m_portal stays false, so the
                    // palette is still followed.
                    const uint scheme = value.toUInt(&ok);
                    if (ok) {
                        // From here on the event filter no longer re-reads the fallback.
                        m_portal = true;
                        setDark(isDarkScheme(scheme), QStringLiteral("portal"));
                    }
                }
                // No portal (ServiceUnknown) or no such setting: the palette answer stays.
                Q_EMIT settled();
            });
}

void SystemColorScheme::onPortalSettingChanged(const QString &group, const QString &key,
                                               const QDBusVariant &value)
{
    // SettingChanged arrives for every portal setting; only the appearance color-scheme is of
    // interest.
    if (group != kAppearance || key != kColorScheme) {
        return;
    }
    bool ok = false;
    const uint scheme = unwrap(value.variant()).toUInt(&ok);
    if (ok) {
        m_portal = true;
        setDark(isDarkScheme(scheme), QStringLiteral("portal"));
    }
}

void SystemColorScheme::readFallback()
{
#ifdef Q_OS_WIN
    QSettings personalize(
        QStringLiteral(
            "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize"),
        QSettings::NativeFormat);
    const QVariant light = personalize.value(QStringLiteral("AppsUseLightTheme"));
    if (light.isValid()) {
        // AppsUseLightTheme 0 means dark and any other number light; a missing value falls through
        // to the palette.
        setDark(light.toInt() == 0, QStringLiteral("registry"));
        return;
    }
#endif
    setDark(paletteIsDark(), QStringLiteral("palette"));
}

bool SystemColorScheme::eventFilter(QObject *watched, QEvent *event)
{
    // Only the application's own palette and theme events, and only while no portal answer has
    // been taken.
    if (watched == QCoreApplication::instance() && !m_portal &&
        (event->type() == QEvent::ApplicationPaletteChange ||
         event->type() == QEvent::ThemeChange)) {
        readFallback();
    }
    // Passes the base result on, so the event is not swallowed.
    return QObject::eventFilter(watched, event);
}

void SystemColorScheme::setDark(bool dark, const QString &source)
{
    // Recorded even when the value does not change: a portal confirming the palette's dark answer
    // sets source to "portal" without emitting darkChanged.
    m_source = source;
    if (dark == m_dark) {
        return;
    }
    m_dark = dark;
    Q_EMIT darkChanged();
}

} // namespace corvella
