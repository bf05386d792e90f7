/*
 * Reads user facts from the users and friendships tables: lookup by internal id or phone,
 * resolution of public ids, a friendship test, and phone masking. Both lookups share one SELECT
 * prefix and one row reader, so the column order in kSelect and the indexes in readRow must stay
 * aligned.
 */
#include "user_directory.h"

#include "api_error.h"
#include "ids.h"

namespace corvella::server::chat {

namespace {

const QString kSelect =
    QStringLiteral("SELECT id, phone, nickname, bio, avatar_url FROM users WHERE ");

// Only the first result row is read; no row gives nullopt.
std::optional<UserRow> readRow(QSqlQuery &query)
{
    if (!query.next()) {
        return std::nullopt;
    }
    return UserRow{query.value(0).toLongLong(), query.value(1).toString(),
                   query.value(2).toString(), query.value(3).toString(), query.value(4).toString()};
}

} // namespace

std::optional<UserRow> UserDirectory::find(qint64 id)
{
    QSqlQuery query = m_db.run(kSelect + QStringLiteral("id = ?"), {id});
    return readRow(query);
}

std::optional<UserRow> UserDirectory::findByPhone(const QString &phone)
{
    QSqlQuery query = m_db.run(kSelect + QStringLiteral("phone = ?"), {phone});
    return readRow(query);
}

UserRow UserDirectory::require(const QString &publicId)
{
    const auto row = ids::parse(ids::user, publicId);
    // An unparsable public id and an unknown user both end in the same 404.
    const auto user = row ? find(*row) : std::nullopt;
    if (!user) {
        throw ApiError::notFound(QStringLiteral("user not found"));
    }
    return *user;
}

bool UserDirectory::areFriends(qint64 a, qint64 b)
{
    // Only the row with user_id = a and friend_id = b is checked. areFriends(a, b) can therefore
    // differ from areFriends(b, a) if just one direction is stored.
    return m_db
        .scalar(QStringLiteral("SELECT 1 FROM friendships WHERE user_id = ? AND friend_id = ?"),
                {a, b})
        .isValid();
}

QString UserDirectory::phoneFor(const UserRow &user, bool full)
{
    // Phones shorter than 7 characters are fully starred when masked. An 11-character phone
    // "13812345678" becomes "138" + 6 stars + "78", since size minus 5 is 6.
    if (full || user.phone.size() < 7) {
        return full ? user.phone : QString(user.phone.size(), u'*');
    }
    return user.phone.left(3) + QString(user.phone.size() - 5, u'*') + user.phone.right(2);
}

} // namespace corvella::server::chat
