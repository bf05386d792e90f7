/*
 * Registers ten shots of the login, register and error screens. Two shots leave their screen
 * untouched to show its first state. The others set fields on the screen's state, open its code
 * dialog, or trigger a send or a login. Shots that may raise a message first route the state to
 * the window's host through signInMessages. The error shot copies the router's arguments for an
 * unmatched path onto the screen as properties.
 */
#include "gallery.h"

#include "app_scope.h"
#include "features/auth/login_screen_state.h"
#include "features/auth/register_screen_state.h"
#include "router.h"

using namespace corvella;
using gallery::stateOf;

namespace {

void signInMessages(QObject *screen, gallery::World &world)
{
    // qobject_cast yields null when the screen's state is not an AuthScreenState, and then nothing
    // is wired.
    if (auto *state = stateOf<AuthScreenState>(screen)) {
        state->setMessages(world.messages);
    }
}

const bool registered = gallery::add({
    {QStringLiteral("login_code_tab"), gallery::screenUrl("LoginScreen"),
     [](QObject *, gallery::World &) {}},
    {QStringLiteral("login_countdown"), gallery::screenUrl("LoginScreen"),
     [](QObject *s, gallery::World &w) {
         signInMessages(s, w);
         auto *state = stateOf<LoginScreenState>(s);
         state->setCodeTabPhone(QStringLiteral("138 0013 8000"));
         state->sendCode();
         state->setCode(QStringLiteral("4829"));
     }},
    {QStringLiteral("login_password_tab_revealed"), gallery::screenUrl("LoginScreen"),
     [](QObject *s, gallery::World &) {
         auto *state = stateOf<LoginScreenState>(s);
         state->setTab(LoginScreenState::kPasswordTab);
         state->setPasswordTabPhone(QStringLiteral("13800138000"));
         state->setPassword(QStringLiteral("secret123"));
         // Turning obscuring off is what separates this shot from the hidden one below, which also
         // leaves the phone unset.
         state->setObscurePassword(false);
     }},
    {QStringLiteral("login_password_tab_hidden"), gallery::screenUrl("LoginScreen"),
     [](QObject *s, gallery::World &) {
         auto *state = stateOf<LoginScreenState>(s);
         state->setTab(LoginScreenState::kPasswordTab);
         state->setPassword(QStringLiteral("secret123"));
     }},
    {QStringLiteral("login_code_dialog"), gallery::screenUrl("LoginScreen"),
     [](QObject *s, gallery::World &) {
         stateOf<LoginScreenState>(s)->showCodeDialog(QStringLiteral("482913"));
     }},
    {QStringLiteral("login_error_message"), gallery::screenUrl("LoginScreen"),
     [](QObject *s, gallery::World &w) {
         signInMessages(s, w);
         auto *state = stateOf<LoginScreenState>(s);
         // A seven-digit phone entry submitted straight away; any message it raises reaches the
         // window's host wired just above.
         state->setCodeTabPhone(QStringLiteral("1380013"));
         state->loginWithCode();
     }},
    {QStringLiteral("register"), gallery::screenUrl("RegisterScreen"),
     [](QObject *, gallery::World &) {}},
    {QStringLiteral("register_filled"), gallery::screenUrl("RegisterScreen"),
     [](QObject *s, gallery::World &w) {
         signInMessages(s, w);
         auto *state = stateOf<RegisterScreenState>(s);
         state->setPhoneInput(QStringLiteral("138 0013 8000"));
         state->setNickname(QStringLiteral("小明"));
         state->setPassword(QStringLiteral("secret123"));
         state->setObscurePassword(false);
         state->sendCode();
     }},
    {QStringLiteral("register_code_dialog"), gallery::screenUrl("RegisterScreen"),
     [](QObject *s, gallery::World &) {
         stateOf<RegisterScreenState>(s)->showCodeDialog(QStringLiteral("1234"));
     }},
    {QStringLiteral("error_page"), gallery::screenUrl("ErrorScreen"),
     [](QObject *s, gallery::World &) {
         // The arguments the router hands the error page for a location no route matches.
         const auto match = AppRouter::match(QStringLiteral("/nowhere"));
         for (auto it = match.arguments.cbegin(); it != match.arguments.cend(); ++it) {
             // setProperty takes a C-string name, so each argument key is converted to UTF-8
             // first.
             s->setProperty(it.key().toUtf8().constData(), it.value());
         }
     }},
});

} // namespace
