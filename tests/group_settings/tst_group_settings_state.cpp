// The group settings state against a real chat server: a group with an owner, an admin and a
// member, each action performed as one of them and checked on the server afterwards.

#include "chat_server/chat_fixture.h"
#include "core/ui/transient_messages.h"
#include "features/chat/presentation/screens/group_settings_screen_state.h"
#include "router.h"
#include "support/api_fixture.h"
#include "support/await.h"
#include "support/log_capture.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace corvella;
using chat_testing::Account;
using chat_testing::ChatFixture;

namespace {

// The group of every test: owner, admin and member, plus a friend of the owner outside it.
struct GroupWorld {
    // Declared first because members initialise in declaration order, so the server exists before
    // the accounts below register on it.
    ChatFixture server;
    Account owner = server.registerUser(QStringLiteral("13800000001"), QStringLiteral("Olivia"));
    Account admin = server.registerUser(QStringLiteral("13800000002"), QStringLiteral("Adam"));
    Account member = server.registerUser(QStringLiteral("13800000003"), QStringLiteral("Mia"));
    Account outsider = server.registerUser(QStringLiteral("13800000004"), QStringLiteral("Otto"));
    // Filled in by the constructor from the group-creation answer.
    QString groupId;

    GroupWorld()
    {
        // Everyone is the owner's friend, but only admin and member join the group; the outsider
        // is kept for the invite and refused-load tests.
        server.befriend(owner, admin);
        server.befriend(owner, member);
        server.befriend(owner, outsider);
        groupId = server
                      .call("POST", QStringLiteral("/chats/groups"),
                            {{"name", "Team"}, {"member_ids", QJsonArray{admin.id, member.id}}},
                            owner.token)
                      .data()
                      .toObject()
                      .value(QStringLiteral("group_id"))
                      .toString();
        // Promotes the admin through an owner call; until then both invitees are plain members.
        server.call("PUT", QStringLiteral("/chats/groups/%1/members/%2/role").arg(groupId, admin.id),
                    {{"is_admin", true}}, owner.token);
    }

