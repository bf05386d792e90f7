/*
 * Serves conversations: lists with previews and unread counts, one-to-one opening, message paging,
 * read marks, sending text with optional burn-after expiry, recalls and typing relays. Membership
 * checks go through `m_members` (`resolve` for callers that must be members, `tryResolve` where
 * non-members are ignored) and users through `m_users`. `messageJson` turns rows selected with
 * `kMessageColumns` into the client shape. Writes touching several tables run in a `Transaction`,
 * and notices via `m_ctx.send` go out after the commit. Expired messages are deleted by
 * `purgeExpired` before listing or paging, and also by the server's timer.
 */
#include "conversation_service.h"

#include "api_error.h"
#include "ids.h"
#include "json_input.h"
#include "text_limits.h"

namespace corvella::server::chat {

namespace {

// Shown as the preview of a conversation whose last message was recalled.
const QString kRecalledPreview = QStringLiteral("消息已撤回");

// `messageJson` reads these columns by position 0 to 10, so the order here and the indexes there
// must change together. The trailing space lets a WHERE clause be appended directly.
const QString kMessageColumns = QStringLiteral(
    "SELECT m.id, m.conversation_id, m.sender_id, u.nickname, u.avatar_url, m.msg_type, "
    "m.content, m.created_at, m.burn_after, m.expires_at, m.is_recalled "
    "FROM messages m JOIN users u ON u.id = m.sender_id ");

} // namespace

ConversationService::ConversationService(ChatContext &context)
    : m_ctx(context), m_members(context.db), m_users(context.db)
{
}

// A recalled message is sent with empty content. `sender_avatar` is omitted when the avatar is
// empty, and `expires_at` only when the row has an expiry.
QJsonObject ConversationService::messageJson(QSqlQuery &row) const
{
    const bool recalled = row.value(10).toBool();
    QJsonObject out{{QStringLiteral("id"), ids::make(ids::message, row.value(0).toLongLong())},
                    {QStringLiteral("conversation_id"),
                     ids::make(ids::conversation, row.value(1).toLongLong())},
                    {QStringLiteral("sender_id"), ids::make(ids::user, row.value(2).toLongLong())},
                    {QStringLiteral("sender_name"), row.value(3).toString()},
                    {QStringLiteral("msg_type"), row.value(5).toString()},
                    {QStringLiteral("content"), recalled ? QString() : row.value(6).toString()},
                    {QStringLiteral("created_at"), isoUtc(row.value(7).toLongLong())},
                    {QStringLiteral("burn_after"), row.value(8).toLongLong()},
                    {QStringLiteral("is_recalled"), recalled}};
    if (!row.value(4).toString().isEmpty()) {
        out.insert(QStringLiteral("sender_avatar"), row.value(4).toString());
    }
    if (!row.value(9).isNull()) {
        out.insert(QStringLiteral("expires_at"), isoUtc(row.value(9).toLongLong()));
    }
    return out;
}

// Expiry times are in milliseconds, and a message whose `expires_at` equals the current time
// counts as expired; returns how many rows were deleted.
int ConversationService::purgeExpired()
{
    QSqlQuery done = m_ctx.db.run(
        QStringLiteral("DELETE FROM messages WHERE expires_at IS NOT NULL AND expires_at <= ?"),
        {m_ctx.now()});
    return done.numRowsAffected();
}

// Conversations come newest activity first, with the id breaking ties.
QJsonArray ConversationService::list(qint64 userId)
{
    purgeExpired();
    struct Row {
        qint64 id;
        bool isGroup;
        QString name;
        qint64 lastActivity;
        qint64 lastRead;
    };
    QList<Row> rows;
    {
        QSqlQuery query = m_ctx.db.run(
            QStringLiteral("SELECT c.id, c.is_group, c.name, c.last_activity, "
                           "m.last_read_message_id FROM members m "
                           "JOIN conversations c ON c.id = m.conversation_id WHERE m.user_id = ? "
                           "ORDER BY c.last_activity DESC, c.id DESC"),
            {userId});
        while (query.next()) {
            rows.append(Row{query.value(0).toLongLong(), query.value(1).toBool(),
                            query.value(2).toString(), query.value(3).toLongLong(),
                            query.value(4).toLongLong()});
        }
    }
    QJsonArray out;
    for (const Row &row : std::as_const(rows)) {
        const QString id = ids::make(ids::conversation, row.id);
        QJsonObject item{{QStringLiteral("conversation_id"), id},
                         {QStringLiteral("id"), id},
                         {QStringLiteral("is_group"), row.isGroup},
                         {QStringLiteral("updated_at"), isoUtc(row.lastActivity)}};
        // A group shows its stored name, and its group id is the conversation id itself.
        if (row.isGroup) {
            item.insert(QStringLiteral("name"), row.name);
            item.insert(QStringLiteral("group_id"), id);
        } else {
            // A one-to-one shows the other member; if that member is absent, no recipient fields
            // are added.
            QSqlQuery other = m_ctx.db.run(
                QStringLiteral("SELECT u.id, u.nickname, u.avatar_url FROM members m "
                               "JOIN users u ON u.id = m.user_id "
                               "WHERE m.conversation_id = ? AND m.user_id <> ? LIMIT 1"),
                {row.id, userId});
            if (other.next()) {
                item.insert(QStringLiteral("recipient_id"),
                            ids::make(ids::user, other.value(0).toLongLong()));
                item.insert(QStringLiteral("name"), other.value(1).toString());
                item.insert(QStringLiteral("recipient_name"), other.value(1).toString());
                if (!other.value(2).toString().isEmpty()) {
                    item.insert(QStringLiteral("avatar"), other.value(2).toString());
                }
            }
        }
        // The preview is the message with the highest id. A recalled message shows the fixed
        // preview, and groups prefix the sender's nickname, e.g. "Ann: hello". A conversation
        // without messages gets an empty string.
        QSqlQuery last = m_ctx.db.run(
            QStringLiteral("SELECT m.content, m.is_recalled, u.nickname FROM messages m "
                           "JOIN users u ON u.id = m.sender_id WHERE m.conversation_id = ? "
                           "ORDER BY m.id DESC LIMIT 1"),
            {row.id});
        QString preview;
        if (last.next()) {
            preview = last.value(1).toBool() ? kRecalledPreview : last.value(0).toString();
            if (row.isGroup) {
                preview = last.value(2).toString() + QStringLiteral(": ") + preview;
            }
        }
        item.insert(QStringLiteral("last_message"), preview);
        // Unread means other users' messages above the read mark. For example, with the mark at
        // 40, messages 41 and 42 from others and 43 of one's own give 2.
        item.insert(QStringLiteral("unread_count"),
                    m_ctx.db
                        .scalar(QStringLiteral("SELECT COUNT(*) FROM messages WHERE "
                                               "conversation_id = ? AND id > ? AND sender_id <> ?"),
                                {row.id, row.lastRead, userId})
                        .toInt());
        out.append(item);
    }
    return out;
}

// Returns the existing one-to-one when there is one. `direct_key` orders the pair, so (7, 3) and
// (3, 7) both give "3:7". The conversation row and both member rows are written in one
// transaction.
qint64 ConversationService::openDirect(qint64 a, qint64 b)
{
    if (const auto existing = m_members.directConversation(a, b)) {
        return *existing;
    }
    const qint64 now = m_ctx.now();
    Transaction tx(m_ctx.db);
    QSqlQuery insert =
        m_ctx.db.run(QStringLiteral("INSERT INTO conversations (is_group, direct_key, created_at, "
                                    "last_activity) VALUES (0, ?, ?, ?)"),
                     {QStringLiteral("%1:%2").arg(qMin(a, b)).arg(qMax(a, b)), now, now});
    const qint64 id = m_ctx.db.lastInsertId(insert);
    m_ctx.db.run(QStringLiteral("INSERT INTO members (conversation_id, user_id, joined_at) "
                                "VALUES (?, ?, ?), (?, ?, ?)"),
                 {id, a, now, id, b, now});
    tx.commit();
    return id;
}

QJsonObject ConversationService::getOrCreate(qint64 userId, const QString &recipientId)
{
    if (recipientId.isEmpty()) {
        throw ApiError::badRequest(QStringLiteral("recipient_id required"));
    }
    const UserRow recipient = m_users.require(recipientId);
    if (recipient.id == userId) {
        throw ApiError::badRequest(QStringLiteral("cannot chat with yourself"));
    }
    // An existing one-to-one is reopened even when the pair may no longer chat privately; only
    // creating a new one requires `mayChatPrivately`.
    if (!m_members.directConversation(userId, recipient.id) &&
        !m_members.mayChatPrivately(userId, recipient.id)) {
        throw ApiError::forbidden(QStringLiteral("not friends"));
    }
    const qint64 id = openDirect(userId, recipient.id);
    return QJsonObject{{QStringLiteral("conversation_id"), ids::make(ids::conversation, id)},
                       {QStringLiteral("recipient_id"), ids::make(ids::user, recipient.id)},
                       {QStringLiteral("name"), recipient.nickname},
                       {QStringLiteral("is_group"), false}};
}

// Pages backwards from `beforeId`, which is exclusive; an empty cursor means the newest messages.
// The query takes the newest `limit` rows below the cursor, and the loop below reverses them to
// oldest first. For example, with ids 1 to 10, limit 3 and before 8, the query yields 7, 6, 5 and
// the reply is 5, 6, 7. The next page then uses before 5.
QJsonArray ConversationService::messages(qint64 userId, const QString &conversationId, int limit,
                                         const QString &beforeId)
{
    purgeExpired();
    const MemberRow member = m_members.resolve(userId, conversationId);
    qint64 before = std::numeric_limits<qint64>::max();
    if (!beforeId.isEmpty()) {
        const auto row = ids::parse(ids::message, beforeId);
        if (!row) {
            throw ApiError::badRequest(QStringLiteral("invalid before"));
        }
        before = *row;
    }
    QSqlQuery query =
        m_ctx.db.run(kMessageColumns + QStringLiteral("WHERE m.conversation_id = ? AND m.id < ? "
                                                      "ORDER BY m.id DESC LIMIT ?"),
                     {member.conversationId, before, limit});
    QList<QJsonObject> newestFirst;
    while (query.next()) {
        newestFirst.append(messageJson(query));
    }
    QJsonArray out;
    for (auto it = newestFirst.crbegin(); it != newestFirst.crend(); ++it) {
        out.append(*it);
    }
    return out;
}

// Sets the caller's mark to the highest message id in the conversation (0 when it is empty), so
// everything present counts as read, not just up to a given message.
void ConversationService::markRead(qint64 userId, const QString &conversationId)
{
    const MemberRow member = m_members.resolve(userId, conversationId);
    m_ctx.db.run(
        QStringLiteral("UPDATE members SET last_read_message_id = "
                       "(SELECT COALESCE(MAX(id), 0) FROM messages WHERE conversation_id = ?) "
                       "WHERE conversation_id = ? AND user_id = ?"),
        {member.conversationId, member.conversationId, userId});
}

// The same three writes as `send`, text only and with no expiry: insert the message, bump the
// conversation's activity and mark the sender as having read it. No notice is sent.
qint64 ConversationService::insertMessage(qint64 conversationId, qint64 senderId,
                                          const QString &content, qint64 at)
{
    Transaction tx(m_ctx.db);
    QSqlQuery insert = m_ctx.db.run(
        QStringLiteral("INSERT INTO messages (conversation_id, sender_id, msg_type, content, "
                       "created_at) VALUES (?, ?, 'text', ?, ?)"),
        {conversationId, senderId, content, at});
    const qint64 id = m_ctx.db.lastInsertId(insert);
    m_ctx.db.run(QStringLiteral("UPDATE conversations SET last_activity = ? WHERE id = ?"),
                 {at, conversationId});
    m_ctx.db.run(QStringLiteral("UPDATE members SET last_read_message_id = ? "
                                "WHERE conversation_id = ? AND user_id = ?"),
                 {id, conversationId, senderId});
    tx.commit();
    return id;
}

QJsonObject ConversationService::send(qint64 userId, const QJsonObject &body,
                                      const QByteArray &originSession)
{
    const JsonInput in(body);
    const QString conversationText =
        in.idText(QStringLiteral("conversation_id")).value_or(QString());
    const QString recipientText = in.idText(QStringLiteral("recipient_id")).value_or(QString());
    const QString type =
        in.optionalText(QStringLiteral("msg_type"), 16).value_or(QStringLiteral("text"));
    if (type != QStringLiteral("text")) {
        throw ApiError::badRequest(QStringLiteral("only text messages are supported"));
    }
    const QString content = in.rawText(QStringLiteral("content"), limits::messageChars);
    if (content.trimmed().isEmpty()) {
        throw ApiError::badRequest(QStringLiteral("content required"));
    }
    // Seconds; 0 means the message never expires.
    const qint64 burnAfter =
        in.integer(QStringLiteral("burn_after"), 0, maxBurnAfterSeconds).value_or(0);

    // The conversation named, or else the one-to-one with the recipient (a chat opened from
    // the friends list before its conversation existed names the user in both members).
    std::optional<MemberRow> member;
    // A valid conversation id wins. Otherwise `recipient_id` is used, or, failing that, a user id
    // given as `conversation_id`, which opens or reuses the one-to-one through `getOrCreate`.
    if (ids::parse(ids::conversation, conversationText)) {
        member = m_members.resolve(userId, conversationText);
    } else {
        QString other = ids::parse(ids::user, recipientText) ? recipientText : conversationText;
        if (!ids::parse(ids::user, other)) {
            throw ApiError::badRequest(QStringLiteral("conversation_id required"));
        }
        // `getOrCreate` returns an id it built itself, so parsing it back succeeds. `openDirect`
        // has inserted both members, so `find` yields the caller's row.
        const qint64 id =
            ids::parse(
                ids::conversation,
                getOrCreate(userId, other).value(QStringLiteral("conversation_id")).toString())
                .value();
        member = m_members.find(id, userId);
    }
    const qint64 now = m_ctx.now();
    // Mutes are checked against the same time that is stored as the message's creation time.
    if (member->isMutedAt(now)) {
        throw ApiError::forbidden(QStringLiteral("you are muted in this group"));
    }

    // Moving the sender's read mark to the new message inside the same transaction keeps the
    // sender's own messages out of their unread count.
    Transaction tx(m_ctx.db);
    QSqlQuery insert = m_ctx.db.run(
        QStringLiteral("INSERT INTO messages (conversation_id, sender_id, msg_type, content, "
                       "created_at, burn_after, expires_at) VALUES (?, ?, ?, ?, ?, ?, ?)"),
        {member->conversationId, userId, type, content, now, burnAfter,
         burnAfter > 0 ? QVariant(now + burnAfter * 1000)
                       : QVariant(QMetaType(QMetaType::LongLong))});
    const qint64 messageId = m_ctx.db.lastInsertId(insert);
    m_ctx.db.run(QStringLiteral("UPDATE conversations SET last_activity = ? WHERE id = ?"),
                 {now, member->conversationId});
    m_ctx.db.run(QStringLiteral("UPDATE members SET last_read_message_id = ? "
                                "WHERE conversation_id = ? AND user_id = ?"),
                 {messageId, member->conversationId, userId});
    tx.commit();

    // The stored row is read back to get the sender's nickname and avatar and the formatted times;
    // `finish` releases the query before the notice goes out.
    QSqlQuery row = m_ctx.db.run(kMessageColumns + QStringLiteral("WHERE m.id = ?"), {messageId});
    row.next();
    const QJsonObject message = messageJson(row);
    row.finish();

    QJsonObject payload{
        {QStringLiteral("conversation_id"), message.value(QStringLiteral("conversation_id"))},
        {QStringLiteral("message_id"), message.value(QStringLiteral("id"))},
        {QStringLiteral("content"), content},
        {QStringLiteral("sender_id"), message.value(QStringLiteral("sender_id"))},
        {QStringLiteral("sender_name"), message.value(QStringLiteral("sender_name"))},
        {QStringLiteral("msg_type"), type},
        {QStringLiteral("created_at"), message.value(QStringLiteral("created_at"))},
        {QStringLiteral("burn_after"), burnAfter},
        {QStringLiteral("is_group"), member->isGroup}};
    if (message.contains(QStringLiteral("sender_avatar"))) {
        payload.insert(QStringLiteral("sender_avatar"),
                       message.value(QStringLiteral("sender_avatar")));
    }
    // The sender's other sessions (other devices) learn of the message this way. The sending
    // session itself is left out: its client shows the message already under an id of its own
    // and could not recognise the echo as the same message, so it would show it twice.
    m_ctx.send(m_members.memberIds(member->conversationId), QStringLiteral("new_message"), payload,
               originSession);
    return message;
}

// An unparsable id, a missing or expired message and a conversation the caller is not in all give
// the same 404, so the answer does not distinguish them.
QJsonObject ConversationService::recall(qint64 userId, const QString &messageId)
{
    const auto row = ids::parse(ids::message, messageId);
    if (!row) {
        throw ApiError::notFound(QStringLiteral("message not found"));
    }
    QSqlQuery query = m_ctx.db.run(
        QStringLiteral("SELECT conversation_id, sender_id, created_at, is_recalled, expires_at "
                       "FROM messages WHERE id = ?"),
        {*row});
    const qint64 now = m_ctx.now();
    if (!query.next() || (!query.value(4).isNull() && query.value(4).toLongLong() <= now)) {
        throw ApiError::notFound(QStringLiteral("message not found"));
    }
    const qint64 conversationId = query.value(0).toLongLong();
    const qint64 senderId = query.value(1).toLongLong();
    const qint64 createdAt = query.value(2).toLongLong();
    const bool recalled = query.value(3).toBool();
    // The query is finished before the membership lookup runs further queries.
    query.finish();
    if (!m_members.find(conversationId, userId)) {
        throw ApiError::notFound(QStringLiteral("message not found"));
    }
    if (senderId != userId) {
        throw ApiError::forbidden(QStringLiteral("only the sender can recall a message"));
    }
    const QJsonObject result{
        {QStringLiteral("message_id"), messageId},
        {QStringLiteral("conversation_id"), ids::make(ids::conversation, conversationId)}};
    // Recalling an already recalled message returns the same result again, with no window check
    // and no second notice.
    if (recalled) {
        return result;
    }
    // The window is inclusive: a recall exactly `recallWindowMs` after creation is still allowed.
    if (now - createdAt > recallWindowMs) {
        throw ApiError::forbidden(QStringLiteral("recall window has passed"));
    }
    // The text is dropped, not hidden: a recalled message is gone from the server too.
    m_ctx.db.run(QStringLiteral("UPDATE messages SET is_recalled = 1, content = '' WHERE id = ?"),
                 {*row});
    // Every member is notified, including every session of the recaller.
    m_ctx.send(m_members.memberIds(conversationId), QStringLiteral("message_recalled"), result);
    return result;
}

// Non-members are ignored silently. The typist is removed from the recipients, so none of their
// own connections receive it.
void ConversationService::typing(qint64 userId, const QString &conversationId)
{
    const auto member = m_members.tryResolve(userId, conversationId);
    if (!member) {
        return;
    }
    QList<qint64> others = m_members.memberIds(member->conversationId);
    others.removeAll(userId);
    m_ctx.send(others, QStringLiteral("typing"),
               QJsonObject{{QStringLiteral("conversation_id"),
                            ids::make(ids::conversation, member->conversationId)},
                           {QStringLiteral("user_id"), ids::make(ids::user, userId)}});
}

} // namespace corvella::server::chat
