#include "features/auth/auth_screen_state.h"

#include "features/auth/phone_number.h"

namespace corvella {

AuthScreenState::AuthScreenState(QObject *parent) : QObject(parent)
{
}

void AuthScreenState::setAuthBloc(AuthBloc *bloc)
{
    if (bloc == m_authBloc) {
        return;
    }
    disconnect(m_blocConnection);
    m_authBloc = bloc;
    if (m_authBloc) {
        // Direct: inside the slot state() is exactly the state just published. Only states
        // published from now on are acted upon; the current one only sets the busy flag.
        m_blocConnection = connect(m_authBloc, &BlocNotifier::stateChanged, this,
                                   &AuthScreenState::onPublished, Qt::DirectConnection);
    }
    updateLoading();
    Q_EMIT authBlocChanged();
}

void AuthScreenState::setRouter(AppRouter *router)
{
    if (router == m_router) {
        return;
    }
    m_router = router;
    Q_EMIT routerChanged();
}

void AuthScreenState::setMessages(TransientMessages *messages)
{
    if (messages == m_messages) {
        return;
    }
    m_messages = messages;
    Q_EMIT messagesChanged();
}

int AuthScreenState::countdownTick() const
{
    return static_cast<int>(m_countdown.tick().count());
}

void AuthScreenState::setCountdownTick(int milliseconds)
{
    if (milliseconds <= 0 || milliseconds == countdownTick()) {
        return;
    }
    m_countdown.setTick(std::chrono::milliseconds(milliseconds));
    Q_EMIT countdownTickChanged();
}

void AuthScreenState::setCode(const QString &code)
{
    if (code == m_code) {
        return;
    }
    m_code = code;
    Q_EMIT codeChanged();
}

void AuthScreenState::setObscurePassword(bool obscure)
{
    if (obscure == m_obscurePassword) {
        return;
    }
    m_obscurePassword = obscure;
    Q_EMIT obscurePasswordChanged();
}

InputCheck AuthScreenState::sendCodeCheck() const
{
    const QString phone = phone_number::normalise(codeRequestPhone());
    if (!phone_number::isValid(phone)) {
        return invalidPhoneMessage();
    }
    return SendCodeEvent{phone, codePurpose()};
}

void AuthScreenState::sendCode()
{
    if (!m_countdown.ready()) {
        return; // the button is disabled; a stray call must not reset the wait
    }
    // The wait starts with the request, not with the answer, and a failed request does not
    // shorten it: the server limits code requests per minute either way.
    if (dispatch(sendCodeCheck())) {
        m_countdown.start();
    }
}

bool AuthScreenState::dispatch(const InputCheck &check)
{
    if (const auto *message = std::get_if<QString>(&check)) {
        showError(*message);
        return false;
    }
    if (m_authBloc) {
        m_authBloc->add(std::get<AuthEvent>(check));
    }
    return true;
}

void AuthScreenState::showError(const QString &text)
{
    if (m_messages) {
        m_messages->showError(text);
    }
}

void AuthScreenState::showCodeDialog(const QString &code)
{
    m_dialogCode = code;
    m_codeDialogOpen = true;
    Q_EMIT codeDialogChanged();
}

void AuthScreenState::fillCodeAndCloseDialog()
{
    setCode(m_dialogCode);
    m_codeDialogOpen = false;
    Q_EMIT codeDialogChanged();
}

void AuthScreenState::onPublished()
{
    if (!m_authBloc) {
        return;
    }
    updateLoading();
    // A copy: a reaction may navigate, and navigating may end this screen and its bloc link.
    const AuthState state = m_authBloc->state();
    reactTo(state);
}

void AuthScreenState::reactTo(const AuthState &state)
{
    if (const auto *error = std::get_if<AuthError>(&state)) {
        showError(error->message);
    } else if (const auto *sent = std::get_if<AuthCodeSentWithCode>(&state)) {
        showCodeDialog(sent->code);
    }
}

void AuthScreenState::updateLoading()
{
    const bool loading = m_authBloc && std::holds_alternative<AuthLoading>(m_authBloc->state());
    if (loading == m_loading) {
        return;
    }
    m_loading = loading;
    Q_EMIT loadingChanged();
}

} // namespace corvella
