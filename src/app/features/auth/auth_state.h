/*
 * The authentication states as a closed set of value types held in one std::variant. A listener
 * checks which alternative is held, for example with std::holds_alternative, and reads only that
 * alternative's fields.
 */
#pragma once

#include <QString>

#include <variant>

namespace corvella {

// States are values: same class and equal fields compare equal.
struct AuthInitial {
    bool operator==(const AuthInitial &) const = default;
};
struct AuthLoading {
    bool operator==(const AuthLoading &) const = default;
};
// The only state that carries a user id and a token.
struct AuthSuccess {
    QString userId;
    QString token;
    bool operator==(const AuthSuccess &) const = default;
};
struct AuthUnauthenticated {
    bool operator==(const AuthUnauthenticated &) const = default;
};
struct AuthError {
    QString message;
    bool operator==(const AuthError &) const = default;
};
// Carries the code text together with the code-sent state.
struct AuthCodeSentWithCode {
    QString code;
    bool operator==(const AuthCodeSentWithCode &) const = default;
};

using AuthState = std::variant<AuthInitial, AuthLoading, AuthSuccess, AuthUnauthenticated,
                               AuthError, AuthCodeSentWithCode>;

} // namespace corvella
