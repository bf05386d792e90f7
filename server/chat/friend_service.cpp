/*
 * Handles friend requests and friendships over the friend_requests and friendships tables. A
 * friendship is stored as two mirrored rows, so a user's friends are read with a single user_id
 * filter, and befriend always writes both. sendRequest turns a pending request from the other side
 * into acceptance and refreshes the sender's own pending request instead of adding another.
 * handleRequest lets only the recipient accept or reject a still-pending request. Changes run in a
 * Transaction, and notices through m_ctx.send go out only after commit(), so no one hears of a
 * change that was rolled back.
 */
#include "friend_service.h"

#include "api_error.h"
#include "ids.h"
#include "json_input.h"
#include "text_limits.h"

namespace corvella::server::chat {

FriendService::FriendService(ChatContext &context) : m_ctx(context), m_users(context.db)
{
}

void FriendService::befriend(qint64 a, qint64 b)
{
    const qint64 now = m_ctx.now();
    // INSERT OR IGNORE on the (user_id, friend_id) key makes this repeatable: an existing pair is
    // kept and no error is raised.
    m_ctx.db.run(
        QStringLiteral("INSERT OR IGNORE INTO friendships (user_id, friend_id, created_at) "
                       "VALUES (?, ?, ?), (?, ?, ?)"),
        {a, b, now, b, a, now});
}

// The status is not checked here; both callers first select or test for a pending request and call
// this inside their own Transaction.
void FriendService::accept(qint64 requestId, qint64 fromId, qint64 toId)
{
    m_ctx.db.run(QStringLiteral("UPDATE friend_requests SET status = 'accepted', updated_at = ? "
                                "WHERE id = ?"),
                 {m_ctx.now(), requestId});
    befriend(fromId, toId);
}

QJsonObject FriendService::sendRequest(qint64 fromId, const QJsonObject &body)
{
    const JsonInput in(body);
    const QString friendId = in.idText(QStringLiteral("friend_id")).value_or(QString());
    const QString message =
        in.optionalText(QStringLiteral("request_msg"), limits::requestMessageChars)
            .value_or(QString());
    // A missing or non-id friend_id reaches here as an empty string and is rejected.
    if (friendId.isEmpty()) {
        throw ApiError::badRequest(QStringLiteral("friend_id required"));
    }
    const UserRow target = m_users.require(friendId);
    if (target.id == fromId) {
        throw ApiError::badRequest(QStringLiteral("cannot add yourself"));
    }
    if (m_users.areFriends(fromId, target.id)) {
        throw ApiError::conflict(QStringLiteral("already friends"));
    }
    const UserRow sender = *m_users.find(fromId);
    const qint64 now = m_ctx.now();

    Transaction tx(m_ctx.db);
    // They asked us first: asking back is agreeing.
    const QVariant theirs = m_ctx.db.scalar(
        QStringLiteral("SELECT id FROM friend_requests WHERE from_id = ? AND to_id = ? "
                       "AND status = 'pending' ORDER BY id LIMIT 1"),
        {target.id, fromId});
    if (theirs.isValid()) {
        accept(theirs.toLongLong(), target.id, fromId);
        tx.commit();
        const QJsonObject payload{
            {QStringLiteral("request_id"), ids::make(ids::request, theirs.toLongLong())}};
        // Both users are told, since each now has a new friend.
        m_ctx.send({target.id, fromId}, QStringLiteral("friend_accepted"), payload);
        return QJsonObject{{QStringLiteral("id"), ids::make(ids::request, theirs.toLongLong())},
                           {QStringLiteral("status"), QStringLiteral("accepted")}};
    }
    // Asking again while a request waits refreshes its greeting instead of piling up requests.
    const QVariant ours = m_ctx.db.scalar(
        QStringLiteral("SELECT id FROM friend_requests WHERE from_id = ? AND to_id = ? "
                       "AND status = 'pending' ORDER BY id LIMIT 1"),
        {fromId, target.id});
    qint64 requestId = 0;
    if (ours.isValid()) {
        requestId = ours.toLongLong();
        m_ctx.db.run(QStringLiteral("UPDATE friend_requests SET message = ?, updated_at = ? "
                                    "WHERE id = ?"),
                     {message, now, requestId});
    } else {
        QSqlQuery insert = m_ctx.db.run(
            QStringLiteral("INSERT INTO friend_requests (from_id, to_id, message, status, "
                           "created_at, updated_at) VALUES (?, ?, ?, 'pending', ?, ?)"),
            {fromId, target.id, message, now, now});
        requestId = m_ctx.db.lastInsertId(insert);
    }
    tx.commit();
    // Only a newly created request notifies the target; a refreshed greeting goes out silently.
    if (!ours.isValid()) {
        m_ctx.send({target.id}, QStringLiteral("friend_request"),
                   QJsonObject{{QStringLiteral("request_id"), ids::make(ids::request, requestId)},
                               {QStringLiteral("from_id"), ids::make(ids::user, fromId)},
                               {QStringLiteral("nickname"), sender.nickname}});
    }
    return QJsonObject{{QStringLiteral("id"), ids::make(ids::request, requestId)},
                       {QStringLiteral("status"), QStringLiteral("pending")}};
}

QJsonObject FriendService::handleRequest(qint64 userId, const QString &requestId,
                                         const QJsonObject &body)
{
    const QString action = JsonInput(body).text(QStringLiteral("action"), 16);
    if (action != QStringLiteral("accept") && action != QStringLiteral("reject")) {
        throw ApiError::badRequest(QStringLiteral("action must be accept or reject"));
    }
    // A malformed id gets the same answer as an unknown one, so the two cannot be told apart.
    const auto row = ids::parse(ids::request, requestId);
    if (!row) {
        throw ApiError::notFound(QStringLiteral("request not found"));
    }
    Transaction tx(m_ctx.db);
    QSqlQuery query = m_ctx.db.run(
        QStringLiteral("SELECT from_id, to_id, status FROM friend_requests WHERE id = ?"), {*row});
    // Someone else's request is reported as missing: its existence is not ours to learn.
    if (!query.next() || query.value(1).toLongLong() != userId) {
        throw ApiError::notFound(QStringLiteral("request not found"));
    }
    const qint64 fromId = query.value(0).toLongLong();
    const QString status = query.value(2).toString();
    // finish() ends the active SELECT before the UPDATE statements below run on the same
    // connection.
    query.finish();
    // A request already accepted or rejected answers with a conflict, so a second accept of the
    // same request gets 409.
    if (status != QStringLiteral("pending")) {
        throw ApiError::conflict(QStringLiteral("request already handled"));
    }
    if (action == QStringLiteral("accept")) {
        accept(*row, fromId, userId);
    } else {
        m_ctx.db.run(QStringLiteral("UPDATE friend_requests SET status = 'rejected', "
                                    "updated_at = ? WHERE id = ?"),
                     {m_ctx.now(), *row});
    }
    tx.commit();
    if (action == QStringLiteral("accept")) {
        // The request id is echoed as the caller sent it, and both the requester and the accepter
        // are notified.
        m_ctx.send({fromId, userId}, QStringLiteral("friend_accepted"),
                   QJsonObject{{QStringLiteral("request_id"), requestId},
                               {QStringLiteral("user_id"), ids::make(ids::user, userId)}});
    }
    return QJsonObject{{QStringLiteral("id"), requestId},
                       {QStringLiteral("status"), action == QStringLiteral("accept")
                                                      ? QStringLiteral("accepted")
                                                      : QStringLiteral("rejected")}};
}

QJsonArray FriendService::list(qint64 userId, const QString &status)
{
    QJsonArray out;
    // Pending means incoming requests only, newest first; from_id and user_id both carry the
    // sender.
    if (status == QStringLiteral("pending")) {
        QSqlQuery rows = m_ctx.db.run(
            QStringLiteral("SELECT r.id, r.from_id, u.nickname, u.avatar_url, r.message, "
                           "r.created_at FROM friend_requests r JOIN users u ON u.id = r.from_id "
                           "WHERE r.to_id = ? AND r.status = 'pending' ORDER BY r.id DESC"),
            {userId});
        while (rows.next()) {
            QJsonObject item{
                {QStringLiteral("id"), ids::make(ids::request, rows.value(0).toLongLong())},
                {QStringLiteral("from_id"), ids::make(ids::user, rows.value(1).toLongLong())},
                {QStringLiteral("user_id"), ids::make(ids::user, rows.value(1).toLongLong())},
                {QStringLiteral("nickname"), rows.value(2).toString()},
                {QStringLiteral("request_msg"), rows.value(4).toString()},
                {QStringLiteral("created_at"), isoUtc(rows.value(5).toLongLong())}};
            // The avatar key is set only when the user has one, so clients see it absent rather
            // than empty.
            if (!rows.value(3).toString().isEmpty()) {
                item.insert(QStringLiteral("avatar"), rows.value(3).toString());
            }
            out.append(item);
        }
        return out;
    }
    // Any status other than pending or accepted, an empty one included, is a bad request.
    if (status != QStringLiteral("accepted")) {
        throw ApiError::badRequest(QStringLiteral("status must be accepted or pending"));
    }
    // The accepted list reads the mirrored rows, sorted by nickname without regard to case, with
    // the id breaking ties so the order is stable.
    QSqlQuery rows = m_ctx.db.run(
        QStringLiteral("SELECT u.id, u.nickname, u.avatar_url, u.phone FROM friendships f "
                       "JOIN users u ON u.id = f.friend_id WHERE f.user_id = ? "
                       "ORDER BY u.nickname COLLATE NOCASE, u.id"),
        {userId});
    while (rows.next()) {
        const QString id = ids::make(ids::user, rows.value(0).toLongLong());
        QJsonObject item{{QStringLiteral("friend_id"), id},
                         {QStringLiteral("id"), id},
                         {QStringLiteral("nickname"), rows.value(1).toString()},
                         {QStringLiteral("phone"), rows.value(3).toString()}};
        if (!rows.value(2).toString().isEmpty()) {
            item.insert(QStringLiteral("avatar"), rows.value(2).toString());
        }
        out.append(item);
    }
    return out;
}

} // namespace corvella::server::chat
