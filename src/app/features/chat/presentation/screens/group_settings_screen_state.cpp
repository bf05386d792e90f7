/*
 * Backs the group settings screen. It loads the members, announcement and name, and it runs the
 * member, invite, rename, announcement, private-chat, leave and dissolve requests. Each public
 * call starts a detached coroutine that holds a QPointer to the screen and checks it after each
 * wait before touching state. The promote, demote, remove, mute and transfer actions share
 * _memberAction, which reports errors through fail() and can reload members on success. The loads
 * use generation counters so that only the newest answer is applied, and leaving or dissolving
 * pops this screen and the chat beneath it.
 */
#include "features/chat/presentation/screens/group_settings_screen_state.h"

#include "core/log.h"
#include "core/network/api_client.h"
#include "core/storage/secure_storage.h"
#include "core/ui/transient_messages.h"
#include "router.h"

namespace corvella {

namespace {
// These are the user-facing texts fail() shows: kForbidden for a 403, kFailed for anything else,
// and kOwnerCannotLeave, which leave passes as its 403 text.
const QString kForbidden = QStringLiteral("没有权限执行此操作");
const QString kFailed = QStringLiteral("操作失败，请稍后重试");
const QString kOwnerCannotLeave = QStringLiteral("群主需先转让群主或解散群聊");

QString textOr(const QJsonObject &record, QLatin1String key, const QString &fallback)
{
    const QJsonValue value = record.value(key);
    return value.isString() ? value.toString() : fallback;
}

// What the log says about a failure; never the body (it may echo what the user typed).
QString describe(std::exception_ptr failure)
{
    // Rethrowing sorts the failure by type: an ApiFailure gives its own summary, another
    // std::exception gives what(), and anything else gives a fixed text.
    try {
        std::rethrow_exception(failure);
    } catch (const ApiFailure &f) {
        return f.toString();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown failure");
    }
}

// Built outside the coroutines: g++ 12 rejects an initializer list inside a coroutine body.
QJsonObject oneMember(const char *key, const QJsonValue &value)
{
    QJsonObject body;
    body.insert(QLatin1String(key), value);
    return body;
}

QVariantMap friendRow(const QJsonObject &record)
{
    // Only a string friend_id is read; a numeric or missing one gives an empty friendId.
    return {{QStringLiteral("friendId"), textOr(record, QLatin1String("friend_id"), {})},
            {QStringLiteral("label"),
             textOr(record, QLatin1String("nickname"), GroupMember::unknownLabel())}};
}

bool isForbidden(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiFailure &f) {
        // Only an ApiFailure that carries a response with status 403 counts. A failure without a
        // response, or any other exception, does not.
        return f.response() && f.response()->statusCode == 403;
    } catch (...) {
        return false;
    }
}
} // namespace

GroupSettingsScreenState::GroupSettingsScreenState(QObject *parent) : QObject(parent)
{
    // Each reset of the member model is forwarded as membersChanged, so bindings on member-derived
    // values re-read after every load.
    connect(&m_members, &QAbstractItemModel::modelReset, this,
            &GroupSettingsScreenState::membersChanged);
}

GroupSettingsScreenState::~GroupSettingsScreenState() = default;

void GroupSettingsScreenState::setApiClient(ApiClient *api)
{
    if (api != m_api) {
        m_api = api;
        Q_EMIT dependenciesChanged();
    }
}

void GroupSettingsScreenState::setRouter(AppRouter *router)
{
    if (router != m_router) {
        m_router = router;
        Q_EMIT dependenciesChanged();
    }
}

void GroupSettingsScreenState::setMessages(TransientMessages *messages)
{
    if (messages != m_messages) {
        m_messages = messages;
        Q_EMIT dependenciesChanged();
    }
}

void GroupSettingsScreenState::setSecureStorage(SecureStorage *storage)
{
    if (storage != m_storage) {
        m_storage = storage;
        Q_EMIT dependenciesChanged();
    }
}

void GroupSettingsScreenState::setGroupId(const QString &id)
{
    if (id != m_groupId) {
        m_groupId = id;
        Q_EMIT groupIdChanged();
    }
}

