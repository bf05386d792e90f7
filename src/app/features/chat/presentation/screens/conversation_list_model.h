#pragma once

#include <QAbstractListModel>
#include <QColor>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace corvella {

// One conversation as the list shows it, read once from the server's record with every
// fallback applied, so the view never has to know the record's shape.
struct ConversationRow {
    QString conversationId; // "conversation_id", else "id", else empty
    bool isGroup = false;   // only a JSON true counts
    QString displayName;    // "name", "recipient_name", "nickname", then "群聊" / "未知用户"
    QVariant rawAvatar;     // the record's "avatar" as sent (null when absent), for the chat
    QString preview;        // "last_message", shown as it is
    int unreadCount = 0;
    QString recipientId;

    static QString groupFallbackName() { return QStringLiteral("群聊"); }
    static QString userFallbackName() { return QStringLiteral("未知用户"); }

    static ConversationRow fromRecord(const QJsonObject &record);

    // The picture address to draw, or empty for the initial-letter tile.
    QString avatarUrl() const;
    // "" when there is nothing unread, the count up to 99, then "99+".
    QString badgeText() const;
};

// The rows of the conversation list in server order. The list is always replaced whole (a
// reload never patches it), so there is one reset per load.
class ConversationListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by ConversationListScreenState")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role {
        ConversationIdRole = Qt::UserRole + 1,
        DisplayNameRole,
        AvatarUrlRole,
        InitialRole,
        AvatarColorRole,
        PreviewRole,
        UnreadCountRole,
        BadgeTextRole,
        IsGroupRole,
        RecipientIdRole,
    };
    Q_ENUM(Role)

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_rows.size()); }
    const QList<ConversationRow> &rows() const { return m_rows; }
    void replace(const QJsonArray &records);

Q_SIGNALS:
    void countChanged();

private:
    QList<ConversationRow> m_rows;
};

} // namespace corvella
