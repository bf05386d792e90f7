/*
 * Builds conversation rows from the server's JSON records and serves them to QML through roles.
 * fromRecord reads each field once, trying several keys in turn through firstText and textOf, so
 * data() only maps a role to a stored field or a value derived from it: the initial, the colour,
 * the badge. replace() rebuilds the whole list with one model reset and emits countChanged only
 * when the size differs.
 */
#include "features/chat/presentation/screens/conversation_list_model.h"

#include "core/ui/avatar_initials.h"

#include <cmath>
#include <optional>

namespace corvella {

namespace {

// A server value read as text: a string as it is, a whole number as its decimal digits.
// Anything else (null, missing, objects, booleans) counts as absent.
std::optional<QString> textOf(const QJsonValue &value)
{
    if (value.isString()) {
        return value.toString();
    }
    if (value.isDouble()) {
        const double number = value.toDouble();
        // Whole numbers below 1e15 print as integers, e.g. 42.0 gives "42"; 3.5 or a larger number
        // keep QString::number's default double format.
        if (std::trunc(number) == number && std::abs(number) < 1e15) {
            return QString::number(qint64(number));
        }
        return QString::number(number);
    }
    return std::nullopt;
}

QString firstText(const QJsonObject &record, std::initializer_list<const char *> keys,
                  const QString &fallback)
{
    // The first key whose value reads as text wins, even an empty string: {"name": "", "nickname":
    // "x"} gives "".
    for (const char *key : keys) {
        if (const auto text = textOf(record.value(QLatin1String(key)))) {
            return *text;
        }
    }
    return fallback;
}

} // namespace

ConversationRow ConversationRow::fromRecord(const QJsonObject &record)
{
    ConversationRow row;
    row.conversationId = firstText(record, {"conversation_id", "id"}, QString());
    // Only a JSON true makes a group: the string "true" or the number 1 do not.
    row.isGroup = record.value(QLatin1String("is_group")) == QJsonValue(true);
    row.displayName = firstText(record, {"name", "recipient_name", "nickname"},
                                row.isGroup ? groupFallbackName() : userFallbackName());
    const QJsonValue avatar = record.value(QLatin1String("avatar"));
    // A missing or null avatar becomes an invalid QVariant; anything else is kept as it came, so a
    // number stays a number and avatarUrl then returns empty.
    row.rawAvatar = avatar.isNull() || avatar.isUndefined() ? QVariant() : avatar.toVariant();
    row.preview = firstText(record, {"last_message"}, QString());
    const QJsonValue unread = record.value(QLatin1String("unread_count"));
    // A missing or non-number count is 0 and negatives are clamped: -3 gives 0.
    row.unreadCount = unread.isDouble() ? std::max(0, unread.toInt()) : 0;
    row.recipientId = firstText(record, {"recipient_id"}, QString());
    return row;
}

QString ConversationRow::avatarUrl() const
{
    // An empty address would draw an empty square; the letter tile stays underneath instead.
    return rawAvatar.typeId() == QMetaType::QString ? rawAvatar.toString() : QString();
}

QString ConversationRow::badgeText() const
{
    if (unreadCount <= 0) {
        return {};
    }
    // 0 gives "", 7 gives "7", 100 gives "99+".
    return unreadCount > 99 ? QStringLiteral("99+") : QString::number(unreadCount);
}

int ConversationListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: a valid parent has no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ConversationListModel::data(const QModelIndex &index, int role) const
{
    // A stale or foreign index yields an empty QVariant instead of reading outside m_rows.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const ConversationRow &row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case DisplayNameRole:
        return row.displayName;
    case ConversationIdRole:
        return row.conversationId;
    case AvatarUrlRole:
        return row.avatarUrl();
    case InitialRole:
        return AvatarInitials::letterOf(row.displayName);
    case AvatarColorRole:
        // By position, not by conversation: the colours move when the order changes.
        return AvatarInitials::colorAt(index.row());
    case PreviewRole:
        return row.preview;
    case UnreadCountRole:
        return row.unreadCount;
    case BadgeTextRole:
        return row.badgeText();
    case IsGroupRole:
        return row.isGroup;
    case RecipientIdRole:
        return row.recipientId;
    default:
        return {};
    }
}

QHash<int, QByteArray> ConversationListModel::roleNames() const
{
    return {{ConversationIdRole, "conversationId"},
            {DisplayNameRole, "displayName"},
            {AvatarUrlRole, "avatarUrl"},
            {InitialRole, "initial"},
            {AvatarColorRole, "avatarColor"},
            {PreviewRole, "preview"},
            {UnreadCountRole, "unreadCount"},
            {BadgeTextRole, "badgeText"},
            {IsGroupRole, "isGroup"},
            {RecipientIdRole, "recipientId"}};
}

void ConversationListModel::replace(const QJsonArray &records)
{
    QList<ConversationRow> rows;
    rows.reserve(records.size());
    // For example [object, 5, object] gives two rows.
    for (const QJsonValue &record : records) {
        // An entry that is not an object has nothing to show; skipping it keeps the rest.
        if (record.isObject()) {
            rows.append(ConversationRow::fromRecord(record.toObject()));
        }
    }
    // Read before the reset so countChanged fires only when the size actually differs.
    const int before = count();
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
    if (count() != before) {
        Q_EMIT countChanged();
    }
}

} // namespace corvella