void GroupSettingsScreenState::setGroupName(const QString &name)
{
    if (name != m_groupName) {
        m_groupName = name;
        Q_EMIT groupNameChanged();
        // Until a name is loaded from the server, the displayed name is this one, so it changes
        // too; once a name is loaded, the loaded name wins.
        if (m_loadedGroupName.isEmpty()) {
            Q_EMIT displayedGroupNameChanged();
        }
    }
}

QString GroupSettingsScreenState::displayedGroupName() const
{
    // An empty loaded name, whether not loaded yet or sent empty, falls back to the name set from
    // outside.
    return m_loadedGroupName.isEmpty() ? m_groupName : m_loadedGroupName;
}

QVariantList GroupSettingsScreenState::transferCandidates() const
{
    QVariantList rows;
    for (const GroupMember &m : m_members.members()) {
        // Only the current owner is left out; every other member, admins included, is offered as a
        // new owner.
        if (!m.isOwner()) {
            rows.append(QVariantMap{{QStringLiteral("userId"), m.userId},
                                    {QStringLiteral("label"), m.label}});
        }
    }
    return rows;
}

QVariantList GroupSettingsScreenState::muteOptions()
{
    const auto row = [](const QString &text, int minutes) {
        return QVariantMap{{QStringLiteral("text"), text}, {QStringLiteral("minutes"), minutes}};
    };
    return {row(QStringLiteral("1小时"), kMuteHour), row(QStringLiteral("1天"), kMuteDay),
            row(QStringLiteral("7天"), kMuteWeek), row(QStringLiteral("永久"), kMuteForever)};
}

void GroupSettingsScreenState::setPending(bool on)
{
    // pending() is read before and after the step, so pendingChanged fires only when that value
    // changes, not on every change of m_pending.
    const bool before = pending();
    m_pending += on ? 1 : -1;
    if (pending() != before) {
        Q_EMIT pendingChanged();
    }
}

void GroupSettingsScreenState::fail(const QString &action, std::exception_ptr failure,
                                    const QString &forbiddenText)
{
    // The line is passed through token masking, and describe() never adds the response body.
    log::line(log::maskTokens(QStringLiteral("[GROUP] ") + action + QStringLiteral(" failed: ") +
                              describe(failure)));
    if (m_messages) {
        const bool forbidden = isForbidden(failure);
        // A 403 shows the caller's text if one was given, else the generic no-permission text; any
        // other failure shows the retry text. Without a messages object the failure is still
        // logged and reported.
        m_messages->showError(forbidden ? (forbiddenText.isEmpty() ? kForbidden : forbiddenText)
                                        : kFailed);
    }
    // The failed actionFinished is emitted whether or not a message could be shown.
    Q_EMIT actionFinished(action, false);
}

void GroupSettingsScreenState::closeChatAndThis()
{
    // Nothing is popped when no router is set.
    if (m_router) {
        m_router->pop(); // this screen
        m_router->pop(); // the chat beneath it
    }
}

// --- loading -------------------------------------------------------------------------------

void GroupSettingsScreenState::load()
{
    static_cast<void>(_loadMembers());
}

QCoro::Task<> GroupSettingsScreenState::_loadMembers()
{
    QPointer<GroupSettingsScreenState> self(this);
    QPointer<ApiClient> api = m_api;
    // The counter is bumped before the wait. If loads 1 and 2 both start and load 1 answers last,
    // then 1 ≠ 2 at the check below and its answer is ignored.
    const quint64 generation = ++m_loadGeneration;
    // Without a client the loading state ends at once and nothing else changes.
    if (!api) {
        m_isLoading = false;
        Q_EMIT isLoadingChanged();
        co_return;
    }
    try {
        const QJsonObject result = co_await api->getGroupMembersWithInfo(m_groupId);
        if (!self || generation != m_loadGeneration) {
            co_return; // gone, or a newer load started after this one: its answer is fresher
        }
        // The member model is replaced whole; a missing or non-array "members" gives an empty
        // list.
        m_members.reset(result.value(QLatin1String("members")).toArray());
        const QString announcement = textOr(result, QLatin1String("announcement"), QString());
        if (announcement != m_announcement) {
            m_announcement = announcement;
            Q_EMIT announcementChanged();
        }
        // An empty or missing group_name leaves displayedGroupName falling back to the name set
        // from outside.
        const QString name = textOr(result, QLatin1String("group_name"), QString());
        if (name != m_loadedGroupName) {
            m_loadedGroupName = name;
            Q_EMIT displayedGroupNameChanged();
        }
    } catch (...) {
        if (!self) {
            co_return;
        }
        // Silent on purpose: the sections keep what they showed.
        log::line(QString::fromLatin1("[GROUP] load failed: ") + describe(std::current_exception()));
    }
    // This is cleared by the first load that finishes, whether it succeeded or failed. A
    // superseded load returned early above and leaves this to the newer one.
    if (m_isLoading) {
        m_isLoading = false;
        Q_EMIT isLoadingChanged();
    }
}

