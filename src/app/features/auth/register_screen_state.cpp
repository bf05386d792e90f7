#include "features/auth/register_screen_state.h"

#include "features/auth/phone_number.h"

namespace corvella {

RegisterScreenState::RegisterScreenState(QObject *parent) : AuthScreenState(parent)
{
}

void RegisterScreenState::setPhoneInput(const QString &text)
{
    if (text == m_phoneInput) {
        return;
    }
    m_phoneInput = text;
    Q_EMIT phoneInputChanged();
}

void RegisterScreenState::setNickname(const QString &text)
{
    if (text == m_nickname) {
        return;
    }
    m_nickname = text;
    Q_EMIT nicknameChanged();
}

void RegisterScreenState::setPassword(const QString &text)
{
    if (text == m_password) {
        return;
    }
    m_password = text;
    Q_EMIT passwordChanged();
}

QString RegisterScreenState::phone() const
{
    return phone_number::normalise(m_phoneInput);
}

InputCheck RegisterScreenState::registerCheck() const
{
    if (!phone_number::isValid(phone())) {
        return invalidPhoneMessage();
    }
    if (m_nickname.trimmed().isEmpty()) {
        return QStringLiteral("请输入昵称");
    }
    // Checked as typed but sent trimmed: a password of spaces passes and is sent empty, and
    // the server answers for it.
    if (m_password.isEmpty()) {
        return missingPasswordMessage();
    }
    if (code().trimmed().isEmpty()) {
        return QStringLiteral("请先获取验证码并输入");
    }
    return RegisterEvent{phone(), code().trimmed(), m_nickname.trimmed(), m_password.trimmed()};
}

void RegisterScreenState::register_()
{
    if (loading()) {
        return;
    }
    dispatch(registerCheck());
}

void RegisterScreenState::goToLogin()
{
    if (router()) {
        router()->go(QStringLiteral("/login"));
    }
}

void RegisterScreenState::reactTo(const AuthState &state)
{
    if (std::holds_alternative<AuthSuccess>(state)) {
        // Last thing done here: going away may end this screen and this object with it.
        if (AppRouter *r = router()) {
            r->go(QStringLiteral("/chats"));
        }
        return;
    }
    AuthScreenState::reactTo(state);
}

} // namespace corvella