    // userId -> role, as the server has it now.
    QMap<QString, QString> roles(const Account &as)
    {
        // Holds whatever the server answers for as. A refused call carries no array, so the map
        // comes back empty.
        QMap<QString, QString> out;
        const auto list = server.call("GET", QStringLiteral("/chats/groups/%1/members").arg(groupId),
                                      {}, as.token)
                              .data()
                              .toArray();
        for (const QJsonValue &v : list) {
            out.insert(v[QStringLiteral("user_id")].toString(), v[QStringLiteral("role")].toString());
        }
        return out;
    }
};

// One signed-in client's screen state with the services it is handed in the application.
struct Screen {
    // Order matters: client is built first in the initialiser list. Tester is declared last, so it
    // is destroyed first and stops watching the member model before state goes.
    testing_support::ApiFixture client;
    TransientMessages messages{std::chrono::seconds(4)};
    AppRouter router;
    GroupSettingsScreenState state;
    // Checks the member model's consistency for the life of the screen and fails the running test
    // on any violation.
    QAbstractItemModelTester tester{state.members(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest};

    Screen(GroupWorld &w, const Account &as, const QString &groupId = {},
           const QString &name = QStringLiteral("Team (chat)"))
        : client(w.server.host(), testing_support::quickTimings())
    {
        // Token and user id are stored before the state is wired, so its calls are made as as.
        testing_support::await(client.storage.saveToken(as.token));
        testing_support::await(client.storage.saveUserId(as.id));
        state.setApiClient(&client.api);
        state.setRouter(&router);
        state.setMessages(&messages);
        state.setSecureStorage(&client.storage);
        // An empty groupId falls back to the world's group; the solo-group test passes its own.
        state.setGroupId(groupId.isEmpty() ? w.groupId : groupId);
        state.setGroupName(name);
        // The stack as the application has it: the list, the chat, then this screen.
        router.go(QStringLiteral("/chats"));
        router.push(QStringLiteral("/chat/") + state.groupId(), {{"isGroup", true}});
        router.pushScreen(QStringLiteral("GroupSettingsScreen"), {});
    }

    // Starts an action and waits for its outcome.
    bool run(const std::function<void()> &action)
    {
        // The spy exists before the action starts, so an emission made inside action is still
        // caught.
        QSignalSpy finished(&state, &GroupSettingsScreenState::actionFinished);
        action();
        if (!finished.wait(10000)) {
            return false;
        }
        // Reads the second argument of the first actionFinished as the outcome, so an emission (…,
        // true) gives true. A 10 s timeout gives false.
        return finished.first().at(1).toBool();
    }
    void loadAndWait()
    {
        // The spy is armed before load, so a quick finish is not missed.
        QSignalSpy loaded(&state, &GroupSettingsScreenState::isLoadingChanged);
        state.load();
        // When load finished synchronously, isLoading is already false and no wait happens;
        // otherwise isLoadingChanged must come within 10 s.
        QVERIFY(!state.isLoading() || loaded.wait(10000));
    }
    int rowOf(const QString &userId)
    {
        // Linear scan of the model's rows; returns -1 when the user is not listed.
        for (int row = 0; row < state.members()->rowCount(); ++row) {
            if (state.members()->get(row).value(QStringLiteral("userId")) == userId) {
                return row;
            }
        }
        return -1;
    }
};

} // namespace

// Every test that needs a server builds its own GroupWorld, so no server state carries from one
// test to the next.
class GroupSettingsStateTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void memberRecordsFallBack_data();
    void memberRecordsFallBack();
    void loadShowsMembersRolesAndAnnouncement();
    void failedLoadKeepsTheChatsName();
    void roleChangesReachServerAndReload_data();
    void roleChangesReachServerAndReload();
    void removeReachesServerAndReloads();
    void forbiddenActionIsAnErrorNotASuccess_data();
    void forbiddenActionIsAnErrorNotASuccess();
    void muteSendsTheChosenMinutes_data();
    void muteSendsTheChosenMinutes();
    void transferListsAllButTheOwner();
    void inviteAddsOneFriend();
    void groupNameIsTrimmedAndBlankSendsNothing();
    void announcementOfSpacesClearsIt();
    void failedNameEditChangesNothing();
    void privateChatSwitchFollowsTheServer();
    void leaveRemovesSelfAndClosesTwoScreens();
    void ownerCannotLeaveAndStays();
    void dissolveDeletesAndClosesTwoScreens();
    void refusedDissolveKeepsEverything();
    void resultAfterTheScreenIsGoneIsDropped();
};

void GroupSettingsStateTest::memberRecordsFallBack_data()
{
    QTest::addColumn<QJsonObject>("record");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("initial");
    QTest::addColumn<QString>("marker");
    QTest::addColumn<QRgb>("colour");
    QTest::addColumn<bool>("canPromote");
    QTest::addColumn<bool>("canDemote");

    // The colours come from the model's own constants, so the table checks which of the three is
    // chosen, not their values.
    const QRgb owner = GroupMemberListModel::kOwnerColor;
    const QRgb admin = GroupMemberListModel::kAdminColor;
    const QRgb plain = GroupMemberListModel::kMemberColor;
    // Owner: the marker is shown and the owner can be neither promoted nor demoted. The initial is
    // the label's first letter upper-cased: olivia gives O.
    QTest::newRow("owner") << QJsonObject{{"user_id", "u1"}, {"nickname", "olivia"}, {"role", "owner"}}
                           << "olivia" << "O" << "owner" << owner << false << false;
    QTest::newRow("admin") << QJsonObject{{"user_id", "u2"}, {"nickname", "adam"}, {"role", "admin"}}
                           << "adam" << "A" << "admin" << admin << false << true;
    QTest::newRow("no role is a member")
        << QJsonObject{{"user_id", "u3"}, {"nickname", "mia"}} << "mia" << "M" << "" << plain
        << true << false;
    // An unrecognised role gets the plain colour and no marker, yet unlike a real member it cannot
    // be promoted.
    QTest::newRow("unknown role: plain, but no promotion")
        << QJsonObject{{"user_id", "u4"}, {"nickname", "x"}, {"role", "guest"}} << "x" << "X"
        << "" << plain << false << false;
    QTest::newRow("empty label shows ?")
        << QJsonObject{{"user_id", "u5"}, {"nickname", ""}, {"role", "member"}} << "" << "?"
        << "" << plain << true << false;
    // With no nickname the label falls back to a fixed text, and the initial is that text's first
    // character; a null role counts as a member.
    QTest::newRow("no nickname, null role")
        << QJsonObject{{"user_id", "u6"}, {"role", QJsonValue::Null}} << "未知" << "未"
        << "" << plain << true << false;
}

