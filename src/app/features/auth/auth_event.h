/*
 * Defines the requests AuthBloc accepts, joined in one std::variant so a single add call can carry
 * any of them. Each struct holds only the form fields its request needs.
 */
#pragma once

#include <QString>

#include <variant>

namespace corvella {

struct AuthCheckEvent {};
struct SendCodeEvent {
    QString phone;
    QString purpose; // "login" or "register"
};
struct RegisterEvent {
    QString phone;
    QString code;
    QString nickname;
    QString password;
    // Only this event defines equality; the other event types have no comparison of their own.
    bool operator==(const RegisterEvent &) const = default;
};
struct LoginByCodeEvent {
    QString phone;
    QString code;
};
struct LoginByPasswordEvent {
    QString phone;
    QString password;
};
struct LogoutEvent {};

using AuthEvent = std::variant<AuthCheckEvent, SendCodeEvent, RegisterEvent, LoginByCodeEvent,
                               LoginByPasswordEvent, LogoutEvent>;

} // namespace corvella