// --- member options ------------------------------------------------------------------------

void GroupSettingsScreenState::setAdmin(const QString &userId, bool isAdmin)
{
    static_cast<void>(_setAdmin(userId, isAdmin));
}

QCoro::Task<> GroupSettingsScreenState::_memberAction(QString action,
                                                      std::function<QCoro::Task<>()> call,
                                                      bool reload)
{
    QPointer<GroupSettingsScreenState> self(this);
    // Throwing inside the try sends a missing client through the same fail() path as a server
    // error.
    try {
        if (!m_api) {
            throw std::runtime_error("no api client");
        }
        co_await call();
    } catch (...) {
        // fail() runs only while the screen exists; the task then ends without a reload.
        if (self) {
            fail(action, std::current_exception());
        }
        co_return;
    }
    if (!self) {
        co_return;
    }
    if (reload) {
        // Success is reported after this reload even if the reload failed, because _loadMembers
        // only logs its errors.
        co_await _loadMembers();
    }
    if (self) {
        Q_EMIT actionFinished(action, true);
    }
}

QCoro::Task<> GroupSettingsScreenState::_setAdmin(QString userId, bool isAdmin)
{
    // The client and group id are captured by value when the action starts; _memberAction checks
    // m_api before it calls the lambda.
    ApiClient *api = m_api;
    const QString groupId = m_groupId;
    return _memberAction(isAdmin ? QStringLiteral("promote") : QStringLiteral("demote"),
                         [api, groupId, userId, isAdmin]() -> QCoro::Task<> {
                             co_await api->setGroupAdmin(groupId, userId, isAdmin);
                         });
}

QCoro::Task<> GroupSettingsScreenState::_removeMember(QString userId)
{
    ApiClient *api = m_api;
    const QString groupId = m_groupId;
    return _memberAction(QStringLiteral("remove"), [api, groupId, userId]() -> QCoro::Task<> {
        co_await api->removeGroupMember(groupId, userId);
    });
}

QCoro::Task<> GroupSettingsScreenState::_muteUser(QString userId, int minutes)
{
    ApiClient *api = m_api;
    const QString groupId = m_groupId;
    // The member list carries no mute state, so there is nothing to reload.
    return _memberAction(
        QStringLiteral("mute"),
        [api, groupId, userId, minutes]() -> QCoro::Task<> {
            co_await api->muteGroupMember(groupId, userId, minutes);
        },
        false);
}

QCoro::Task<> GroupSettingsScreenState::_transferOwner(QString userId)
{
    ApiClient *api = m_api;
    const QString groupId = m_groupId;
    return _memberAction(QStringLiteral("transfer"), [api, groupId, userId]() -> QCoro::Task<> {
        co_await api->transferGroupOwner(groupId, userId);
    });
}

void GroupSettingsScreenState::removeMember(const QString &userId)
{
    static_cast<void>(_removeMember(userId));
}

void GroupSettingsScreenState::muteMember(const QString &userId, int minutes)
{
    static_cast<void>(_muteUser(userId, minutes));
}

void GroupSettingsScreenState::transferOwner(const QString &userId)
{
    static_cast<void>(_transferOwner(userId));
}

// --- invite --------------------------------------------------------------------------------

void GroupSettingsScreenState::loadFriends()
{
    static_cast<void>(_loadFriends());
}