void GroupSettingsStateTest::memberRecordsFallBack()
{
    QFETCH(QJsonObject, record);
    QFETCH(QString, label);
    QFETCH(QString, initial);
    QFETCH(QString, marker);
    QFETCH(QRgb, colour);
    QFETCH(bool, canPromote);
    QFETCH(bool, canDemote);

    // A bare model with its own tester; resetting with a one-record array puts the record at row
    // 0.
    GroupMemberListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.reset(QJsonArray{record});
    const QVariantMap row = model.get(0);
    QCOMPARE(row.value("label").toString(), label);
    QCOMPARE(row.value("initial").toString(), initial);
    QCOMPARE(row.value("marker").toString(), marker);
    // Compared as rgba, so the QColor from the row matches the QRgb constant.
    QCOMPARE(row.value("avatarColor").value<QColor>().rgba(), colour);
    QCOMPARE(row.value("canPromote").toBool(), canPromote);
    QCOMPARE(row.value("canDemote").toBool(), canDemote);
}

void GroupSettingsStateTest::loadShowsMembersRolesAndAnnouncement()
{
    GroupWorld w;
    // Written on the server before the screen exists, so only a load can bring it in.
    w.server.call("PUT", QStringLiteral("/chats/groups/") + w.groupId,
                  {{"announcement", "周五发版"}}, w.owner.token);
    Screen s(w, w.member);
    // Before load, the state already reports loading and shows the route's name, not the server's.
    QVERIFY(s.state.isLoading());
    QCOMPARE(s.state.displayedGroupName(), QStringLiteral("Team (chat)"));
    QCOMPARE(s.state.announcement(), QString());

    s.loadAndWait();
    QVERIFY(!s.state.isLoading());
    // Owner, admin and member; the outsider is not in the group.
    QCOMPARE(s.state.memberCount(), 3);
    QCOMPARE(s.state.displayedGroupName(), QStringLiteral("Team"));
    QCOMPARE(s.state.announcement(), QStringLiteral("周五发版"));
    const auto roleOf = [&](const Account &a) {
        return s.state.members()->get(s.rowOf(a.id)).value("role").toString();
    };
    QCOMPARE(roleOf(w.owner), QStringLiteral("owner"));
    QCOMPARE(roleOf(w.admin), QStringLiteral("admin"));
    QCOMPARE(roleOf(w.member), QStringLiteral("member"));
}

void GroupSettingsStateTest::failedLoadKeepsTheChatsName()
{
    GroupWorld w;
    LogCapture log;
    // The outsider is not in the group: the server refuses the member list.
    Screen s(w, w.outsider);
    s.loadAndWait();
    QVERIFY(!s.state.isLoading());
    QCOMPARE(s.state.memberCount(), 0);
    QCOMPARE(s.state.displayedGroupName(), QStringLiteral("Team (chat)"));
    QCOMPARE(s.state.announcement(), QString());
    QVERIFY(!s.messages.visible()); // a failed load is silent
    // Exactly one log line per failed load.
    QCOMPARE(log.withPrefix(QStringLiteral("[GROUP] load failed")).size(), 1);
}

