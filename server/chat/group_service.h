#pragma once

// Group conversations: creation, settings, membership and roles. A group's id is its
// conversation's id. Roles: one owner, any number of admins, members.
//
// Who may do what:
// - every member reads the member list and invites own friends;
// - owner and admins edit name, announcement and the private-chat switch;
// - the owner removes or mutes anyone but itself; an admin only plain members;
// - only the owner promotes, demotes, transfers ownership and dissolves;
// - removing oneself is leaving; the owner must transfer ownership (or dissolve) first.

#include "chat_context.h"
#include "membership.h"
#include "user_directory.h"

#include <QJsonArray>
#include <QJsonObject>

namespace corvella::server::chat {

struct GroupMembers {
    QJsonArray members;
    QString announcement;
    QString groupName;
    bool disablePrivateChat = false;
};

class GroupService {
public:
    static constexpr qint64 maxMuteMinutes = 366 * 24 * 60;

    explicit GroupService(ChatContext &context);

    QJsonObject create(qint64 ownerId, const QJsonObject &body);
    void update(qint64 userId, const QString &groupId, const QJsonObject &body);
    void dissolve(qint64 userId, const QString &groupId);
    GroupMembers members(qint64 userId, const QString &groupId);
    QJsonObject addMembers(qint64 userId, const QString &groupId, const QJsonObject &body);
    void removeMember(qint64 userId, const QString &groupId, const QString &targetId);
    void mute(qint64 userId, const QString &groupId, const QString &targetId,
              const QJsonObject &body);
    void setRole(qint64 userId, const QString &groupId, const QString &targetId,
                 const QJsonObject &body);
    void transfer(qint64 userId, const QString &groupId, const QJsonObject &body);

    // Demo data: a group with these members (the first is the owner), no friendship checks.
    qint64 createDirect(const QString &name, const QList<qint64> &memberIds);

private:
    // The caller's membership of an existing group: 404 when there is no such group, 403
    // when the caller is not in it.
    MemberRow requireMember(qint64 userId, const QString &groupId);
    MemberRow requireTarget(qint64 groupId, const QString &targetId);

    ChatContext &m_ctx;
    Membership m_members;
    UserDirectory m_users;
};

} // namespace corvella::server::chat
