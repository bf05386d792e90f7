/*
 * Presents a chat message list to QML as rows with named roles, and turns each new list into as
 * few model signals as it can. setMessages compares the incoming list with the held one by id:
 * rows added after an unchanged run become an insert, rows only taken out become single-row
 * removals, and anything else becomes a full reset. Rows that stay in place are then compared
 * field by field and signalled with dataChanged. A parallel flag list, rebuilt from each record
 * and its successor, says which rows show a time label.
 */
#include "features/chat/presentation/screens/chat_message_list_model.h"

#include "features/chat/presentation/widgets/message_time.h"

#include <QUrl>

namespace corvella {

namespace {
// Every field a role shows is compared; the id is left out because rows are matched by id first,
// and timestamp is not read by any role.
bool sameLook(const MessageModel &a, const MessageModel &b)
{
    return a.content() == b.content() && a.isRead() == b.isRead() &&
           a.isRecalled() == b.isRecalled() && a.type() == b.type() &&
           a.createdAt() == b.createdAt() && a.senderName() == b.senderName() &&
           a.senderAvatar() == b.senderAvatar() && a.isMine() == b.isMine();
}

// `after` is `before` with some records left out (a delete): the rows of `before` that went.
std::optional<QList<int>> removedRows(const MessageList &before, const MessageList &after)
{
    // A list that is not shorter cannot be a pure delete.
    if (after.size() >= before.size()) {
        return std::nullopt;
    }
    QList<int> removed;
    qsizetype j = 0;
    // Walks the old list in order, matching new records in turn; old a,b,c,d against new a,c gives
    // removed rows 1 and 3.
    for (qsizetype i = 0; i < before.size(); ++i) {
        if (j < after.size() && before.at(i).id() == after.at(j).id()) {
            ++j;
        } else {
            removed.append(int(i));
        }
    }
    // New records left unmatched mean the list reorders or adds ids, so it is not treated as a
    // delete.
    if (j != after.size()) {
        return std::nullopt;
    }
    return removed;
}

QString imageSource(const QString &content)
{
    const QUrl url(content);
    // A one-letter scheme is a Windows drive letter such as C:, so that content is treated as a
    // local path.
    if (!url.scheme().isEmpty() && url.scheme().size() > 1) {
        return content; // an address already ("https://...", "file:///...")
    }
    return QUrl::fromLocalFile(content).toString(); // a local path picked on this machine
}
} // namespace

ChatMessageListModel::ChatMessageListModel(QObject *parent) : QAbstractListModel(parent) {}

int ChatMessageListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_messages.size());
}

QVariant ChatMessageListModel::data(const QModelIndex &index, int role) const
{
    // Rejects indices from another model or with a parent, keeping the row lookups below in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const MessageModel &m = m_messages.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case ContentRole:
        return m.content();
    case BodyTextRole:
        // A recalled row shows the notice even when its content was not replaced.
        return m.isRecalled() ? recallNotice() : m.content();
    case MessageRole:
        return QVariant::fromValue(m);
    case IdRole:
        return m.id();
    case IsMineRole:
        return m.isMine();
    case TypeRole:
        return m.typeName();
    case IsReadRole:
        return m.isRead();
    case IsRecalledRole:
        return m.isRecalled();
    case SenderNameRole:
        return m.senderName();
    case AvatarNameRole:
        // Falls back to the sender id when no name is known, as with records built locally.
        return m.senderName().isEmpty() ? m.senderId() : m.senderName();
    case AvatarImageRole:
        return m.senderAvatarOrEmpty();
    case ImageSourceRole:
        return m.type() == MessageType::image ? imageSource(m.content()) : QString();
    case ShowTimeRole:
        // m_showTime changes together with m_messages in every branch of setMessages, so this row
        // is in range.
        return bool(m_showTime.at(index.row()));
    case TimeLabelRole:
        return formatMessageTime(m.createdAt());
    default:
        return {};
    }
}

