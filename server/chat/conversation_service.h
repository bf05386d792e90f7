#pragma once

// Conversations and their messages: the conversation list with previews and unread counts,
// one-to-one get-or-create, sending, listing, recalling, read marks, burn-after expiry and the
// typing relay.

#include "chat_context.h"
#include "membership.h"
#include "user_directory.h"

#include <QJsonArray>
#include <QJsonObject>

namespace corvella::server::chat {

class ConversationService {
public:
    static constexpr qint64 recallWindowMs = 120 * 1000;
    static constexpr qint64 maxBurnAfterSeconds = 7 * 24 * 3600;

    explicit ConversationService(ChatContext &context);

    QJsonArray list(qint64 userId);
    QJsonObject getOrCreate(qint64 userId, const QString &recipientId);
    // Newest `limit` messages (before the message `beforeId`, when given), oldest first.
    QJsonArray messages(qint64 userId, const QString &conversationId, int limit,
                        const QString &beforeId);
    void markRead(qint64 userId, const QString &conversationId);
    // The "new_message" notice goes to every member's connections except those of
    // `originSession` (the token hash of the sending session), which has the message already.
    QJsonObject send(qint64 userId, const QJsonObject &body, const QByteArray &originSession = {});
    QJsonObject recall(qint64 userId, const QString &messageId);
    // Relays a typing signal to the other members; a non-member's signal is dropped.
    void typing(qint64 userId, const QString &conversationId);

    // Deletes every message whose burn time has passed; returns how many.
    int purgeExpired();

    // Demo data: a message stored as if sent at `at`.
    qint64 insertMessage(qint64 conversationId, qint64 senderId, const QString &content, qint64 at);
    qint64 openDirect(qint64 a, qint64 b);

private:
    QJsonObject messageJson(QSqlQuery &row) const;

    ChatContext &m_ctx;
    Membership m_members;
    UserDirectory m_users;
};

} // namespace corvella::server::chat
