#pragma once

#include "features/chat/chat_state.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

namespace corvella {

// The chat screen's rows: one per message, oldest first, each with its showTime decision and
// what the bubble draws. Each new list from ChatBloc is compared with the shown one so that an
// appended, recalled or deleted message touches only its own rows: a long conversation keeps
// its delegates and its scroll position. Only an unrelated list (another conversation, a fresh
// server page in another order) resets the model.
class ChatMessageListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by ChatScreenState")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role {
        MessageRole = Qt::UserRole + 1, // the MessageModel record itself
        IdRole,
        ContentRole,
        BodyTextRole, // what a text bubble shows: the recall notice once recalled
        IsMineRole,
        TypeRole, // "text", "image" or "file"
        IsReadRole,
        IsRecalledRole,
        SenderNameRole,
        AvatarNameRole,  // senderName, else senderId: what the avatar's initial comes from
        AvatarImageRole, // the sender's picture address, empty when there is none
        ImageSourceRole, // for image messages: a URL the Image element can load
        ShowTimeRole,
        TimeLabelRole,
    };
    Q_ENUM(Role)

    explicit ChatMessageListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_messages.size()); }
    const MessageList &messages() const { return m_messages; }
    const MessageModel &at(int row) const { return m_messages.at(row); }
    bool showTime(int row) const { return m_showTime.at(row); }

    // Returns whether anything the rows show changed.
    bool setMessages(const MessageList &messages);

Q_SIGNALS:
    void countChanged();

private:
    QList<bool> computeShowTime(const MessageList &messages) const;
    bool notifyChangedRows(const MessageList &before, const QList<bool> &showBefore);

    MessageList m_messages;
    QList<bool> m_showTime;
};

} // namespace corvella
