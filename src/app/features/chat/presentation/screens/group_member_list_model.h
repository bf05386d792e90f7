#pragma once

#include <QAbstractListModel>
#include <QColor>
#include <QJsonArray>
#include <QJsonObject>
#include <QtQml/qqmlregistration.h>

namespace corvella {

// One member of a group as the settings screen reads it from the server's member list.
struct GroupMember {
    QString userId; // empty when the server sent none
    QString label;  // "nickname", or "未知" when missing
    QString role;   // "owner", "admin", "member" or whatever the server sent; "member" if missing

    static GroupMember fromJson(const QJsonObject &record);
    // The label of a member or friend whose record has no nickname.
    static QString unknownLabel();

    bool isOwner() const { return role == QLatin1String("owner"); }
    bool isAdmin() const { return role == QLatin1String("admin"); }
};

// The group's members in server order, for the member grid and the member options. Replaced as
// a whole after every load: the server's list is the truth, never patched locally.
class GroupMemberListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by GroupSettingsScreenState")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
public:
    enum Role {
        UserIdRole = Qt::UserRole + 1,
        LabelRole,
        RoleRole,
        InitialRole,     // what the avatar shows: first character upper-cased, "?" for ""
        AvatarColorRole, // orange for the owner, blue for admins, light blue otherwise
        MarkerRole,      // "owner", "admin" or "" (no marker)
        CanPromoteRole,  // only an exact "member" can be made an admin
        CanDemoteRole,   // only an exact "admin" can lose the role
    };

    static constexpr QRgb kOwnerColor = 0xFFFF9500;
    static constexpr QRgb kAdminColor = 0xFF1890FF;
    static constexpr QRgb kMemberColor = 0xFF90CAF9;

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void reset(const QJsonArray &records);
    const QList<GroupMember> &members() const { return m_members; }

    // The row as a map of the role names above, for the member options sheet.
    Q_INVOKABLE QVariantMap get(int row) const;

Q_SIGNALS:
    void countChanged();

private:
    QList<GroupMember> m_members;
};

} // namespace corvella
