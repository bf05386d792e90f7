/*
 * Builds eight shots of the group settings screen: four states, each in a light and a dark theme
 * passed as route arguments. Every shot first runs showDemoGroup, which finds the demo group among
 * the user's conversations, writes an announcement to the server and loads the screen. The three
 * popup shots then open a child found by object name. The list is built in shots() and registered
 * during static initialisation.
 */
#include "gallery.h"

#include "app_scope.h"
#include "core/theme/app_theme.h"
#include "features/chat/presentation/screens/group_settings_screen_state.h"
#include "support/await.h"

#include <QTest>

namespace {

// The demo group's id, as the signed-in demo user's conversation list has it.
QString demoGroupId(gallery::World &w)
{
    // Blocks on the conversation list and returns the conversation_id of the first entry with
    // is_group true, or an empty string when no entry is a group.
    const QJsonArray list = testing_support::await(w.scope->apiClient()->listConversations());
    for (const QJsonValue &c : list) {
        if (c[QStringLiteral("is_group")].toBool()) {
            return c[QStringLiteral("conversation_id")].toString();
        }
    }
    return {};
}

// Points the screen at the demo group and waits for its members.
void showDemoGroup(QObject *screen, gallery::World &w)
{
    auto *state = gallery::stateOf<corvella::GroupSettingsScreenState>(screen);
    // The id is set first because the announcement update below reads it back from the state.
    state->setGroupId(demoGroupId(w));
    // The gallery shows the screen on its own; give the group an announcement to read.
    testing_support::await(w.scope->apiClient()->updateGroup(
        state->groupId(), {{QStringLiteral("announcement"), QStringLiteral("本周五 18:00 发版，请大家提前合并代码。")}}));
    // Loading after the update makes the new announcement part of what the screen shows.
    state->load();
    // Bounded at 5 s; the extra 300 ms lets the view catch up with the model.
    static_cast<void>(QTest::qWaitFor([state] { return !state->isLoading(); }, 5000));
    QTest::qWait(300);
}

void openPopup(QObject *screen, const char *name, const char *method, const QVariant &argument = {})
{
    QObject *popup = screen->findChild<QObject *>(QLatin1String(name));
    // A missing popup only logs a warning, so the shot still renders the bare screen.
    if (!popup) {
        qWarning("gallery: no %s", name);
        return;
    }
    // An invalid QVariant means no argument; otherwise the value is passed as a single QVariant,
    // the form an untyped QML function parameter takes.
    if (argument.isValid()) {
        QMetaObject::invokeMethod(popup, method, Q_ARG(QVariant, argument));
    } else {
        QMetaObject::invokeMethod(popup, method);
    }
}

QVariantMap args(bool dark)
{
    return {{QStringLiteral("groupName"), QStringLiteral("演示群")},
            {QStringLiteral("theme"),
             QVariant::fromValue(dark ? corvella::AppTheme::dark() : corvella::AppTheme::light())}};
}

QList<gallery::Shot> shots()
{
    QList<gallery::Shot> out;
    for (const bool dark : {false, true}) {
        const QString suffix = dark ? QStringLiteral("_dark") : QStringLiteral("_light");
        out.append({QStringLiteral("group_settings") + suffix, gallery::screenUrl("GroupSettingsScreen"),
                    showDemoGroup, args(dark)});
        out.append({QStringLiteral("group_settings_member_options") + suffix,
                    gallery::screenUrl("GroupSettingsScreen"),
                    [](QObject *s, gallery::World &w) {
                        showDemoGroup(s, w);
                        auto *state = gallery::stateOf<corvella::GroupSettingsScreenState>(s);
                        // The friend's row: a plain member, so every option shows.
                        QVariantMap row;
                        // Scans every row and keeps the last match. If the friend is absent, the
                        // map stays empty and the sheet is opened with it.
                        for (int i = 0; i < state->members()->rowCount(); ++i) {
                            if (state->members()->get(i).value(QStringLiteral("userId")) == w.friendId) {
                                row = state->members()->get(i);
                            }
                        }
                        openPopup(s, "memberOptionsSheet", "openFor", row);
                    },
                    args(dark)});
        out.append({QStringLiteral("group_settings_mute") + suffix,
                    gallery::screenUrl("GroupSettingsScreen"),
                    [](QObject *s, gallery::World &w) {
                        showDemoGroup(s, w);
                        openPopup(s, "muteDialog", "openFor", w.friendId);
                    },
                    args(dark)});
        out.append({QStringLiteral("group_settings_announcement") + suffix,
                    gallery::screenUrl("GroupSettingsScreen"),
                    [](QObject *s, gallery::World &w) {
                        showDemoGroup(s, w);
                        openPopup(s, "announcementDialog", "open");
                    },
                    args(dark)});
    }
    return out;
}

const bool registered = gallery::add(shots());

} // namespace
