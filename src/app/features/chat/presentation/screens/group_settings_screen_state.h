#pragma once

#include "features/chat/presentation/screens/group_member_list_model.h"

#include <QCoroTask>

#include <functional>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <exception>

namespace corvella {

class ApiClient;
class AppRouter;
class SecureStorage;
class TransientMessages;

// The group settings screen's state: the member list with roles, the announcement, the name,
// and every management action. The screen applies no permission rules of its own: every action
// is offered to everyone and the server decides. A refused or failed change is never shown as
// done: the screen keeps what the server last reported and says that the change failed.
class GroupSettingsScreenState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(corvella::ApiClient *apiClient READ apiClient WRITE setApiClient NOTIFY
                   dependenciesChanged)
    Q_PROPERTY(corvella::AppRouter *router READ router WRITE setRouter NOTIFY dependenciesChanged)
    Q_PROPERTY(corvella::TransientMessages *messages READ messages WRITE setMessages NOTIFY
                   dependenciesChanged)
    Q_PROPERTY(corvella::SecureStorage *secureStorage READ secureStorage WRITE setSecureStorage
                   NOTIFY dependenciesChanged)
    Q_PROPERTY(QString groupId READ groupId WRITE setGroupId NOTIFY groupIdChanged)
    Q_PROPERTY(QString groupName READ groupName WRITE setGroupName NOTIFY groupNameChanged)

    Q_PROPERTY(corvella::GroupMemberListModel *members READ members CONSTANT)
    Q_PROPERTY(int memberCount READ memberCount NOTIFY membersChanged)
    Q_PROPERTY(QVariantList transferCandidates READ transferCandidates NOTIFY membersChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QString announcement READ announcement NOTIFY announcementChanged)
    Q_PROPERTY(QString displayedGroupName READ displayedGroupName NOTIFY
                   displayedGroupNameChanged)
    Q_PROPERTY(bool privateChatDisabled READ privateChatDisabled NOTIFY
                   privateChatDisabledChanged)
    Q_PROPERTY(QVariantList muteOptions READ muteOptions CONSTANT)
    Q_PROPERTY(QVariantList friends READ friends NOTIFY friendsChanged)
    Q_PROPERTY(bool friendsLoaded READ friendsLoaded NOTIFY friendsChanged)
    // A request whose outcome closes a dialog or this screen is on its way: its button waits.
    Q_PROPERTY(bool pending READ pending NOTIFY pendingChanged)
public:
    // Mute durations in minutes as the server takes them; 0 mutes without end.
    static constexpr int kMuteHour = 60;
    static constexpr int kMuteDay = 1440;
    static constexpr int kMuteWeek = 10080;
    static constexpr int kMuteForever = 0;

    explicit GroupSettingsScreenState(QObject *parent = nullptr);
    ~GroupSettingsScreenState() override;

    ApiClient *apiClient() const { return m_api; }
    void setApiClient(ApiClient *api);
    AppRouter *router() const { return m_router; }
    void setRouter(AppRouter *router);
    TransientMessages *messages() const { return m_messages; }
    void setMessages(TransientMessages *messages);
    SecureStorage *secureStorage() const { return m_storage; }
    void setSecureStorage(SecureStorage *storage);
    QString groupId() const { return m_groupId; }
    void setGroupId(const QString &id);
    QString groupName() const { return m_groupName; }
    void setGroupName(const QString &name);

    GroupMemberListModel *members() { return &m_members; }
    int memberCount() const { return m_members.rowCount(); }
    QVariantList transferCandidates() const;
    bool isLoading() const { return m_isLoading; }
    QString announcement() const { return m_announcement; }
    QString displayedGroupName() const;
    bool privateChatDisabled() const { return m_privateChatDisabled; }
    static QVariantList muteOptions();
    QVariantList friends() const { return m_friends; }
    bool friendsLoaded() const { return m_friendsLoaded; }
    bool pending() const { return m_pending > 0; }