void GroupSettingsStateTest::roleChangesReachServerAndReload_data()
{
    QTest::addColumn<bool>("promote");
    QTest::addColumn<QString>("expected");
    QTest::newRow("promote the member") << true << "admin";
    QTest::newRow("demote the admin") << false << "member";
}

void GroupSettingsStateTest::roleChangesReachServerAndReload()
{
    QFETCH(bool, promote);
    QFETCH(QString, expected);
    GroupWorld w;
    Screen s(w, w.owner);
    s.loadAndWait();
    // Promotion targets the plain member, demotion targets the admin.
    const Account &target = promote ? w.member : w.admin;
    QVERIFY(s.run([&] { s.state.setAdmin(target.id, promote); }));
    // Checked on the server, as seen by the owner.
    QCOMPARE(w.roles(w.owner).value(target.id), expected);
    // The list shows the server's new roles without another manual load.
    QCOMPARE(s.state.members()->get(s.rowOf(target.id)).value("role").toString(), expected);
    // A successful role change shows no message.
    QVERIFY(!s.messages.visible());
}

void GroupSettingsStateTest::removeReachesServerAndReloads()
{
    GroupWorld w;
    Screen s(w, w.admin);
    s.loadAndWait();
    // An admin may remove a plain member.
    QVERIFY(s.run([&] { s.state.removeMember(w.member.id); }));
    QVERIFY(!w.roles(w.owner).contains(w.member.id));
    QCOMPARE(s.state.memberCount(), 2);
    QCOMPARE(s.rowOf(w.member.id), -1);
}

void GroupSettingsStateTest::forbiddenActionIsAnErrorNotASuccess_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("member removes the admin") << "remove";
    QTest::newRow("member promotes itself") << "promote";
    QTest::newRow("member mutes the owner") << "mute";
    QTest::newRow("member takes the group") << "transfer";
}

void GroupSettingsStateTest::forbiddenActionIsAnErrorNotASuccess()
{
    QFETCH(QString, action);
    GroupWorld w;
    Screen s(w, w.member);
    s.loadAndWait();
    // A snapshot of the roles, so the refusal can be shown to change nothing on the server.
    const auto before = w.roles(w.owner);
    // Reloads emit membersChanged, and none may follow a refused action.
    QSignalSpy reloads(&s.state, &GroupSettingsScreenState::membersChanged);

    const bool ok = s.run([&] {
        if (action == "remove") {
            s.state.removeMember(w.admin.id);
        } else if (action == "promote") {
            s.state.setAdmin(w.member.id, true);
        } else if (action == "mute") {
            s.state.muteMember(w.owner.id, GroupSettingsScreenState::kMuteHour);
        } else {
            s.state.transferOwner(w.member.id);
        }
    });
    QVERIFY(!ok);
    QCOMPARE(w.roles(w.owner), before);
    QCOMPARE(reloads.size(), 0); // nothing reloaded as if it had worked
    QVERIFY(s.messages.visible());
    QVERIFY(!s.messages.success());
    // The fixed permission-denied text, shown as an error rather than a success.
    QCOMPARE(s.messages.text(), QStringLiteral("没有权限执行此操作"));
    QCOMPARE(s.state.memberCount(), 3);
}

void GroupSettingsStateTest::muteSendsTheChosenMinutes_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("minutes");
    QTest::addColumn<bool>("endless");
    // Each tag doubles as the option's text. Minutes are 60, 24×60 = 1440 and 7×1440 = 10080, and
    // 0 means the mute has no end.
    QTest::newRow("1小时") << 0 << 60 << false;
    QTest::newRow("1天") << 1 << 1440 << false;
    QTest::newRow("7天") << 2 << 10080 << false;
    QTest::newRow("永久") << 3 << 0 << true;
}

