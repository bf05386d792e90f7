#pragma once

#include "core/bloc.h"
#include "features/auth/auth_event.h"
#include "features/auth/auth_state.h"

#include <QJsonObject>

#include <exception>

namespace corvella {

class ApiClient;
class SecureStorage;

// The one owner of the login state. Turns screen events into ApiClient / SecureStorage calls
// and publishes the outcome; never navigates and never touches the real-time connection.
class AuthBloc : public Bloc<AuthEvent, AuthState, /*ValueEquality=*/true> {
    Q_OBJECT
public:
    AuthBloc(ApiClient &api, SecureStorage &storage, QObject *parent = nullptr);

    // The text shown to the user for any failure.
    static QString _parseError(const std::exception_ptr &failure);
    static QString _parseError(const QString &failureText);

private:
    QCoro::Task<> _onCheck(AuthCheckEvent);
    QCoro::Task<> _onSendCode(SendCodeEvent event);
    QCoro::Task<> _onRegister(RegisterEvent event);
    QCoro::Task<> _onLoginByCode(LoginByCodeEvent event);
    QCoro::Task<> _onLoginByPassword(LoginByPasswordEvent event);
    QCoro::Task<> _onLogout(LogoutEvent);

    QCoro::Task<> _saveLoginResult(QJsonObject data);

    // The three login-type handlers differ only in the operation, the body and where the
    // published user id comes from.
    enum class LoginKind { password, code, registration };
    QCoro::Task<> _login(LoginKind kind, QJsonObject body);

    ApiClient &m_api;
    SecureStorage &m_storage;
};

} // namespace corvella
