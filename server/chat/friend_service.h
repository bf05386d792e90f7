#pragma once

// Friend requests and friendships. A friendship is stored in both directions.

#include "chat_context.h"
#include "user_directory.h"

#include <QJsonArray>
#include <QJsonObject>

namespace corvella::server::chat {

class FriendService {
public:
    explicit FriendService(ChatContext &context);

    QJsonObject sendRequest(qint64 fromId, const QJsonObject &body);
    QJsonObject handleRequest(qint64 userId, const QString &requestId, const QJsonObject &body);
    // status "accepted": the friends; "pending": requests waiting for this user's answer.
    QJsonArray list(qint64 userId, const QString &status);

    // Makes two users friends at once (demo data).
    void befriend(qint64 a, qint64 b);

private:
    void accept(qint64 requestId, qint64 fromId, qint64 toId);

    ChatContext &m_ctx;
    UserDirectory m_users;
};

} // namespace corvella::server::chat
