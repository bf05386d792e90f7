/*
 * Registers eight shots of the profile screen. Each one goes through loaded, which wires the state
 * to the window's message host and waits for its load. It then drives one flow: opening an edit,
 * saving a bio, filling or submitting the password dialog, or starting logout. Shots that submit
 * wait for busy to clear, so the server's answer is on screen before capture.
 */
#include "gallery.h"

#include "features/auth/profile_screen_state.h"

#include <QTest>

using namespace corvella;
using gallery::stateOf;

namespace {

// The loaded page, reporting to the window's message host.
ProfileScreenState *loaded(QObject *screen, gallery::World &world)
{
    auto *state = stateOf<ProfileScreenState>(screen);
    // Messages go to the window's host so that their toasts land in the PNG.
    state->setMessages(world.messages);
    // Bounded at 10 s, and the outcome is ignored.
    static_cast<void>(QTest::qWaitFor([state] { return !state->isLoading(); }, 10000));
    return state;
}

const bool registered = gallery::add({
    {QStringLiteral("profile_loaded"), gallery::screenUrl("ProfileScreen"),
     [](QObject *s, gallery::World &w) { loaded(s, w); }},
    {QStringLiteral("profile_edit_nickname"), gallery::screenUrl("ProfileScreen"),
     [](QObject *s, gallery::World &w) { loaded(s, w)->editNickname(); }},
    {QStringLiteral("profile_edit_bio"), gallery::screenUrl("ProfileScreen"),
     [](QObject *s, gallery::World &w) { loaded(s, w)->editBio(); }},
    {QStringLiteral("profile_bio_saved"), gallery::screenUrl("ProfileScreen"),
     [](QObject *s, gallery::World &w) {
         auto *state = loaded(s, w);
         state->editBio();
         state->setEditText(QStringLiteral("周末去爬山"));
         state->submit();
         // The save really goes to the server; waiting for busy to clear puts its outcome on
         // screen.
         static_cast<void>(QTest::qWaitFor([state] { return !state->busy(); }, 10000));
     }},
    {QStringLiteral("profile_password_dialog"), gallery::screenUrl("ProfileScreen"),
     [](QObject *s, gallery::World &w) {
         auto *state = loaded(s, w);
         state->changePassword();
         // Lets the dialog open before its field is filled.
         QTest::qWait(300);
         state->setOldPassword(QStringLiteral("old-secret"));
     }},
    {QStringLiteral("profile_password_refused"), gallery::screenUrl("ProfileScreen"),
     [](QObject *s, gallery::World &w) {
         // A real refusal from the server: the old password is wrong.
         auto *state = loaded(s, w);
         state->changePassword();
         QTest::qWait(300);
         state->setOldPassword(QStringLiteral("not-the-password"));
         state->setNewPassword(QStringLiteral("new-secret"));
         state->submit();
         // The server's refusal is what clears busy here, leaving its error on show.
         static_cast<void>(QTest::qWaitFor([state] { return !state->busy(); }, 10000));
     }},
    {QStringLiteral("profile_password_changed"), gallery::screenUrl("ProfileScreen"),
     [](QObject *s, gallery::World &w) {
         loaded(s, w);
         // What the page shows after a change the server applied; the demo account keeps its
         // password so that later shots can still act as it.
         w.messages->showSuccess(ProfileScreenState::passwordChangedText());
     }},
    {QStringLiteral("profile_logout_confirm"), gallery::screenUrl("ProfileScreen"),
     [](QObject *s, gallery::World &w) { loaded(s, w)->logout(); }},
});

} // namespace