QCoro::Task<> GroupSettingsScreenState::_loadFriends()
{
    QPointer<GroupSettingsScreenState> self(this);
    // Each opening of the dialog starts empty and shows only its own answer.
    const quint64 generation = ++m_friendsGeneration;
    // The list is emptied and friendsChanged sent before the request, so the dialog shows no
    // friends while it waits.
    m_friends.clear();
    m_friendsLoaded = false;
    Q_EMIT friendsChanged();
    try {
        if (!m_api) {
            throw std::runtime_error("no api client");
        }
        const QJsonArray list = co_await m_api->listFriends();
        // An answer for an older opening is dropped; the newer opening shows only its own answer.
        if (!self || generation != m_friendsGeneration) {
            co_return;
        }
        for (const QJsonValue &value : list) {
            // A non-object entry becomes a row with an empty friendId and the unknown label.
            m_friends.append(friendRow(value.toObject()));
        }
        m_friendsLoaded = true;
        Q_EMIT friendsChanged();
        Q_EMIT actionFinished(QString::fromLatin1("friends"), true);
    } catch (...) {
        // A failure belonging to an older opening is swallowed, so no error shows for a dialog
        // that was already reopened.
        if (self && generation == m_friendsGeneration) {
            fail(QString::fromLatin1("friends"), std::current_exception());
        }
    }
}

void GroupSettingsScreenState::invite(const QString &friendId)
{
    if (pending()) {
        return; // one friend per opening: the first tap's request is on its way
    }
    static_cast<void>(_addMember(friendId));
}

QCoro::Task<> GroupSettingsScreenState::_addMember(QString friendId)
{
    QPointer<GroupSettingsScreenState> self(this);
    const QString action = QString::fromLatin1("invite");
    // Pending is raised before the wait, so invite() refuses further taps until the request ends.
    setPending(true);
    try {
        if (!m_api) {
            throw std::runtime_error("no api client");
        }
        co_await m_api->addGroupMember(m_groupId, QStringList(friendId));
    } catch (...) {
        if (self) {
            setPending(false);
            fail(action, std::current_exception()); // the dialog stays open for another try
        }
        co_return;
    }
    if (!self) {
        co_return;
    }
    setPending(false);
    // inviteFinished is sent before the reload, and actionFinished follows only once the members
    // have been reloaded.
    Q_EMIT inviteFinished();
    co_await _loadMembers();
    if (self) {
        Q_EMIT actionFinished(action, true);
    }
}

// --- name and announcement -----------------------------------------------------------------

bool GroupSettingsScreenState::saveGroupName(const QString &text)
{
    // A name that is blank after trimming, such as "  ", is refused with false and no request is
    // made.
    const QString name = text.trimmed();
    if (name.isEmpty() || pending()) {
        return false;
    }
    static_cast<void>(_editGroupName(name));
    return true;
}

QCoro::Task<GroupSettingsScreenState::UpdateOutcome>
GroupSettingsScreenState::_sendGroupUpdate(const char *key, QString value)
{
    // Nothing here touches the screen after the wait: the caller checks it still exists.
    setPending(true);
    // UpdateOutcome carries only the failure; a null failure means success.
    UpdateOutcome outcome;
    try {
        if (!m_api) {
            throw std::runtime_error("no api client");
        }
        // The body holds a single key, for example {"name": "x"} or {"announcement": ""}.
        co_await m_api->updateGroup(m_groupId, oneMember(key, value));
    } catch (...) {
        outcome.failure = std::current_exception();
    }
    co_return outcome;
}

QCoro::Task<> GroupSettingsScreenState::_editGroupName(QString name)
{
    QPointer<GroupSettingsScreenState> self(this);
    const UpdateOutcome outcome = co_await _sendGroupUpdate("name", name);
    if (!self) {
        co_return;
    }
    // The pending step raised in _sendGroupUpdate is lowered here, but only while the screen still
    // exists.
    setPending(false);
    if (outcome.failure) {
        // The edit signal fires on failure too, before fail(), so the editor can leave its busy
        // state.
        Q_EMIT groupNameEditFinished();
        fail(QStringLiteral("rename"), outcome.failure);
        co_return;
    }
    // The new name is compared with the displayed name before it is stored, so renaming to the
    // same text sends no display signal.
    const bool changed = name != displayedGroupName();
    // The saved name becomes the loaded name without a reload.
    m_loadedGroupName = name;
    if (changed) {
        Q_EMIT displayedGroupNameChanged();
    }
    Q_EMIT groupNameEditFinished();
    Q_EMIT actionFinished(QStringLiteral("rename"), true);
}

void GroupSettingsScreenState::saveAnnouncement(const QString &text)
{
    if (pending()) {
        return;
    }
    // An empty announcement is allowed: it clears the announcement.
    static_cast<void>(_editAnnouncement(text.trimmed()));
}

