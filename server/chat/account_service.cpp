/*
 * Handles account operations on the chat server's shared database: one-time codes, registration,
 * sign-in by password or code, sessions, profiles, password changes and user search. Each public
 * method validates its JSON body through JsonInput and reports bad input by throwing ApiError with
 * an HTTP status. Every sign-in path ends in startSession, which stores only a hash of a new token
 * and hands the raw token back once. authenticate later hashes a presented token the same way to
 * find its user. Codes are one row per phone and purpose, written by sendCode and checked and
 * voided by consumeCode.
 */
#include "account_service.h"

#include "api_error.h"
#include "ids.h"
#include "json_input.h"
#include "secrets.h"
#include "text_limits.h"

#include <QRegularExpression>

namespace corvella::server::chat {

namespace {

const QString kLogin = QStringLiteral("login");
const QString kRegister = QStringLiteral("register");

// The phone is included in full. profile and search overwrite it through phoneFor, and avatar_url
// appears only when set.
QJsonObject userJson(const UserRow &user)
{
    QJsonObject out{{QStringLiteral("id"), ids::make(ids::user, user.id)},
                    {QStringLiteral("nickname"), user.nickname},
                    {QStringLiteral("phone"), user.phone},
                    {QStringLiteral("bio"), user.bio}};
    if (!user.avatarUrl.isEmpty()) {
        out.insert(QStringLiteral("avatar_url"), user.avatarUrl);
    }
    return out;
}

// LIKE with the user's text taken literally: '\' escapes the wildcards and itself.
QString likePattern(const QString &text)
{
    QString escaped = text;
    escaped.replace(u'\\', QStringLiteral("\\\\"));
    escaped.replace(u'%', QStringLiteral("\\%"));
    escaped.replace(u'_', QStringLiteral("\\_"));
    return u'%' + escaped + u'%';
}

} // namespace

AccountService::AccountService(ChatContext &context) : m_ctx(context), m_users(context.db)
{
}

QString AccountService::phoneOf(const QJsonObject &body)
{
    // Accepts 5 to 20 ASCII digits only, so "+12345" and "1234" are both rejected.
    static const QRegularExpression valid(QStringLiteral("^[0-9]{5,20}$"));
    const QString phone = JsonInput(body).text(QStringLiteral("phone"), 32);
    if (!valid.match(phone).hasMatch()) {
        throw ApiError::badRequest(QStringLiteral("invalid phone"));
    }
    return phone;
}

QString AccountService::passwordOf(const QJsonObject &body, const QString &key)
{
    // Only the maximum length is enforced here. Callers that set a password check the minimum
    // themselves.
    const QString password = JsonInput(body).rawText(key, limits::passwordMaxChars);
    return password;
}

QJsonObject AccountService::sendCode(const QJsonObject &body)
{
    const QString phone = phoneOf(body);
    const QString purpose =
        JsonInput(body).optionalText(QStringLiteral("purpose"), 16).value_or(kLogin);
    if (purpose != kLogin && purpose != kRegister) {
        throw ApiError::badRequest(QStringLiteral("invalid purpose"));
    }
    // Registration needs an unused phone and login needs a registered one, and both are checked
    // before any code is issued.
    const bool registered = m_users.findByPhone(phone).has_value();
    if (purpose == kRegister && registered) {
        throw ApiError::conflict(QStringLiteral("phone already registered"));
    }
    if (purpose == kLogin && !registered) {
        throw ApiError::notFound(QStringLiteral("user not found"));
    }

    const qint64 now = m_ctx.now();
    // The resend check and the new row share one transaction.
    Transaction tx(m_ctx.db);
    const QVariant sentAt =
        m_ctx.db.scalar(QStringLiteral("SELECT sent_at FROM codes WHERE phone = ? AND purpose = ?"),
                        {phone, purpose});
    // With no earlier row, sentAt is invalid and no wait applies.
    if (sentAt.isValid() && now - sentAt.toLongLong() < codeResendMs) {
        throw ApiError::tooMany(
            QStringLiteral("please wait 60 seconds before requesting a new code"));
    }
    const QString code = secrets::newCode();
    // INSERT OR REPLACE overwrites any earlier code for this phone and purpose and resets its
    // failure count to 0.
    m_ctx.db.run(QStringLiteral("INSERT OR REPLACE INTO codes "
                                "(phone, purpose, code, sent_at, expires_at, failed_attempts) "
                                "VALUES (?, ?, ?, ?, ?, 0)"),
                 {phone, purpose, code, now, now + codeLifetimeMs});
    tx.commit();
    return QJsonObject{{QStringLiteral("code"), code},
                       {QStringLiteral("expires_in"), int(codeLifetimeMs / 1000)}};
}

void AccountService::consumeCode(const QString &phone, const QString &purpose, const QString &code,
                                 int failureStatus)
{
    // Every failure throws this same error, so a caller cannot tell a missing, expired, exhausted
    // or wrong code apart. failureStatus lets registration answer 400 while login answers 401.
    const ApiError invalid{failureStatus, QStringLiteral("invalid code")};
    QSqlQuery query =
        m_ctx.db.run(QStringLiteral("SELECT code, expires_at, failed_attempts FROM codes "
                                    "WHERE phone = ? AND purpose = ?"),
                     {phone, purpose});
    if (!query.next()) {
        throw invalid;
    }
    const QString stored = query.value(0).toString();
    const qint64 expiresAt = query.value(1).toLongLong();
    const int failures = query.value(2).toInt();
    query.finish();
    // A used code has expires_at 0, so any later attempt with it fails here.
    if (m_ctx.now() >= expiresAt || failures >= codeMaxFailures) {
        throw invalid;
    }
    if (!constantTimeEquals(stored.toUtf8(), code.toUtf8())) {
        // Written at once (callers open no transaction before this), so the count survives
        // the refusal: five wrong guesses void the code.
        m_ctx.db.run(QStringLiteral("UPDATE codes SET failed_attempts = failed_attempts + 1 "
                                    "WHERE phone = ? AND purpose = ?"),
                     {phone, purpose});
        throw invalid;
    }
    // One use only. The send time stays, so the resend wait still applies.
    m_ctx.db.run(QStringLiteral("UPDATE codes SET expires_at = 0 WHERE phone = ? AND purpose = ?"),
                 {phone, purpose});
}

QJsonObject AccountService::registerUser(const QJsonObject &body)
{
    const JsonInput in(body);
    const QString phone = phoneOf(body);
    const QString code = in.text(QStringLiteral("code"), 16);
    const QString nickname = in.text(QStringLiteral("nickname"), limits::nicknameChars);
    const QString password = passwordOf(body, QStringLiteral("password"));
    if (password.size() < limits::passwordMinChars) {
        throw ApiError::badRequest(QStringLiteral("password too short"));
    }
    if (m_users.findByPhone(phone)) {
        throw ApiError::conflict(QStringLiteral("phone already registered"));
    }
    // Hash before taking the write lock: it is the slow part.
    const QString hash = m_ctx.hasher.hash(password);
    // The code is spent only after every other input check has passed, so a malformed request does
    // not use it up.
    consumeCode(phone, kRegister, code, 400);
    Transaction tx(m_ctx.db);
    // Checked again inside the transaction, because the phone may have been registered since the
    // first check.
    if (m_users.findByPhone(phone)) {
        throw ApiError::conflict(QStringLiteral("phone already registered"));
    }
    QSqlQuery insert = m_ctx.db.run(
        QStringLiteral("INSERT INTO users (phone, nickname, password_hash, created_at) "
                       "VALUES (?, ?, ?, ?)"),
        {phone, nickname, hash, m_ctx.now()});
    const qint64 userId = m_ctx.db.lastInsertId(insert);
    // The first session is written in the same transaction, so the user and the session commit
    // together.
    QJsonObject result = startSession(userId, body);
    tx.commit();
    return result;
}

// Inserts directly, with no code, validation or transaction, and returns the new user id. The
// delivery benchmark uses it to create its accounts.
qint64 AccountService::createUser(const QString &phone, const QString &nickname,
                                  const QString &password)
{
    QSqlQuery insert = m_ctx.db.run(
        QStringLiteral("INSERT INTO users (phone, nickname, password_hash, created_at) "
                       "VALUES (?, ?, ?, ?)"),
        {phone, nickname, m_ctx.hasher.hash(password), m_ctx.now()});
    return m_ctx.db.lastInsertId(insert);
}

QJsonObject AccountService::loginByPassword(const QJsonObject &body)
{
    const QString phone = phoneOf(body);
    const QString password = passwordOf(body, QStringLiteral("password"));
    QSqlQuery query = m_ctx.db.run(
        QStringLiteral("SELECT id, password_hash FROM users WHERE phone = ?"), {phone});
    // An unknown phone and a wrong password both give 401, with different messages.
    if (!query.next()) {
        throw ApiError::unauthorized(QStringLiteral("user not found"));
    }
    const qint64 userId = query.value(0).toLongLong();
    const QString stored = query.value(1).toString();
    query.finish();
    if (!PasswordHasher::verify(password, stored)) {
        throw ApiError::unauthorized(QStringLiteral("incorrect password"));
    }
    Transaction tx(m_ctx.db);
    QJsonObject result = startSession(userId, body);
    tx.commit();
    return result;
}

QJsonObject AccountService::loginByCode(const QJsonObject &body)
{
    const QString phone = phoneOf(body);
    const QString code = JsonInput(body).text(QStringLiteral("code"), 16);
    // The user is looked up before consumeCode, so a code for an unknown phone is never spent.
    const auto user = m_users.findByPhone(phone);
    if (!user) {
        throw ApiError::unauthorized(QStringLiteral("user not found"));
    }
    consumeCode(phone, kLogin, code, 401);
    Transaction tx(m_ctx.db);
    QJsonObject result = startSession(user->id, body);
    tx.commit();
    return result;
}

// Writes without its own transaction, so callers wrap it in theirs. device_id and platform are
// stored empty when absent, only the token's hash is kept, and user_id in the result repeats
// user.id.
QJsonObject AccountService::startSession(qint64 userId, const QJsonObject &body)
{
    const JsonInput in(body);
    const QString deviceId = in.optionalText(QStringLiteral("device_id"), 64).value_or(QString());
    const QString platform = in.optionalText(QStringLiteral("platform"), 32).value_or(QString());
    const QString token = secrets::newToken();
    m_ctx.db.run(QStringLiteral("INSERT INTO sessions (token_hash, user_id, device_id, platform, "
                                "created_at) VALUES (?, ?, ?, ?, ?)"),
                 {secrets::tokenHash(token), userId, deviceId, platform, m_ctx.now()});
    // Dereferences without a check. The user was either just inserted or just looked up.
    const UserRow user = *m_users.find(userId);
    const QJsonObject userObject = userJson(user);
    return QJsonObject{{QStringLiteral("token"), token},
                       {QStringLiteral("user_id"), userObject.value(QStringLiteral("id"))},
                       {QStringLiteral("user"), userObject}};
}

void AccountService::logout(const Session &session)
{
    // Removes only this session. The user's other sessions stay signed in.
    m_ctx.db.run(QStringLiteral("DELETE FROM sessions WHERE token_hash = ?"), {session.tokenHash});
}

std::optional<Session> AccountService::authenticate(const QString &token)
{
    // Empty tokens and tokens over 256 characters are rejected before any hashing or query.
    if (token.isEmpty() || token.size() > 256) {
        return std::nullopt;
    }
    const QByteArray hash = secrets::tokenHash(token);
    const QVariant userId = m_ctx.db.scalar(
        QStringLiteral("SELECT user_id FROM sessions WHERE token_hash = ?"), {hash});
    if (!userId.isValid()) {
        return std::nullopt;
    }
    // The session carries the hash so logout and changePassword can target exactly this session.
    return Session{userId.toLongLong(), hash};
}

QJsonObject AccountService::profile(qint64 viewerId, const QString &userId)
{
    const UserRow user = m_users.require(userId);
    // The full phone is shown to the user themselves and to friends. Anyone else gets what
    // phoneFor returns when full is false.
    const bool full = user.id == viewerId || m_users.areFriends(viewerId, user.id);
    QJsonObject out = userJson(user);
    out.insert(QStringLiteral("phone"), UserDirectory::phoneFor(user, full));
    out.insert(QStringLiteral("user_id"), out.value(QStringLiteral("id")));
    return out;
}

void AccountService::updateProfile(qint64 userId, const QJsonObject &body)
{
    const JsonInput in(body);
    const auto nickname = in.optionalText(QStringLiteral("nickname"), limits::nicknameChars);
    const auto bio = in.optionalText(QStringLiteral("bio"), limits::bioChars);
    const auto avatar = in.optionalText(QStringLiteral("avatar_url"), 512);
    // Each field is optional. A present but empty bio or avatar clears it, while an empty nickname
    // is rejected. A body with none of the three fields is rejected.
    if (!nickname && !bio && !avatar) {
        throw ApiError::badRequest(QStringLiteral("nothing to update"));
    }
    if (nickname && nickname->isEmpty()) {
        throw ApiError::badRequest(QStringLiteral("nickname required"));
    }
    if (avatar && !avatar->isEmpty() && !avatar->startsWith(QStringLiteral("https://"))) {
        throw ApiError::badRequest(QStringLiteral("avatar_url must be an https address"));
    }
    // All changes apply together or not at all.
    Transaction tx(m_ctx.db);
    if (nickname) {
        m_ctx.db.run(QStringLiteral("UPDATE users SET nickname = ? WHERE id = ?"),
                     {*nickname, userId});
    }
    if (bio) {
        m_ctx.db.run(QStringLiteral("UPDATE users SET bio = ? WHERE id = ?"), {*bio, userId});
    }
    if (avatar) {
        m_ctx.db.run(QStringLiteral("UPDATE users SET avatar_url = ? WHERE id = ?"),
                     {*avatar, userId});
    }
    tx.commit();
}

void AccountService::changePassword(const Session &session, const QJsonObject &body)
{
    const QString oldPassword = passwordOf(body, QStringLiteral("old_password"));
    const QString newPassword = passwordOf(body, QStringLiteral("new_password"));
    if (newPassword.size() < limits::passwordMinChars) {
        throw ApiError::badRequest(QStringLiteral("password too short"));
    }
    const QString stored =
        m_ctx.db
            .scalar(QStringLiteral("SELECT password_hash FROM users WHERE id = ?"),
                    {session.userId})
            .toString();
    if (!PasswordHasher::verify(oldPassword, stored)) {
        // 403, not 401: the session is fine, and a 401 would sign the client out.
        throw ApiError::forbidden(QStringLiteral("incorrect password"));
    }
    // The new password is hashed before the transaction opens, as in registerUser.
    const QString hash = m_ctx.hasher.hash(newPassword);
    Transaction tx(m_ctx.db);
    m_ctx.db.run(QStringLiteral("UPDATE users SET password_hash = ? WHERE id = ?"),
                 {hash, session.userId});
    // Signs out every other session of this user and keeps the one that made the change.
    m_ctx.db.run(QStringLiteral("DELETE FROM sessions WHERE user_id = ? AND token_hash <> ?"),
                 {session.userId, session.tokenHash});
    tx.commit();
}

QJsonArray AccountService::search(qint64 viewerId, const QString &query)
{
    const QString text = query.trimmed();
    // A blank query returns an empty array without touching the database.
    if (text.isEmpty()) {
        return {};
    }
    if (text.size() > limits::searchChars) {
        throw ApiError::badRequest(QStringLiteral("q too long"));
    }
    // A phone matches only in full, so numbers cannot be harvested by prefix; nicknames
    // match anywhere.
    QSqlQuery rows = m_ctx.db.run(
        QStringLiteral("SELECT id, phone, nickname, bio, avatar_url FROM users "
                       "WHERE id <> ? AND (phone = ? OR nickname LIKE ? ESCAPE '\\') "
                       "ORDER BY (phone = ?) DESC, nickname COLLATE NOCASE, id LIMIT 20"),
        {viewerId, text, likePattern(text), text});
    QList<UserRow> found;
    // All rows are read out before areFriends runs its own query for each one.
    while (rows.next()) {
        found.append(UserRow{rows.value(0).toLongLong(), rows.value(1).toString(),
                             rows.value(2).toString(), rows.value(3).toString(),
                             rows.value(4).toString()});
    }
    QJsonArray out;
    for (const UserRow &user : std::as_const(found)) {
        const bool friends = m_users.areFriends(viewerId, user.id);
        QJsonObject item{
            {QStringLiteral("id"), ids::make(ids::user, user.id)},
            {QStringLiteral("nickname"), user.nickname},
            {QStringLiteral("phone"), UserDirectory::phoneFor(user, friends || user.phone == text)},
            {QStringLiteral("is_friend"), friends}};
        if (!user.avatarUrl.isEmpty()) {
            item.insert(QStringLiteral("avatar"), user.avatarUrl);
        }
        out.append(item);
    }
    return out;
}

} // namespace corvella::server::chat