void GroupSettingsStateTest::muteSendsTheChosenMinutes()
{
    QFETCH(int, row);
    QFETCH(int, minutes);
    QFETCH(bool, endless);
    const QVariantMap option = GroupSettingsScreenState::muteOptions().at(row).toMap();
    // The data tag must equal the option's display text, which ties each row to the order of
    // muteOptions.
    QCOMPARE(option.value("text").toString(), QString::fromUtf8(QTest::currentDataTag()));
    QCOMPARE(option.value("minutes").toInt(), minutes);

    GroupWorld w;
    Screen s(w, w.owner);
    s.loadAndWait();
    QVERIFY(s.run([&] { s.state.muteMember(w.member.id, option.value("minutes").toInt()); }));

    const auto list = w.server.call("GET", QStringLiteral("/chats/groups/%1/members").arg(w.groupId),
                                    {}, w.owner.token)
                          .data()
                          .toArray();
    // Only the member's entry is checked.
    for (const QJsonValue &m : list) {
        if (m["user_id"].toString() == w.member.id) {
            QVERIFY(m["is_muted"].toBool());
            if (endless) {
                // An endless mute carries no muted_until key at all.
                QVERIFY(!m.toObject().contains("muted_until"));
            } else {
                const auto until = QDateTime::fromString(m["muted_until"].toString(), Qt::ISODate);
                // The fixture's clock nowMs is the base: for 60 minutes the expected end is nowMs
                // + 3,600,000 ms.
                QCOMPARE(until.toMSecsSinceEpoch(), w.server.nowMs + qint64(minutes) * 60'000);
            }
        }
    }
}

void GroupSettingsStateTest::transferListsAllButTheOwner()
{
    GroupWorld w;
    Screen s(w, w.owner);
    s.loadAndWait();
    const QVariantList candidates = s.state.transferCandidates();
    // With the owner excluded, the admin and the member remain.
    QCOMPARE(candidates.size(), 2);
    for (const QVariant &c : candidates) {
        QVERIFY(c.toMap().value("userId") != w.owner.id);
    }

    QVERIFY(s.run([&] { s.state.transferOwner(w.member.id); }));
    QCOMPARE(w.roles(w.owner).value(w.member.id), QStringLiteral("owner"));
    // The reload shows the roles as the server reports them now.
    QCOMPARE(s.state.members()->get(s.rowOf(w.member.id)).value("role").toString(),
             QStringLiteral("owner"));
    // The old owner is now reported as an admin.
    QCOMPARE(s.state.members()->get(s.rowOf(w.owner.id)).value("role").toString(),
             QStringLiteral("admin"));

    // A group of the owner alone has nobody to hand it to.
    GroupWorld lone;
    const QString soloId = lone.server
                               .call("POST", QStringLiteral("/chats/groups"),
                                     {{"name", "Solo"}, {"member_ids", QJsonArray{}}},
                                     lone.owner.token)
                               .data()
                               .toObject()
                               .value("group_id")
                               .toString();
    Screen solo(lone, lone.owner, soloId);
    solo.loadAndWait();
    QCOMPARE(solo.state.memberCount(), 1);
    QVERIFY(solo.state.transferCandidates().isEmpty());
}

void GroupSettingsStateTest::inviteAddsOneFriend()
{
    GroupWorld w;
    Screen s(w, w.owner);
    s.loadAndWait();
    // Loading friends also ends with actionFinished, so run waits for it.
    QVERIFY(s.run([&] { s.state.loadFriends(); }));
    QVERIFY(s.state.friendsLoaded());
    // Friends already in the group are listed too.
    QCOMPARE(s.state.friends().size(), 3);

    // Picks the outsider's friendId by matching its label.
    QString outsiderRow;
    for (const QVariant &f : s.state.friends()) {
        if (f.toMap().value("label") == "Otto") {
            outsiderRow = f.toMap().value("friendId").toString();
        }
    }
    QCOMPARE(outsiderRow, w.outsider.id);
    QSignalSpy closed(&s.state, &GroupSettingsScreenState::inviteFinished);
    QVERIFY(s.run([&] { s.state.invite(outsiderRow); }));
    // The invite dialog's close signal fires once for a successful invite.
    QCOMPARE(closed.size(), 1);
    QCOMPARE(w.roles(w.owner).value(w.outsider.id), QStringLiteral("member"));
    // The three members plus the outsider.
    QCOMPARE(s.state.memberCount(), 4);

    // Inviting someone who is already a member still asks the server.
    LogCapture log;
    QVERIFY(s.run([&] { s.state.invite(w.member.id); }));
    // The proof that the request was made is an [API] POST log line.
    QVERIFY(!log.withPrefix(QStringLiteral("[API] POST")).isEmpty());
}

void GroupSettingsStateTest::groupNameIsTrimmedAndBlankSendsNothing()
{
    GroupWorld w;
    Screen s(w, w.admin);
    s.loadAndWait();

    LogCapture log;
    QSignalSpy finished(&s.state, &GroupSettingsScreenState::groupNameEditFinished);
    // Whitespace only: saveGroupName returns false at once and sends nothing.
    QVERIFY(!s.state.saveGroupName(QStringLiteral("   \t ")));
    // A short wait gives any late signal or request the chance to show up before the checks.
    QTest::qWait(50);
    QCOMPARE(finished.size(), 0); // the dialog stays open
    QVERIFY(log.withPrefix(QStringLiteral("[API] PUT")).isEmpty());

    // The inner QVERIFY checks the immediate return; run then waits for the server's answer.
    QVERIFY(s.run([&] { QVERIFY(s.state.saveGroupName(QStringLiteral("  新名字  "))); }));
    QCOMPARE(finished.size(), 1);
    QCOMPARE(s.state.displayedGroupName(), QStringLiteral("新名字"));
    // Reloading from the server shows that the trimmed name was stored.
    s.loadAndWait();
    QCOMPARE(s.state.displayedGroupName(), QStringLiteral("新名字"));
}

void GroupSettingsStateTest::announcementOfSpacesClearsIt()
{
    GroupWorld w;
    w.server.call("PUT", QStringLiteral("/chats/groups/") + w.groupId, {{"announcement", "old"}},
                  w.owner.token);
    Screen s(w, w.owner);
    s.loadAndWait();
    QCOMPARE(s.state.announcement(), QStringLiteral("old"));

    QSignalSpy finished(&s.state, &GroupSettingsScreenState::announcementEditFinished);
    // Leading and trailing spaces and the newline are trimmed before sending.
    QVERIFY(s.run([&] { s.state.saveAnnouncement(QStringLiteral("  明天开会 \n")); }));
    QCOMPARE(s.state.announcement(), QStringLiteral("明天开会"));
    // Spaces only clears the announcement, where a blank name is refused.
    QVERIFY(s.run([&] { s.state.saveAnnouncement(QStringLiteral("    ")); }));
    QCOMPARE(finished.size(), 2);
    QCOMPARE(s.state.announcement(), QString());
    s.loadAndWait();
    QCOMPARE(s.state.announcement(), QString()); // the server holds the empty text too
}

void GroupSettingsStateTest::failedNameEditChangesNothing()
{
    GroupWorld w;
    Screen s(w, w.member); // members may not rename
    s.loadAndWait();
    QSignalSpy nameDone(&s.state, &GroupSettingsScreenState::groupNameEditFinished);
    QSignalSpy announcementDone(&s.state, &GroupSettingsScreenState::announcementEditFinished);

    // The server refuses both edits for a plain member, so run returns false for each.
    QVERIFY(!s.run([&] { s.state.saveGroupName(QStringLiteral("Hijacked")); }));
    QVERIFY(!s.run([&] { s.state.saveAnnouncement(QStringLiteral("spam")); }));
    QCOMPARE(nameDone.size(), 1); // the dialogs close
    QCOMPARE(announcementDone.size(), 1);
    QCOMPARE(s.state.displayedGroupName(), QStringLiteral("Team"));
    QCOMPARE(s.state.announcement(), QString());
    QCOMPARE(s.messages.text(), QStringLiteral("没有权限执行此操作"));
}

void GroupSettingsStateTest::privateChatSwitchFollowsTheServer()
{
    GroupWorld w;
    Screen owner(w, w.owner);
    owner.loadAndWait();
    // Off by default for a new group.
    QVERIFY(!owner.state.privateChatDisabled());
    QVERIFY(owner.run([&] { owner.state.setPrivateChatDisabled(true); }));
    QVERIFY(owner.state.privateChatDisabled());

    Screen member(w, w.member);
    member.loadAndWait();
    QSignalSpy changed(&member.state, &GroupSettingsScreenState::privateChatDisabledChanged);
    // The member's attempt is refused and the value stays off.
    QVERIFY(!member.run([&] { member.state.setPrivateChatDisabled(true); }));
    QVERIFY(!member.state.privateChatDisabled());
    QCOMPARE(changed.size(), 1); // tells the switch to go back
}

void GroupSettingsStateTest::leaveRemovesSelfAndClosesTwoScreens()
{
    GroupWorld w;
    Screen s(w, w.member);
    s.loadAndWait();
    // List, chat and settings, as built in the Screen constructor.
    QCOMPARE(s.router.depth(), 3);
    QVERIFY(s.run([&] { s.state.leave(); }));
    // Both the settings screen and the chat are popped.
    QCOMPARE(s.router.depth(), 1);
    QCOMPARE(s.router.location(), QStringLiteral("/chats"));
    QVERIFY(!w.roles(w.owner).contains(w.member.id));
}

void GroupSettingsStateTest::ownerCannotLeaveAndStays()
{
    GroupWorld w;
    Screen s(w, w.owner);
    s.loadAndWait();
    // Refused by the server: nothing is popped and the owner keeps the role.
    QVERIFY(!s.run([&] { s.state.leave(); }));
    QCOMPARE(s.router.depth(), 3);
    QCOMPARE(w.roles(w.owner).value(w.owner.id), QStringLiteral("owner"));
    QCOMPARE(s.messages.text(), QStringLiteral("群主需先转让群主或解散群聊"));
}

void GroupSettingsStateTest::dissolveDeletesAndClosesTwoScreens()
{
    GroupWorld w;
    Screen s(w, w.owner);
    s.loadAndWait();
    QVERIFY(s.run([&] { s.state.dissolve(); }));
    QCOMPARE(s.router.depth(), 1);
    // After dissolving, the group's members endpoint answers 404.
    QCOMPARE(w.server
                 .call("GET", QStringLiteral("/chats/groups/%1/members").arg(w.groupId), {},
                       w.owner.token)
                 .status,
             404);
}

void GroupSettingsStateTest::refusedDissolveKeepsEverything()
{
    GroupWorld w;
    Screen s(w, w.admin); // only the owner may dissolve
    s.loadAndWait();
    QVERIFY(!s.run([&] { s.state.dissolve(); }));
    QCOMPARE(s.router.depth(), 3);
    QVERIFY(!s.state.pending()); // the dialog's button is usable again
    // All three members remain.
    QCOMPARE(w.roles(w.owner).size(), 3);
    QVERIFY(!s.messages.success());
}

void GroupSettingsStateTest::resultAfterTheScreenIsGoneIsDropped()
{
    GroupWorld w;
    auto s = std::make_unique<Screen>(w, w.owner);
    s->loadAndWait();
    // Both the role change and a reload are still in flight when the screen goes away.
    s->state.setAdmin(w.member.id, true);
    s->state.load();
    s.reset(); // the user went back before the answers came
    // Time for the late answers to arrive when no state is left to receive them.
    QTest::qWait(300);
    // The server still records the promotion.
    QCOMPARE(w.roles(w.owner).value(w.member.id), QStringLiteral("admin"));
}

// Generates main for the test class; the moc include is needed because the Q_OBJECT class is
// declared in this .cpp.
QTEST_MAIN(GroupSettingsStateTest)
#include "tst_group_settings_state.moc"