    // Members, announcement and name from the server. Only the latest load's answer is applied,
    // so an older answer arriving late never brings back roles from before a change.
    Q_INVOKABLE void load();

    // Member options; each reloads the members when the server accepted the change.
    Q_INVOKABLE void setAdmin(const QString &userId, bool isAdmin);
    Q_INVOKABLE void removeMember(const QString &userId);
    Q_INVOKABLE void muteMember(const QString &userId, int minutes);
    Q_INVOKABLE void transferOwner(const QString &userId);

    // Invite dialog: the friends list, then one friend per opening. inviteFinished closes it.
    Q_INVOKABLE void loadFriends();
    Q_INVOKABLE void invite(const QString &friendId);

    // Text dialogs. A name of only spaces is refused at once (false: nothing is sent, the dialog
    // stays); otherwise editFinished closes the dialog when the server has answered.
    Q_INVOKABLE bool saveGroupName(const QString &text);
    Q_INVOKABLE void saveAnnouncement(const QString &text);

    Q_INVOKABLE void setPrivateChatDisabled(bool disabled);

    // Both end by closing this screen and the chat beneath it, once the server has agreed.
    Q_INVOKABLE void leave();
    Q_INVOKABLE void dissolve();

Q_SIGNALS:
    void dependenciesChanged();
    void groupIdChanged();
    void groupNameChanged();
    void membersChanged();
    void isLoadingChanged();
    void announcementChanged();
    void displayedGroupNameChanged();
    void privateChatDisabledChanged();
    void friendsChanged();
    void pendingChanged();

    void inviteFinished();
    void groupNameEditFinished();
    void announcementEditFinished();
    // Every action ends with exactly one of these (after its reload, where it has one); `action`
    // names it as in the log ("promote", "remove", "mute", ...).
    void actionFinished(const QString &action, bool ok);

private:
    QCoro::Task<> _loadMembers();
    // Runs one member-management call: a failure is reported, a success reloads the members
    // (unless told not to) and is then announced.
    QCoro::Task<> _memberAction(QString action, std::function<QCoro::Task<>()> call,
                                bool reload = true);
    QCoro::Task<> _setAdmin(QString userId, bool isAdmin);
    QCoro::Task<> _removeMember(QString userId);
    QCoro::Task<> _muteUser(QString userId, int minutes);
    QCoro::Task<> _transferOwner(QString userId);
    QCoro::Task<> _loadFriends();
    QCoro::Task<> _addMember(QString friendId);
    // Sends one member of the group's record while the screen shows it is busy; yields the
    // failure, if any (the caller ends the busy state once it knows the screen still exists).
    struct UpdateOutcome { // a task cannot yield an exception_ptr itself
        std::exception_ptr failure;
    };
    QCoro::Task<UpdateOutcome> _sendGroupUpdate(const char *key, QString value);
    QCoro::Task<> _editGroupName(QString name);
    QCoro::Task<> _editAnnouncement(QString text);
    QCoro::Task<> _togglePrivateChat(bool disabled);
    QCoro::Task<> _leaveGroup();
    QCoro::Task<> _dissolveGroup();

    // Logs the failure, tells the user, and reports the action as failed.
    void fail(const QString &action, std::exception_ptr failure, const QString &leaveHint = {});
    void closeChatAndThis();
    void setPending(bool on);

    QPointer<ApiClient> m_api;
    QPointer<AppRouter> m_router;
    QPointer<TransientMessages> m_messages;
    QPointer<SecureStorage> m_storage;
    QString m_groupId;
    QString m_groupName;

    GroupMemberListModel m_members;
    bool m_isLoading = true;
    QString m_announcement;
    QString m_loadedGroupName; // the server's name, or a saved edit; empty: the input name
    bool m_privateChatDisabled = false;
    QVariantList m_friends;
    bool m_friendsLoaded = false;
    quint64 m_loadGeneration = 0;
    quint64 m_friendsGeneration = 0;
    int m_pending = 0;
};

} // namespace corvella
