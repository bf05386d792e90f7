/*
 * Holds the login screen's tab choice and the text of its fields, and turns them into a login
 * request. Each setter stores and signals only on a real change. phone() and phone2() normalise
 * each tab's typed number on demand. Each check method validates one tab's fields and yields
 * either a message to show or a login event, and each login action hands that result to dispatch
 * unless a request is already loading.
 */
#include "features/auth/login_screen_state.h"

#include "features/auth/phone_number.h"

namespace corvella {

LoginScreenState::LoginScreenState(QObject *parent) : AuthScreenState(parent)
{
}

void LoginScreenState::setTab(int tab)
{
    // Values other than the two tab constants are dropped, so tab() only ever returns 0 or 1.
    if (tab == m_tab || (tab != kCodeTab && tab != kPasswordTab)) {
        return;
    }
    m_tab = tab;
    Q_EMIT tabChanged();
}

void LoginScreenState::setCodeTabPhone(const QString &text)
{
    // An unchanged text emits nothing, so a binding that writes back the same text ends there.
    if (text == m_codeTabPhone) {
        return;
    }
    m_codeTabPhone = text;
    Q_EMIT codeTabPhoneChanged();
}

void LoginScreenState::setPasswordTabPhone(const QString &text)
{
    if (text == m_passwordTabPhone) {
        return;
    }
    m_passwordTabPhone = text;
    Q_EMIT passwordTabPhoneChanged();
}

void LoginScreenState::setPassword(const QString &text)
{
    if (text == m_password) {
        return;
    }
    m_password = text;
    Q_EMIT passwordChanged();
}

QString LoginScreenState::phone() const
{
    return phone_number::normalise(m_codeTabPhone);
}

QString LoginScreenState::phone2() const
{
    return phone_number::normalise(m_passwordTabPhone);
}

InputCheck LoginScreenState::codeLoginCheck() const
{
    // The phone is checked before the code, so a bad number is reported first even when the code
    // is also missing.
    if (!phone_number::isValid(phone())) {
        return invalidPhoneMessage();
    }
    // The length is judged as typed (spaces count), the code is sent trimmed.
    if (code().size() < kMinCodeLength) {
        // Example: " 123" has size 4 and passes, then is sent as "123"; "12" has size 2 and gets
        // this message.
        return QStringLiteral("请输入验证码");
    }
    return LoginByCodeEvent{phone(), code().trimmed()};
}

InputCheck LoginScreenState::passwordLoginCheck() const
{
    if (!phone_number::isValid(phone2())) {
        return invalidPhoneMessage();
    }
    if (m_password.isEmpty()) {
        return missingPasswordMessage();
    }
    // As typed: spaces may be part of a password.
    return LoginByPasswordEvent{phone2(), m_password};
}

void LoginScreenState::loginWithCode()
{
    // While a request is loading, a second press sends nothing.
    if (loading()) {
        return;
    }
    dispatch(codeLoginCheck());
}

void LoginScreenState::loginWithPassword()
{
    if (loading()) {
        return;
    }
    dispatch(passwordLoginCheck());
}

void LoginScreenState::goToRegister()
{
    // Without a router, the call does nothing.
    if (router()) {
        router()->go(QStringLiteral("/register"));
    }
}

} // namespace corvella
