/*
 * Answers membership questions with single SQL queries against members, conversations and
 * friendships. find builds a MemberRow. tryResolve and resolve map a client's id text to a
 * MemberRow, going through directConversation when the text names the other user of a one-to-one
 * chat. resolve adds only the choice between 403 and 404. mayChatPrivately decides whether a
 * one-to-one chat is allowed.
 */
#include "membership.h"

#include "api_error.h"
#include "ids.h"

namespace corvella::server::chat {

std::optional<MemberRow> Membership::find(qint64 conversationId, qint64 userId)
{
    QSqlQuery query =
        m_db.run(QStringLiteral("SELECT c.is_group, m.role, m.muted_until FROM members m "
                                "JOIN conversations c ON c.id = m.conversation_id "
                                "WHERE m.conversation_id = ? AND m.user_id = ?"),
                 {conversationId, userId});
    if (!query.next()) {
        return std::nullopt;
    }
    // is_group comes from the joined conversation row. A NULL muted_until leaves mutedUntil empty,
    // which isMutedAt reads as not muted.
    MemberRow row{conversationId, userId, query.value(0).toBool(), query.value(1).toString(), {}};
    if (!query.value(2).isNull()) {
        row.mutedUntil = query.value(2).toLongLong();
    }
    return row;
}

QList<qint64> Membership::memberIds(qint64 conversationId)
{
    QSqlQuery query = m_db.run(
        QStringLiteral("SELECT user_id FROM members WHERE conversation_id = ?"), {conversationId});
    QList<qint64> out;
    while (query.next()) {
        out.append(query.value(0).toLongLong());
    }
    return out;
}

std::optional<qint64> Membership::directConversation(qint64 a, qint64 b)
{
    // The smaller id always comes first, so either argument order finds the same row, e.g. (9, 4)
    // gives "4:9".
    const QString key = QStringLiteral("%1:%2").arg(qMin(a, b)).arg(qMax(a, b));
    const QVariant id =
        m_db.scalar(QStringLiteral("SELECT id FROM conversations WHERE direct_key = ?"), {key});
    return id.isValid() ? std::optional<qint64>(id.toLongLong()) : std::nullopt;
}

std::optional<MemberRow> Membership::tryResolve(qint64 userId, const QString &idText)
{
    // A conversation id is tried first. Ids of any other kind, or a user with no one-to-one
    // conversation, give nothing.
    if (const auto conversation = ids::parse(ids::conversation, idText)) {
        return find(*conversation, userId);
    }
    if (const auto other = ids::parse(ids::user, idText)) {
        if (const auto direct = directConversation(userId, *other)) {
            return find(*direct, userId);
        }
    }
    return std::nullopt;
}

MemberRow Membership::resolve(qint64 userId, const QString &idText)
{
    if (const auto row = tryResolve(userId, idText)) {
        return *row;
    }
    // Only an existing conversation id gives 403; user ids and unknown conversations give 404.
    if (const auto conversation = ids::parse(ids::conversation, idText)) {
        if (m_db.scalar(QStringLiteral("SELECT 1 FROM conversations WHERE id = ?"), {*conversation})
                .isValid()) {
            throw ApiError::forbidden(QStringLiteral("not a member of this conversation"));
        }
    }
    throw ApiError::notFound(QStringLiteral("conversation not found"));
}

bool Membership::mayChatPrivately(qint64 a, qint64 b)
{
    if (m_db.scalar(QStringLiteral("SELECT 1 FROM friendships WHERE user_id = ? AND friend_id = ?"),
                    {a, b})
            .isValid()) {
        return true;
    }
    // Otherwise any shared group that allows private chat suffices; LIMIT 1 stops at the first
    // match.
    return m_db
        .scalar(QStringLiteral("SELECT 1 FROM members x JOIN members y "
                               "ON y.conversation_id = x.conversation_id "
                               "JOIN conversations c ON c.id = x.conversation_id "
                               "WHERE x.user_id = ? AND y.user_id = ? AND c.is_group = 1 "
                               "AND c.disable_private_chat = 0 LIMIT 1"),
                {a, b})
        .isValid();
}

} // namespace corvella::server::chat