QHash<int, QByteArray> ChatMessageListModel::roleNames() const
{
    return {
        {Qt::DisplayRole, "display"},
        {MessageRole, "message"},
        {IdRole, "messageId"},
        {ContentRole, "content"},
        {BodyTextRole, "bodyText"},
        {IsMineRole, "isMine"},
        {TypeRole, "messageType"},
        {IsReadRole, "isRead"},
        {IsRecalledRole, "isRecalled"},
        {SenderNameRole, "senderName"},
        {AvatarNameRole, "avatarName"},
        {AvatarImageRole, "avatarImage"},
        {ImageSourceRole, "imageSource"},
        {ShowTimeRole, "showTime"},
        {TimeLabelRole, "timeLabel"},
    };
}

QList<bool> ChatMessageListModel::computeShowTime(const MessageList &messages) const
{
    QList<bool> out;
    out.reserve(messages.size());
    for (qsizetype i = 0; i < messages.size(); ++i) {
        // The last row has no successor and gets a null pointer.
        const QDateTime *next = i + 1 < messages.size() ? &messages.at(i + 1).createdAt() : nullptr;
        out.append(showsTimeLabel(messages.at(i).createdAt(), next));
    }
    return out;
}

bool ChatMessageListModel::setMessages(const MessageList &messages)
{
    bool changed = false;
    // The old rows and flags are copied so the later comparison can see what changed once
    // m_messages is replaced.
    const MessageList before = m_messages;
    const QList<bool> showBefore = m_showTime;
    const int oldCount = count();

    // Counts the leading rows whose ids match in both lists.
    qsizetype prefix = 0;
    while (prefix < before.size() && prefix < messages.size() &&
           before.at(prefix).id() == messages.at(prefix).id()) {
        ++prefix;
    }

    // The prefix cannot exceed the new size, so this branch means the new list is as long or
    // longer; an empty old list always lands here.
    if (prefix == before.size()) {
        // Same rows, possibly changed, with new ones at the end (sent or arrived messages).
        if (messages.size() > before.size()) {
            // Assigning between begin and end keeps views from reading the new rows before they
            // are announced.
            beginInsertRows({}, int(before.size()), int(messages.size()) - 1);
            m_messages = messages;
            m_showTime = computeShowTime(messages);
            endInsertRows();
            changed = true;
        } else {
            m_messages = messages;
            m_showTime = computeShowTime(messages);
        }
        // Even after an insert the old last row is rechecked, since its flag may change once it
        // has a successor: old a,b and new a,b,c inserts row 2 and compares rows 0 and 1.
        changed = notifyChangedRows(before, showBefore) || changed;
    } else if (const auto removed = removedRows(before, messages)) {
        // A delete: take the rows out one by one from the end so the indices stay valid.
        for (auto it = removed->crbegin(); it != removed->crend(); ++it) {
            beginRemoveRows({}, *it, *it);
            m_messages.removeAt(*it);
            m_showTime.removeAt(*it);
            endRemoveRows();
        }
        // After the removals the held ids match the new list's, so kept is compared position by
        // position with the new records to catch content or flag changes.
        const MessageList kept = m_messages;
        const QList<bool> keptShow = m_showTime;
        m_messages = messages;
        m_showTime = computeShowTime(messages);
        notifyChangedRows(kept, keptShow);
        changed = true;
    } else {
        // A reorder, rows added at the front, or a wholly different list all reset the view.
        beginResetModel();
        m_messages = messages;
        m_showTime = computeShowTime(messages);
        endResetModel();
        changed = true;
    }
    // countChanged fires only when the row total differs, not on in-place changes.
    if (count() != oldCount) {
        Q_EMIT countChanged();
    }
    return changed;
}

// Rows present before and after whose record or time label changed.
bool ChatMessageListModel::notifyChangedRows(const MessageList &before,
                                             const QList<bool> &showBefore)
{
    bool changed = false;
    // Only positions present in both lists are compared; rows beyond them were already announced
    // by the insert.
    const qsizetype common = std::min(before.size(), m_messages.size());
    for (qsizetype i = 0; i < common; ++i) {
        if (!sameLook(before.at(i), m_messages.at(i)) || showBefore.at(i) != m_showTime.at(i)) {
            const QModelIndex index = this->index(int(i));
            // No roles are named, so views refresh every role of the row.
            Q_EMIT dataChanged(index, index);
            changed = true;
        }
    }
    return changed;
}

} // namespace corvella
