/*
 * Turns the server's group member records into rows for a QML list. fromJson reads each record
 * with fallbacks, and reset replaces all rows at once. data derives the avatar letter, the colour,
 * the marker and the promote/demote flags from the label and role strings on every read. get
 * copies one row into a map keyed by the role names, so QML can keep a member's values after the
 * model resets.
 */
#include "features/chat/presentation/screens/group_member_list_model.h"

#include "core/ui/avatar_initials.h"

namespace corvella {

namespace {
// A null member counts as missing, like an absent one.
QString textOr(const QJsonObject &record, QLatin1String key, const QString &fallback)
{
    const QJsonValue value = record.value(key);
    // Numbers count as missing too: a numeric user_id becomes an empty id.
    return value.isString() ? value.toString() : fallback;
}
} // namespace

QString GroupMember::unknownLabel()
{
    return QStringLiteral("未知");
}

GroupMember GroupMember::fromJson(const QJsonObject &record)
{
    return {textOr(record, QLatin1String("user_id"), QString()),
            textOr(record, QLatin1String("nickname"), unknownLabel()),
            textOr(record, QLatin1String("role"), QStringLiteral("member"))};
}

int GroupMemberListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_members.size());
}

QVariant GroupMemberListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const GroupMember &m = m_members.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case LabelRole:
        return m.label;
    case UserIdRole:
        return m.userId;
    case RoleRole:
        return m.role;
    case InitialRole:
        // The initial is computed from the label on each read rather than stored.
        return AvatarInitials::letterOf(m.label);
    case AvatarColorRole:
        // Owner is tested before admin; any other role string, including unknown ones, gets the
        // member colour.
        return QColor::fromRgba(m.isOwner()  ? kOwnerColor
                                : m.isAdmin() ? kAdminColor
                                              : kMemberColor);
    case MarkerRole:
        return m.isOwner() ? QStringLiteral("owner")
                           : (m.isAdmin() ? QStringLiteral("admin") : QString());
    case CanPromoteRole:
        // A role missing from the record defaults to "member" and so can be promoted, while
        // "Member" with a capital letter cannot.
        return m.role == QLatin1String("member");
    case CanDemoteRole:
        return m.isAdmin();
    default:
        return {};
    }
}

QHash<int, QByteArray> GroupMemberListModel::roleNames() const
{
    return {{UserIdRole, "userId"},          {LabelRole, "label"},
            {RoleRole, "role"},              {InitialRole, "initial"},
            {AvatarColorRole, "avatarColor"}, {MarkerRole, "marker"},
            {CanPromoteRole, "canPromote"},  {CanDemoteRole, "canDemote"}};
}

void GroupMemberListModel::reset(const QJsonArray &records)
{
    // The size is read before the reset and compared after it, so count notifies only when it
    // moved.
    const int before = rowCount();
    beginResetModel();
    m_members.clear();
    m_members.reserve(records.size());
    for (const QJsonValue &record : records) {
        // A non-object entry becomes a member with an empty id, the label "未知" and the role
        // "member", so the row count always equals the array size.
        m_members.append(GroupMember::fromJson(record.toObject()));
    }
    endResetModel();
    if (rowCount() != before) {
        Q_EMIT countChanged();
    }
}

QVariantMap GroupMemberListModel::get(int row) const
{
    QVariantMap map;
    // An out-of-range row gives an empty map.
    if (row < 0 || row >= rowCount()) {
        return map;
    }
    const QModelIndex at = index(row);
    const auto names = roleNames();
    for (auto it = names.cbegin(); it != names.cend(); ++it) {
        // The keys come from roleNames, so a role added there is picked up here without further
        // changes.
        map.insert(QString::fromLatin1(it.value()), data(at, it.key()));
    }
    return map;
}

} // namespace corvella
