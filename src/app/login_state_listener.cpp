#include "login_state_listener.h"

#include "app_scope.h"

namespace corvella {

LoginStateListener::LoginStateListener(AppScope &scope, QObject *parent)
    : QObject(parent), m_scope(scope)
{
    AuthBloc *auth = m_scope.authBloc();
    QObject::connect(auth, &AuthBloc::stateChanged, this, &LoginStateListener::onState);
}

void LoginStateListener::onState()
{
    const AuthState &state = m_scope.authBloc()->state();
    if (std::holds_alternative<AuthUnauthenticated>(state)) {
        m_scope.webSocketService()->disconnect();
        m_scope.router()->go(QStringLiteral("/login"));
    } else if (std::holds_alternative<AuthSuccess>(state)) {
        // Started, not awaited: the connection comes up on its own while the home screen loads.
        (void)m_scope.webSocketService()->connect();
        m_scope.router()->go(QStringLiteral("/chats"));
    }
}

} // namespace corvella
