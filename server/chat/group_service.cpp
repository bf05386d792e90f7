/*
 * Implements group conversations on the conversations and members tables. Each public operation
 * first turns the caller and group id into a MemberRow through requireMember. It then compares
 * roles with the helpers below, and writes only after those checks pass. Bad input is rejected
 * through JsonInput and ApiError, mostly before any write. Multi-row writes run inside a
 * Transaction that is committed at the end, and createDirect is the writer behind create.
 */
#include "group_service.h"

#include "api_error.h"
#include "ids.h"
#include "json_input.h"
#include "text_limits.h"

namespace corvella::server::chat {

namespace {

// These texts are stored verbatim in members.role. The SQL CASE in members() and the literal
// 'member', 'admin' and 'owner' texts in addMembers and transfer must match them.
const QString kOwner = QStringLiteral("owner");
const QString kAdmin = QStringLiteral("admin");
const QString kMember = QStringLiteral("member");

bool isManager(const MemberRow &row)
{
    return row.role == kOwner || row.role == kAdmin;
}

// Whether `actor` outranks `target` enough to remove or mute it.
bool mayManage(const MemberRow &actor, const MemberRow &target)
{
    // Nobody manages themselves, so removeMember handles self-removal separately as leaving.
    // Examples: owner over admin gives true, admin over admin gives false, admin over member gives
    // true.
    if (actor.userId == target.userId) {
        return false;
    }
    return actor.role == kOwner || (actor.role == kAdmin && target.role == kMember);
}

} // namespace

GroupService::GroupService(ChatContext &context)
    : m_ctx(context), m_members(context.db), m_users(context.db)
{
}

MemberRow GroupService::requireMember(qint64 userId, const QString &groupId)
{
    // An unparsable id, an id of another kind, a missing row and a one-to-one conversation
    // (is_group 0) all end in the same 404.
    const auto row = ids::parse(ids::conversation, groupId);
    const bool exists =
        row &&
        m_ctx.db
            .scalar(QStringLiteral("SELECT 1 FROM conversations WHERE id = ? AND is_group = 1"),
                    {*row})
            .isValid();
    if (!exists) {
        throw ApiError::notFound(QStringLiteral("group not found"));
    }
    // The group is known to exist here, so a missing membership row means 403 rather than 404.
    const auto member = m_members.find(*row, userId);
    if (!member) {
        throw ApiError::forbidden(QStringLiteral("not a group member"));
    }
    return *member;
}

MemberRow GroupService::requireTarget(qint64 groupId, const QString &targetId)
{
    const auto user = ids::parse(ids::user, targetId);
    // An id that does not parse as a user and a user outside this group both give 404.
    const auto member = user ? m_members.find(groupId, *user) : std::nullopt;
    if (!member) {
        throw ApiError::notFound(QStringLiteral("member not found"));
    }
    return *member;
}

qint64 GroupService::createDirect(const QString &name, const QList<qint64> &memberIds)
{
    const qint64 now = m_ctx.now();
    Transaction tx(m_ctx.db);
    QSqlQuery insert = m_ctx.db.run(
        QStringLiteral("INSERT INTO conversations (is_group, name, created_at, last_activity) "
                       "VALUES (1, ?, ?, ?)"),
        {name, now, now});
    const qint64 id = m_ctx.db.lastInsertId(insert);
    // Index 0 becomes owner and the rest members, so callers put the owner first. OR IGNORE skips
    // a row that would violate a table constraint instead of aborting the transaction.
    for (qsizetype i = 0; i < memberIds.size(); ++i) {
        m_ctx.db.run(QStringLiteral("INSERT OR IGNORE INTO members (conversation_id, user_id, "
                                    "role, joined_at) VALUES (?, ?, ?, ?)"),
                     {id, memberIds.at(i), i == 0 ? kOwner : kMember, now});
    }
    tx.commit();
    return id;
}

QJsonObject GroupService::create(qint64 ownerId, const QJsonObject &body)
{
    const JsonInput in(body);
    const QString name = in.text(QStringLiteral("name"), limits::groupNameChars);
    const QStringList memberTexts =
        in.idList(QStringLiteral("member_ids"), limits::groupInviteBatch);
    // The owner is seeded first so createDirect gives it the owner role. Its own id in member_ids
    // is skipped, so it is not added twice.
    QList<qint64> memberIds{ownerId};
    for (const QString &text : memberTexts) {
        // Every listed user is checked before anything is written, so one unknown or non-friend id
        // fails the request with no group created.
        const UserRow user = m_users.require(text);
        if (user.id == ownerId) {
            continue;
        }
        if (!m_users.areFriends(ownerId, user.id)) {
            throw ApiError::forbidden(QStringLiteral("only friends can be added"));
        }
        memberIds.append(user.id);
    }
    const qint64 id = createDirect(name, memberIds);
    const QString publicId = ids::make(ids::conversation, id);
    // The same public id, e.g. "c7" for row 7, is returned under three keys.
    return QJsonObject{{QStringLiteral("id"), publicId},
                       {QStringLiteral("group_id"), publicId},
                       {QStringLiteral("conversation_id"), publicId},
                       {QStringLiteral("name"), name}};
}

void GroupService::update(qint64 userId, const QString &groupId, const QJsonObject &body)
{
    const MemberRow me = requireMember(userId, groupId);
    const JsonInput in(body);
    const auto name = in.optionalText(QStringLiteral("name"), limits::groupNameChars);
    const auto announcement =
        in.optionalText(QStringLiteral("announcement"), limits::announcementChars);
    const auto disablePrivate = in.boolean(QStringLiteral("disable_private_chat"));
    // At least one field must be present. A disable_private_chat of false still counts, because
    // only absence gives an empty optional.
    if (!name && !announcement && !disablePrivate) {
        throw ApiError::badRequest(QStringLiteral("nothing to update"));
    }
    // optionalText trims, so a name of only spaces arrives empty and is refused. An empty
    // announcement is accepted and clears it.
    if (name && name->isEmpty()) {
        throw ApiError::badRequest(QStringLiteral("name required"));
    }
    // Input is validated before the role check, so a malformed body from a plain member gets 400
    // rather than 403.
    if (!isManager(me)) {
        throw ApiError::forbidden(
            QStringLiteral("only the owner or an admin can change the group"));
    }
    Transaction tx(m_ctx.db);
    if (name) {
        m_ctx.db.run(QStringLiteral("UPDATE conversations SET name = ? WHERE id = ?"),
                     {*name, me.conversationId});
    }
    if (announcement) {
        m_ctx.db.run(QStringLiteral("UPDATE conversations SET announcement = ? WHERE id = ?"),
                     {*announcement, me.conversationId});
    }
    if (disablePrivate) {
        m_ctx.db.run(
            QStringLiteral("UPDATE conversations SET disable_private_chat = ? WHERE id = ?"),
            {*disablePrivate ? 1 : 0, me.conversationId});
    }
    tx.commit();
}

void GroupService::dissolve(qint64 userId, const QString &groupId)
{
    const MemberRow me = requireMember(userId, groupId);
    if (me.role != kOwner) {
        throw ApiError::forbidden(QStringLiteral("only the owner can dissolve the group"));
    }
    // Ids are collected before the delete because the member rows vanish with the conversation.
    // The notice then reaches everyone who was in it, the owner included.
    const QList<qint64> memberIds = m_members.memberIds(me.conversationId);
    // Members and messages go with it (ON DELETE CASCADE).
    m_ctx.db.run(QStringLiteral("DELETE FROM conversations WHERE id = ?"), {me.conversationId});
    m_ctx.send(memberIds, QStringLiteral("group_dissolved"),
               QJsonObject{{QStringLiteral("group_id"), groupId},
                           {QStringLiteral("conversation_id"), groupId}});
}

GroupMembers GroupService::members(qint64 userId, const QString &groupId)
{
    const MemberRow me = requireMember(userId, groupId);
    GroupMembers out;
    {
        QSqlQuery group = m_ctx.db.run(
            QStringLiteral("SELECT name, announcement, disable_private_chat FROM conversations "
                           "WHERE id = ?"),
            {me.conversationId});
        group.next();
        out.groupName = group.value(0).toString();
        out.announcement = group.value(1).toString();
        out.disablePrivateChat = group.value(2).toBool();
    }
    const qint64 now = m_ctx.now();
    // Owner first, then admins, then the rest. Ties are ordered by join time and then user id, so
    // the order is stable.
    QSqlQuery rows = m_ctx.db.run(
        QStringLiteral("SELECT u.id, u.nickname, u.avatar_url, m.role, m.muted_until "
                       "FROM members m JOIN users u ON u.id = m.user_id "
                       "WHERE m.conversation_id = ? ORDER BY CASE m.role WHEN 'owner' THEN 0 "
                       "WHEN 'admin' THEN 1 ELSE 2 END, m.joined_at, u.id"),
        {me.conversationId});
    while (rows.next()) {
        // A NULL or past muted_until means not muted; comparing with now hides expired mutes.
        const bool muted = !rows.value(4).isNull() && rows.value(4).toLongLong() > now;
        QJsonObject item{
            {QStringLiteral("user_id"), ids::make(ids::user, rows.value(0).toLongLong())},
            {QStringLiteral("nickname"), rows.value(1).toString()},
            {QStringLiteral("role"), rows.value(3).toString()},
            {QStringLiteral("is_muted"), muted}};
        // The largest qint64 marks an indefinite mute (duration 0 in mute), so such members show
        // is_muted without a muted_until.
        if (muted && rows.value(4).toLongLong() != std::numeric_limits<qint64>::max()) {
            item.insert(QStringLiteral("muted_until"), isoUtc(rows.value(4).toLongLong()));
        }
        if (!rows.value(2).toString().isEmpty()) {
            item.insert(QStringLiteral("avatar"), rows.value(2).toString());
        }
        out.members.append(item);
    }
    return out;
}

QJsonObject GroupService::addMembers(qint64 userId, const QString &groupId, const QJsonObject &body)
{
    const MemberRow me = requireMember(userId, groupId);
    const QStringList texts =
        JsonInput(body).idList(QStringLiteral("user_ids"), limits::groupInviteBatch);
    // Unlike create, an absent or empty user_ids list is an error here.
    if (texts.isEmpty()) {
        throw ApiError::badRequest(QStringLiteral("user_ids required"));
    }
    QList<qint64> toAdd;
    for (const QString &text : texts) {
        const UserRow user = m_users.require(text);
        // Users already in the group are skipped before the friendship check, so re-inviting them
        // neither fails nor counts.
        if (m_members.find(me.conversationId, user.id)) {
            continue;
        }
        // Friendship is checked against the inviting caller, not the owner, so any member may
        // invite their own friends.
        if (!m_users.areFriends(userId, user.id)) {
            throw ApiError::forbidden(QStringLiteral("only friends can be invited"));
        }
        toAdd.append(user.id);
    }
    const qint64 now = m_ctx.now();
    Transaction tx(m_ctx.db);
    for (qint64 id : std::as_const(toAdd)) {
        m_ctx.db.run(QStringLiteral("INSERT OR IGNORE INTO members (conversation_id, user_id, "
                                    "role, joined_at) VALUES (?, ?, 'member', ?)"),
                     {me.conversationId, id, now});
    }
    tx.commit();
    // Only newly added users are counted. For example, three ids of which one is already a member
    // give added 2.
    return QJsonObject{{QStringLiteral("added"), int(toAdd.size())}};
}

void GroupService::removeMember(qint64 userId, const QString &groupId, const QString &targetId)
{
    const MemberRow me = requireMember(userId, groupId);
    const MemberRow target = requireTarget(me.conversationId, targetId);
    // Self-removal is leaving and bypasses mayManage, which always refuses self. Only the owner
    // may not leave this way.
    if (target.userId == userId) {
        if (me.role == kOwner) {
            throw ApiError::forbidden(
                QStringLiteral("the owner must transfer ownership or dissolve the group"));
        }
    } else if (!mayManage(me, target)) {
        throw ApiError::forbidden(QStringLiteral("not allowed to remove this member"));
    }
    m_ctx.db.run(QStringLiteral("DELETE FROM members WHERE conversation_id = ? AND user_id = ?"),
                 {me.conversationId, target.userId});
}

void GroupService::mute(qint64 userId, const QString &groupId, const QString &targetId,
                        const QJsonObject &body)
{
    // Duration is in minutes, from 0 to maxMuteMinutes (527,040). It is read before any membership
    // lookup, so a bad body gives 400 first.
    const auto minutes = JsonInput(body).integer(QStringLiteral("duration"), 0, maxMuteMinutes);
    if (!minutes) {
        throw ApiError::badRequest(QStringLiteral("duration required"));
    }
    const MemberRow me = requireMember(userId, groupId);
    const MemberRow target = requireTarget(me.conversationId, targetId);
    if (!mayManage(me, target)) {
        throw ApiError::forbidden(QStringLiteral("not allowed to mute this member"));
    }
    // 0 means indefinite and is stored as the largest qint64. Otherwise minutes become
    // milliseconds: 30 gives now + 1,800,000, and the upper bound gives 31,622,400,000, far from
    // overflow.
    const qint64 until =
        *minutes == 0 ? std::numeric_limits<qint64>::max() : m_ctx.now() + *minutes * 60 * 1000;
    m_ctx.db.run(QStringLiteral("UPDATE members SET muted_until = ? "
                                "WHERE conversation_id = ? AND user_id = ?"),
                 {until, me.conversationId, target.userId});
}

void GroupService::setRole(qint64 userId, const QString &groupId, const QString &targetId,
                           const QJsonObject &body)
{
    // false demotes to member and true promotes to admin; only a missing or non-boolean is_admin
    // is refused.
    const auto promote = JsonInput(body).boolean(QStringLiteral("is_admin"));
    if (!promote) {
        throw ApiError::badRequest(QStringLiteral("is_admin required"));
    }
    const MemberRow me = requireMember(userId, groupId);
    // The target is resolved before the owner check, so an unknown target gives 404 even to a
    // non-owner.
    const MemberRow target = requireTarget(me.conversationId, targetId);
    if (me.role != kOwner) {
        throw ApiError::forbidden(QStringLiteral("only the owner can change roles"));
    }
    if (target.role == kOwner) {
        throw ApiError::forbidden(QStringLiteral("the owner's role cannot be changed"));
    }
    m_ctx.db.run(
        QStringLiteral("UPDATE members SET role = ? WHERE conversation_id = ? AND user_id = ?"),
        {*promote ? kAdmin : kMember, me.conversationId, target.userId});
}

void GroupService::transfer(qint64 userId, const QString &groupId, const QJsonObject &body)
{
    // A missing key and an empty string both end up empty and get the same 400.
    const QString newOwner =
        JsonInput(body).idText(QStringLiteral("new_owner_id")).value_or(QString());
    if (newOwner.isEmpty()) {
        throw ApiError::badRequest(QStringLiteral("new_owner_id required"));
    }
    const MemberRow me = requireMember(userId, groupId);
    if (me.role != kOwner) {
        throw ApiError::forbidden(QStringLiteral("only the owner can transfer the group"));
    }
    const MemberRow target = requireTarget(me.conversationId, newOwner);
    if (target.userId == userId) {
        throw ApiError::badRequest(QStringLiteral("already the owner"));
    }
    // The old owner becomes admin rather than member, and both role changes are committed
    // together.
    Transaction tx(m_ctx.db);
    m_ctx.db.run(QStringLiteral("UPDATE members SET role = 'admin' WHERE conversation_id = ? "
                                "AND user_id = ?"),
                 {me.conversationId, userId});
    // An owner is never muted.
    m_ctx.db.run(QStringLiteral("UPDATE members SET role = 'owner', muted_until = NULL "
                                "WHERE conversation_id = ? AND user_id = ?"),
                 {me.conversationId, target.userId});
    tx.commit();
}

} // namespace corvella::server::chat
