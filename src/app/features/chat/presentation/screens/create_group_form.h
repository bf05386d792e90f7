#pragma once

#include "core/network/api_client.h"

#include <QAbstractListModel>
#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace corvella {

// The friends offered in the create-group dialog, each with its tick.
class FriendChoiceModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by CreateGroupForm")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { FriendIdRole = Qt::UserRole + 1, LabelRole, SelectedRole };

    struct Friend {
        QString id;    // "friend_id", else "id", else empty
        QString label; // "nickname", else "未知"
    };
    static Friend fromRecord(const QJsonObject &record);

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_friends.size()); }
    const QList<Friend> &friends() const { return m_friends; }
    void replace(const QJsonArray &records, const QStringList &selected);
    // A friend is ticked when its id is among the selected ids.
    void refreshTicks(const QStringList &selected);

Q_SIGNALS:
    void countChanged();

private:
    QList<Friend> m_friends;
    QStringList m_selected;
};

// The create-group dialog's state, fresh on every opening: the name typed, the friends to pick
// from and the ids ticked, in the order they were ticked.
class CreateGroupForm : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by ConversationListScreenState")
    Q_PROPERTY(bool isOpen READ isOpen NOTIFY isOpenChanged)
    Q_PROPERTY(QString groupName READ groupName WRITE setGroupName NOTIFY groupNameChanged)
    Q_PROPERTY(corvella::FriendChoiceModel *friends READ friends CONSTANT)
    Q_PROPERTY(QStringList selectedMemberIds READ selectedMemberIds NOTIFY selectionChanged)
    Q_PROPERTY(bool submitting READ submitting NOTIFY submittingChanged)
public:
    explicit CreateGroupForm(QObject *parent = nullptr);

    void setApiClient(ApiClient *api) { m_api = api; }

    bool isOpen() const { return m_open; }
    QString groupName() const { return m_groupName; }
    void setGroupName(const QString &name);
    FriendChoiceModel *friends() { return &m_friends; }
    QStringList selectedMemberIds() const { return m_selected; }
    bool submitting() const { return m_submitting; }
    bool friendsRequested() const { return m_friendsRequested; }

    // Opens with an empty form and asks the server for the friends, once per opening.
    Q_INVOKABLE void open();
    Q_INVOKABLE void close();
    // Ticking appends the friend's id; unticking removes its first occurrence.
    Q_INVOKABLE void setSelected(int row, bool selected);
    // Sends the trimmed name and the ticked ids; does nothing for a blank name, or while the
    // previous request is still running (a double click must not create two groups).
    Q_INVOKABLE bool submit();

    // The request body `submit` would send now.
    QJsonObject requestBody() const;

Q_SIGNALS:
    void isOpenChanged();
    void groupNameChanged();
    void selectionChanged();
    void submittingChanged();
    void created();
    void creationFailed();

private:
    QCoro::Task<> loadFriends(quint64 opening);
    QCoro::Task<> create(QJsonObject body);
    void setSubmitting(bool submitting);

    QPointer<ApiClient> m_api;
    bool m_open = false;
    QString m_groupName;
    FriendChoiceModel m_friends;
    QStringList m_selected;
    bool m_friendsRequested = false;
    bool m_submitting = false;
    // Which opening a friends answer belongs to: one that arrives after the dialog was closed
    // or opened afresh is dropped.
    quint64 m_opening = 0;
};

} // namespace corvella
