#pragma once

// Accounts and sign-in: verification codes (no SMS gateway: the code is echoed in the answer),
// registration, password and code logins, bearer sessions, logout, profiles and user search.

#include "chat_context.h"
#include "user_directory.h"

#include <QJsonArray>
#include <QJsonObject>

#include <optional>

namespace corvella::server::chat {

struct Session {
    qint64 userId = 0;
    QByteArray tokenHash;
};

class AccountService {
public:
    static constexpr qint64 codeLifetimeMs = 5 * 60 * 1000;
    static constexpr qint64 codeResendMs = 60 * 1000;
    static constexpr int codeMaxFailures = 5;

    explicit AccountService(ChatContext &context);

    QJsonObject sendCode(const QJsonObject &body);
    QJsonObject registerUser(const QJsonObject &body);
    QJsonObject loginByPassword(const QJsonObject &body);
    QJsonObject loginByCode(const QJsonObject &body);
    void logout(const Session &session);
    // The session of a bearer token, or nothing when the token is unknown or revoked.
    std::optional<Session> authenticate(const QString &token);

    QJsonObject profile(qint64 viewerId, const QString &userId);
    void updateProfile(qint64 userId, const QJsonObject &body);
    // Changes the password and ends every other session of the user.
    void changePassword(const Session &session, const QJsonObject &body);
    QJsonArray search(qint64 viewerId, const QString &query);

    bool phoneRegistered(const QString &phone) { return m_users.findByPhone(phone).has_value(); }
    // For seeding demo data: creates the account directly; returns its row id.
    qint64 createUser(const QString &phone, const QString &nickname, const QString &password);

private:
    QJsonObject startSession(qint64 userId, const QJsonObject &body);
    void consumeCode(const QString &phone, const QString &purpose, const QString &code,
                     int failureStatus);
    static QString phoneOf(const QJsonObject &body);
    static QString passwordOf(const QJsonObject &body, const QString &key);

    ChatContext &m_ctx;
    UserDirectory m_users;
};

} // namespace corvella::server::chat