QCoro::Task<> GroupSettingsScreenState::_editAnnouncement(QString text)
{
    QPointer<GroupSettingsScreenState> self(this);
    const UpdateOutcome outcome = co_await _sendGroupUpdate("announcement", text);
    if (!self) {
        co_return;
    }
    setPending(false);
    if (outcome.failure) {
        Q_EMIT announcementEditFinished();
        fail(QStringLiteral("announcement"), outcome.failure);
        co_return;
    }
    // An empty text is stored like any other and clears the announcement shown.
    if (text != m_announcement) {
        m_announcement = text;
        Q_EMIT announcementChanged();
    }
    Q_EMIT announcementEditFinished();
    Q_EMIT actionFinished(QStringLiteral("announcement"), true);
}

// --- settings ------------------------------------------------------------------------------

void GroupSettingsScreenState::setPrivateChatDisabled(bool disabled)
{
    static_cast<void>(_togglePrivateChat(disabled));
}

QCoro::Task<> GroupSettingsScreenState::_togglePrivateChat(bool disabled)
{
    QPointer<GroupSettingsScreenState> self(this);
    const QString action = QString::fromLatin1("private_chat");
    try {
        if (!m_api) {
            throw std::runtime_error("no api client");
        }
        co_await m_api->updateGroup(m_groupId, oneMember("disable_private_chat", disabled));
    } catch (...) {
        if (self) {
            // The switch moved on the click; it goes back to the value the server still has.
            Q_EMIT privateChatDisabledChanged();
            fail(action, std::current_exception());
        }
        co_return;
    }
    if (!self) {
        co_return;
    }
    // The stored value changes only after the server accepts the request.
    m_privateChatDisabled = disabled;
    Q_EMIT privateChatDisabledChanged();
    Q_EMIT actionFinished(action, true);
}

// --- leaving and dissolving ----------------------------------------------------------------

void GroupSettingsScreenState::leave()
{
    if (pending()) {
        return;
    }
    static_cast<void>(_leaveGroup());
}

QCoro::Task<> GroupSettingsScreenState::_leaveGroup()
{
    QPointer<GroupSettingsScreenState> self(this);
    const QString action = QString::fromLatin1("leave");
    setPending(true);
    try {
        // Both the client and the storage are required, because the user's own id comes from
        // storage.
        if (!m_api || !m_storage) {
            throw std::runtime_error("no api client or store");
        }
        // A guarded copy of the client is kept across the storage wait, since the client may go
        // away in the meantime.
        QPointer<ApiClient> api = m_api;
        const std::optional<QString> ownId = co_await m_storage->getUserId();
        if (!self) {
            co_return;
        }
        // A missing or empty stored id fails the same way as a server error.
        if (!ownId || ownId->isEmpty() || !api) {
            throw std::runtime_error("own user id unknown");
        }
        // Leaving is removing oneself: the server then stops counting this user as a member,
        // so the group does not come back in the conversation list.
        co_await api->removeGroupMember(m_groupId, *ownId);
    } catch (...) {
        if (self) {
            setPending(false);
            // A 403 here shows kOwnerCannotLeave instead of the generic no-permission text.
            fail(action, std::current_exception(), kOwnerCannotLeave);
        }
        co_return;
    }
    if (!self) {
        co_return;
    }
    setPending(false);
    // actionFinished is emitted before the pops, while this screen is still on the stack.
    Q_EMIT actionFinished(action, true);
    closeChatAndThis();
}

void GroupSettingsScreenState::dissolve()
{
    if (pending()) {
        return;
    }
    static_cast<void>(_dissolveGroup());
}

QCoro::Task<> GroupSettingsScreenState::_dissolveGroup()
{
    QPointer<GroupSettingsScreenState> self(this);
    const QString action = QString::fromLatin1("dissolve");
    setPending(true);
    try {
        if (!m_api) {
            throw std::runtime_error("no api client");
        }
        co_await m_api->deleteGroup(m_groupId);
    } catch (...) {
        if (self) {
            setPending(false); // the confirmation stays open
            fail(action, std::current_exception());
        }
        co_return;
    }
    if (!self) {
        co_return;
    }
    setPending(false);
    Q_EMIT actionFinished(action, true);
    // Dissolving closes the chat as well, just as leaving does.
    closeChatAndThis();
}

} // namespace corvella
