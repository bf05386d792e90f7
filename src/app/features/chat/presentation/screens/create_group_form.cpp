/*
 * Holds the create-group dialog's state and the friend list it offers. open() empties the name,
 * ticks and rows, bumps an opening counter and starts loadFriends. That task applies its answer to
 * FriendChoiceModel only if the counter is unchanged; close() bumps the counter too, so late
 * answers are dropped. setSelected keeps the ticked ids in m_selected and pushes them to the model
 * through refreshTicks. submit() refuses a blank name or a running request, then create() sends
 * the body, closes the dialog and emits created or creationFailed.
 */
#include "features/chat/presentation/screens/create_group_form.h"

#include "core/network/api_client.h"

#include <exception>

namespace corvella {

FriendChoiceModel::Friend FriendChoiceModel::fromRecord(const QJsonObject &record)
{
    Friend f;
    // The first key holding a string or a number wins, so {"friend_id": 7, "id": "x"} gives "7". A
    // key holding null, a bool or an object is skipped, and if neither key qualifies the id stays
    // empty.
    for (const char *key : {"friend_id", "id"}) {
        const QJsonValue v = record.value(QLatin1String(key));
        if (v.isString()) {
            f.id = v.toString();
            break;
        }
        if (v.isDouble()) {
            f.id = QString::number(v.toInteger());
            break;
        }
    }
    const QJsonValue nickname = record.value(QLatin1String("nickname"));
    // A nickname that is missing, null or not a string shows as the fallback label.
    f.label = nickname.isString() ? nickname.toString() : QStringLiteral("未知");
    return f;
}

int FriendChoiceModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_friends.size());
}

QVariant FriendChoiceModel::data(const QModelIndex &index, int role) const
{
    // checkIndex rejects an index outside the rows or one with a parent, so at() below is always
    // in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const Friend &f = m_friends.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case LabelRole:
        return f.label;
    case FriendIdRole:
        return f.id;
    case SelectedRole:
        // The tick is derived from the selected id list on each read, so rows sharing an id show
        // the same tick.
        return m_selected.contains(f.id);
    default:
        return {};
    }
}

QHash<int, QByteArray> FriendChoiceModel::roleNames() const
{
    return {{FriendIdRole, "friendId"}, {LabelRole, "label"}, {SelectedRole, "selected"}};
}

void FriendChoiceModel::replace(const QJsonArray &records, const QStringList &selected)
{
    QList<Friend> friends;
    // Non-object entries are skipped, so the model can have fewer rows than the array has entries.
    for (const QJsonValue &record : records) {
        if (record.isObject()) {
            friends.append(fromRecord(record.toObject()));
        }
    }
    // The count is taken before the reset so that countChanged fires only when the size really
    // changed; the reset itself repaints every row.
    const int before = count();
    beginResetModel();
    m_friends = std::move(friends);
    m_selected = selected;
    endResetModel();
    if (count() != before) {
        Q_EMIT countChanged();
    }
}

void FriendChoiceModel::refreshTicks(const QStringList &selected)
{
    m_selected = selected;
    // An empty model has no valid index(0), so no dataChanged is sent for it. Only SelectedRole is
    // named, so views re-read just the ticks.
    if (!m_friends.isEmpty()) {
        Q_EMIT dataChanged(index(0), index(count() - 1), {SelectedRole});
    }
}

CreateGroupForm::CreateGroupForm(QObject *parent) : QObject(parent)
{
}

void CreateGroupForm::setGroupName(const QString &name)
{
    if (name == m_groupName) {
        return;
    }
    m_groupName = name;
    Q_EMIT groupNameChanged();
}

void CreateGroupForm::open()
{
    // Bumping the counter first invalidates any friends answer still running for an earlier
    // opening.
    ++m_opening;
    setGroupName(QString());
    m_selected.clear();
    // The rows are cleared at once, so an earlier opening's friends never show while the new list
    // loads.
    m_friends.replace({}, m_selected);
    m_friendsRequested = false;
    Q_EMIT selectionChanged();
    if (!m_open) {
        m_open = true;
        Q_EMIT isOpenChanged();
    }
    // Without an api client no request is made and friendsRequested stays false.
    if (m_api && !m_friendsRequested) {
        m_friendsRequested = true;
        static_cast<void>(loadFriends(m_opening));
    }
}

void CreateGroupForm::close()
{
    // Bumping here drops a friends answer that arrives after closing, even if the dialog is never
    // reopened.
    ++m_opening;
    if (m_open) {
        m_open = false;
        Q_EMIT isOpenChanged();
    }
}

QCoro::Task<> CreateGroupForm::loadFriends(quint64 opening)
{
    QPointer<CreateGroupForm> self(this);
    QPointer<ApiClient> api = m_api;
    QJsonArray friends;
    try {
        friends = co_await api->listFriends();
    } catch (const std::exception &) {
        // The dialog keeps showing "暂无好友"; the transport has already logged the failure.
        co_return;
    }
    // self is tested before m_opening because the form may have been destroyed during the wait.
    if (!self || m_opening != opening) {
        co_return;
    }
    // The current ticks are handed over with the new rows.
    m_friends.replace(friends, m_selected);
}

void CreateGroupForm::setSelected(int row, bool selected)
{
    // Out-of-range rows are ignored, including every row while the list is still empty.
    if (row < 0 || row >= m_friends.count()) {
        return;
    }
    const QString id = m_friends.friends().at(row).id;
    if (selected) {
        // A row shows ticked while its id is listed; ticking it again adds nothing.
        if (m_selected.contains(id)) {
            return;
        }
        m_selected.append(id);
    } else {
        if (!m_selected.contains(id)) {
            return;
        }
        m_selected.removeAt(m_selected.indexOf(id));
    }
    // Every change re-sends the whole id list to the model and notifies selectedMemberIds.
    m_friends.refreshTicks(m_selected);
    Q_EMIT selectionChanged();
}

QJsonObject CreateGroupForm::requestBody() const
{
    // The name is trimmed here just as in submit's check, so "  a " is sent as "a"; member_ids
    // keeps the tick order.
    return {{QStringLiteral("name"), m_groupName.trimmed()},
            {QStringLiteral("member_ids"), QJsonArray::fromStringList(m_selected)}};
}

bool CreateGroupForm::submit()
{
    if (m_groupName.trimmed().isEmpty() || m_submitting || !m_api) {
        return false;
    }
    static_cast<void>(create(requestBody()));
    return true;
}

void CreateGroupForm::setSubmitting(bool submitting)
{
    if (submitting == m_submitting) {
        return;
    }
    m_submitting = submitting;
    Q_EMIT submittingChanged();
}

QCoro::Task<> CreateGroupForm::create(QJsonObject body)
{
    QPointer<CreateGroupForm> self(this);
    QPointer<ApiClient> api = m_api;
    // This runs before the first wait, so a second submit() in the same event already sees
    // submitting and is refused.
    setSubmitting(true);
    bool ok = true;
    try {
        co_await api->createGroup(body);
    } catch (const std::exception &) {
        ok = false; // the transport has logged it
    }
    // If the form was destroyed while waiting, nothing below may touch it.
    if (!self) {
        co_return;
    }
    setSubmitting(false);
    // The dialog closes on failure as well as on success; only the emitted signal differs.
    close();
    if (ok) {
        Q_EMIT created();
    } else {
        Q_EMIT creationFailed();
    }
}

} // namespace corvella
