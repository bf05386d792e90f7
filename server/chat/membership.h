#pragma once

// Who belongs to which conversation, and in what role: the checks behind every message and
// group operation.

#include "database.h"

#include <QList>
#include <QString>

#include <optional>

namespace corvella::server::chat {

struct MemberRow {
    qint64 conversationId = 0;
    qint64 userId = 0;
    bool isGroup = false;
    QString role; // "owner", "admin" or "member"
    std::optional<qint64> mutedUntil;

    bool isMutedAt(qint64 now) const { return mutedUntil && *mutedUntil > now; }
};

class Membership {
public:
    explicit Membership(Database &db) : m_db(db) {}

    std::optional<MemberRow> find(qint64 conversationId, qint64 userId);
    QList<qint64> memberIds(qint64 conversationId);
    std::optional<qint64> directConversation(qint64 a, qint64 b);

    // The conversation a user means by an id text: a conversation id of which the user is a
    // member (403 when not, 404 when it does not exist), or the user id of the other party of
    // an existing one-to-one conversation (404 when there is none).
    MemberRow resolve(qint64 userId, const QString &idText);
    // Like resolve, but nothing instead of an error (typing signals are dropped quietly).
    std::optional<MemberRow> tryResolve(qint64 userId, const QString &idText);

    // Whether `a` may open a one-to-one conversation with `b`: friends, or members of a common
    // group that allows private chats.
    bool mayChatPrivately(qint64 a, qint64 b);

private:
    Database &m_db;
};

} // namespace corvella::server::chat
