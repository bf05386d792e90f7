// Group permissions against the real server: the owner, an admin and plain members acting on
// each other, mutes, ownership transfer, leaving and dissolving.

#include "chat_fixture.h"

using namespace chat_testing;

namespace {

// The fields name each account's role. outsider is registered but is neither a friend of the owner
// nor a member of the group. id is filled in by makeGroup.
struct Group {
    Account owner, admin, member, member2, outsider;
    QString id;
};

// Registers five fixed phones, so call it at most once per fixture. The owner befriends admin,
// member and member2, since invites are limited to friends. It then creates "Team" with those
// three and promotes admin. member and member2 are not friends of each other. No status here is
// checked.
Group makeGroup(ChatFixture &f)
{
    Group g{f.registerUser("13900000001", "Owner"),    f.registerUser("13900000002", "Admin"),
            f.registerUser("13900000003", "Member"),   f.registerUser("13900000004", "Member2"),
            f.registerUser("13900000005", "Outsider"), {}};
    // Befriending must come before the group is created, or creating it with these member_ids
    // would be refused with 403.
    for (const Account *a : {&g.admin, &g.member, &g.member2}) {
        f.befriend(g.owner, *a);
    }
    const Reply created = f.call(
        "POST", "/chats/groups",
        {{"name", "Team"}, {"member_ids", QJsonArray{g.admin.id, g.member.id, g.member2.id}}},
        g.owner.token);
    g.id = created.data().toObject().value("group_id").toString();
    // Only the owner may change roles, so admin is promoted with the owner's token.
    f.call("PUT", "/chats/groups/" + g.id + "/members/" + g.admin.id + "/role",
           {{"is_admin", true}}, g.owner.token);
    return g;
}

// Any name that is not one of the first four, including "outsider" and the empty string, falls
// back to outsider.
const Account &who(const Group &g, const QString &name)
{
    if (name == "owner")
        return g.owner;
    if (name == "admin")
        return g.admin;
    if (name == "member")
        return g.member;
    if (name == "member2")
        return g.member2;
    return g.outsider;
}

// The member list is fetched as the original owner, who stays a member even after a transfer,
// since the transfer makes the old owner an admin.
QString roleOf(ChatFixture &f, const Group &g, const QString &userId)
{
    const QJsonArray members =
        f.call("GET", "/chats/groups/" + g.id + "/members", {}, g.owner.token).data().toArray();
    for (const QJsonValue &m : members) {
        if (m.toObject().value("user_id").toString() == userId) {
            return m.toObject().value("role").toString();
        }
    }
    // "gone" is also returned when the list request fails, because the array is then empty.
    return "gone";
}

} // namespace

class GroupsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The members endpoint puts announcement and group_name at the top level of the body, beside
    // data.
    void memberListWithAnnouncementBesideData()
    {
        ChatFixture f;
        const Group g = makeGroup(f);
        QVERIFY(g.id.startsWith(u'c'));
        // An admin may set the announcement, and every member reads it back.
        QCOMPARE(
            f.call("PUT", "/chats/groups/" + g.id, {{"announcement", "周五开会"}}, g.admin.token)
                .status,
            200);
        const Reply r = f.call("GET", "/chats/groups/" + g.id + "/members", {}, g.member.token);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.body.value("announcement").toString(), QString("周五开会"));
        QCOMPARE(r.body.value("group_name").toString(), QString("Team"));
        const QJsonArray members = r.data().toArray();
        // There are four members, the owner plus the three invited, listed with the owner first
        // and the admin second.
        QCOMPARE(members.size(), 4);
        QCOMPARE(members.at(0).toObject().value("role").toString(), QString("owner"));
        QCOMPARE(members.at(1).toObject().value("role").toString(), QString("admin"));
        QCOMPARE(f.call("GET", "/chats/groups/" + g.id + "/members", {}, g.outsider.token).status,
                 403);
        // An existing group seen by a non-member gives 403, while an unknown id gives 404.
        QCOMPARE(f.call("GET", "/chats/groups/c999/members", {}, g.owner.token).status, 404);
        // The group is a conversation of every member.
        const QJsonObject tile = f.call("GET", "/chats/conversations", {}, g.member.token)
                                     .data()
                                     .toArray()
                                     .at(0)
                                     .toObject();
        // at(0) is this group, because the member has no other conversations in this fixture.
        QCOMPARE(tile.value("conversation_id").toString(), g.id);
        QCOMPARE(tile.value("is_group").toBool(), true);
        QCOMPARE(tile.value("name").toString(), QString("Team"));
    }

    // action is appended after the group id with "{t}" replaced by the target's id. An empty
    // action addresses the group itself. A DELETE whose target is the actor means leaving the
    // group.
    void permissions_data()
    {
        QTest::addColumn<QString>("actor");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("action"); // path after the group id, with {target}
        QTest::addColumn<QString>("target");
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<int>("status");

        // Only the positive value 60 and the negative value -5 are used as durations in these
        // rows.
        const QJsonObject mute{{"duration", 60}};
        const QJsonObject promote{{"is_admin", true}};
        const QJsonObject demote{{"is_admin", false}};
        // Returning QTestData& lets the << chain continue after the row name.
        auto row = [](const char *name) -> QTestData & { return QTest::newRow(name); };
        row("owner removes admin") << "owner" << QByteArray("DELETE") << "/members/{t}"
                                   << "admin" << QJsonObject{} << 200;
        row("admin removes member") << "admin" << QByteArray("DELETE") << "/members/{t}"
                                    << "member" << QJsonObject{} << 200;
        row("admin removes owner") << "admin" << QByteArray("DELETE") << "/members/{t}"
                                   << "owner" << QJsonObject{} << 403;
        row("member removes member") << "member" << QByteArray("DELETE") << "/members/{t}"
                                     << "member2" << QJsonObject{} << 403;
        // Any member, admin included, may remove themselves, but the owner may not leave.
        row("member leaves") << "member" << QByteArray("DELETE") << "/members/{t}"
                             << "member" << QJsonObject{} << 200;
        row("admin leaves") << "admin" << QByteArray("DELETE") << "/members/{t}"
                            << "admin" << QJsonObject{} << 200;
        row("owner cannot leave") << "owner" << QByteArray("DELETE") << "/members/{t}"
                                  << "owner" << QJsonObject{} << 403;
        // The outsider is not in the group, so removing them gives 404 rather than 403.
        row("remove non-member") << "owner" << QByteArray("DELETE") << "/members/{t}"
                                 << "outsider" << QJsonObject{} << 404;
        row("outsider removes") << "outsider" << QByteArray("DELETE") << "/members/{t}"
                                << "member" << QJsonObject{} << 403;
        row("owner mutes admin") << "owner" << QByteArray("PUT") << "/members/{t}/mute"
                                 << "admin" << mute << 200;
        row("admin mutes member") << "admin" << QByteArray("PUT") << "/members/{t}/mute"
                                  << "member" << mute << 200;
        row("admin mutes owner") << "admin" << QByteArray("PUT") << "/members/{t}/mute"
                                 << "owner" << mute << 403;
        row("member mutes member") << "member" << QByteArray("PUT") << "/members/{t}/mute"
                                   << "member2" << mute << 403;
        // A negative duration is rejected as bad input even though the actor is the owner.
        row("negative duration") << "owner" << QByteArray("PUT") << "/members/{t}/mute"
                                 << "member" << QJsonObject{{"duration", -5}} << 400;
        // Only the owner changes roles. An admin can neither promote others nor demote the owner.
        row("owner promotes") << "owner" << QByteArray("PUT") << "/members/{t}/role"
                              << "member" << promote << 200;
        row("owner demotes") << "owner" << QByteArray("PUT") << "/members/{t}/role"
                             << "admin" << demote << 200;
        row("admin promotes") << "admin" << QByteArray("PUT") << "/members/{t}/role"
                              << "member" << promote << 403;
        row("admin demotes owner") << "admin" << QByteArray("PUT") << "/members/{t}/role"
                                   << "owner" << demote << 403;
        // Transferring and dissolving are reserved for the owner.
        row("admin transfers") << "admin" << QByteArray("PUT") << "/transfer"
                               << "member" << QJsonObject{} << 403;
        row("admin dissolves") << "admin" << QByteArray("DELETE") << ""
                               << "" << QJsonObject{} << 403;
        row("owner dissolves") << "owner" << QByteArray("DELETE") << ""
                               << "" << QJsonObject{} << 200;
        // Renaming is open to the owner and admins, and members get 403. The private-chat switch
        // is also closed to members.
        row("admin renames") << "admin" << QByteArray("PUT") << ""
                             << "" << QJsonObject{{"name", "New"}} << 200;
        row("member renames") << "member" << QByteArray("PUT") << ""
                              << "" << QJsonObject{{"name", "New"}} << 403;
        row("member private switch") << "member" << QByteArray("PUT") << ""
                                     << "" << QJsonObject{{"disable_private_chat", true}} << 403;
        // A name may be at most 64 characters and an announcement at most 1000, so 65 and 1001 are
        // each one over.
        row("name too long") << "owner" << QByteArray("PUT") << ""
                             << "" << QJsonObject{{"name", QString(65, 'n')}} << 400;
        row("announcement too long")
            << "owner" << QByteArray("PUT") << ""
            << "" << QJsonObject{{"announcement", QString(1001, 'a')}} << 400;
    }
    void permissions()
    {
        QFETCH(QString, actor);
        QFETCH(QByteArray, method);
        QFETCH(QString, action);
        QFETCH(QString, target);
        QFETCH(QJsonObject, body);
        QFETCH(int, status);
        ChatFixture f;
        const Group g = makeGroup(f);
        // A copy is replaced because QString::replace edits in place, and action must stay intact
        // for the "/transfer" check below. For example "/members/{t}/mute" with target "member"
        // becomes "/chats/groups/<id>/members/<member id>/mute".
        const QString path =
            "/chats/groups/" + g.id +
            QString(action).replace("{t}", target.isEmpty() ? "" : who(g, target).id);
        // The transfer target travels in the body, not in the path, so its id is inserted here.
        if (action == "/transfer") {
            body.insert("new_owner_id", who(g, target).id);
        }
        const Reply r = f.call(method, path, body, who(g, actor).token);
        QVERIFY2(r.status == status, qPrintable(QString::number(r.status) + " " + r.raw));
        // Every refused request must carry a non-empty msg.
        QVERIFY(!r.msg().isEmpty() || status == 200);
    }

    // While muted, the member gets 403, and member2 can still send. An hour later the 60-unit mute
    // has ended.
    void mutedMemberCannotSendUntilTheMuteEnds()
    {
        ChatFixture f;
        const Group g = makeGroup(f);
        QCOMPARE(f.call("PUT", "/chats/groups/" + g.id + "/members/" + g.member.id + "/mute",
                        {{"duration", 60}}, g.admin.token)
                     .status,
                 200);
        QCOMPARE(f.sendMessage(g.member, g.id, "let me talk").status, 403);
        QCOMPARE(f.sendMessage(g.member2, g.id, "others may").status, 200);
        f.nowMs += 60 * 60 * 1000;
        QCOMPARE(f.sendMessage(g.member, g.id, "free again").status, 200);

        // A duration of 0 sets a mute with no end, and it still applies a year later.
        QCOMPARE(f.call("PUT", "/chats/groups/" + g.id + "/members/" + g.member.id + "/mute",
                        {{"duration", 0}}, g.owner.token)
                     .status,
                 200);
        // 365LL keeps the product 31'536'000'000 in 64 bits, because it exceeds the range of int.
        f.nowMs += 365LL * 24 * 3600 * 1000;
        QCOMPARE(f.sendMessage(g.member, g.id, "still muted").status, 403);
    }

    // After a transfer the old owner is an admin and can no longer transfer, which gives 403.
    void transferMakesTheOldOwnerAnAdmin()
    {
        ChatFixture f;
        const Group g = makeGroup(f);
        QCOMPARE(f.call("PUT", "/chats/groups/" + g.id + "/transfer",
                        {{"new_owner_id", g.member.id}}, g.owner.token)
                     .status,
                 200);
        QCOMPARE(roleOf(f, g, g.member.id), QString("owner"));
        QCOMPARE(roleOf(f, g, g.owner.id), QString("admin"));
        QCOMPARE(f.call("PUT", "/chats/groups/" + g.id + "/transfer",
                        {{"new_owner_id", g.owner.id}}, g.owner.token)
                     .status,
                 403);
        // The new owner transferring to a non-member gets 404.
        QCOMPARE(f.call("PUT", "/chats/groups/" + g.id + "/transfer",
                        {{"new_owner_id", g.outsider.id}}, g.member.token)
                     .status,
                 404);
    }

    void leavingOrRemovalEndsAccess()
    {
        ChatFixture f;
        const Group g = makeGroup(f);
        // The member removes themselves, which is leaving the group.
        f.call("DELETE", "/chats/groups/" + g.id + "/members/" + g.member.id, {}, g.member.token);
        QCOMPARE(roleOf(f, g, g.member.id), QString("gone"));
        // After leaving, sending is refused, and the group no longer appears in the member's
        // conversation list.
        QCOMPARE(f.sendMessage(g.member, g.id, "hello?").status, 403);
        QCOMPARE(f.call("GET", "/chats/conversations", {}, g.member.token).data().toArray().size(),
                 0);
    }

    // Only friends of the inviter can be added. This holds for the owner and also lets a plain
    // member invite their own friend.
    void invitesAreLimitedToFriends()
    {
        ChatFixture f;
        const Group g = makeGroup(f);
        const QString path = "/chats/groups/" + g.id + "/members";
        QCOMPARE(
            f.call("POST", path, {{"user_ids", QJsonArray{g.outsider.id}}}, g.owner.token).status,
            403);
        f.befriend(g.member, g.outsider);
        QCOMPARE(
            f.call("POST", path, {{"user_ids", QJsonArray{g.outsider.id}}}, g.member.token).status,
            200);
        QCOMPARE(roleOf(f, g, g.outsider.id), QString("member"));
        // Inviting someone who is already a member succeeds with no change.
        QCOMPARE(f.call("POST", path, {{"user_ids", QJsonArray{g.outsider.id}}}, g.outsider.token)
                     .status,
                 200); // already in: nothing to do
        // The friend rule also applies when creating a group. A group with no other members is
        // allowed.
        QCOMPARE(f.call("POST", "/chats/groups",
                        {{"name", "X"}, {"member_ids", QJsonArray{g.outsider.id}}}, g.owner.token)
                     .status,
                 403);
        QCOMPARE(f.call("POST", "/chats/groups", {{"name", "Solo"}, {"member_ids", QJsonArray{}}},
                        g.owner.token)
                     .status,
                 200);
    }

    void dissolvedGroupIsGone()
    {
        ChatFixture f;
        const Group g = makeGroup(f);
        // A group that has messages can still be dissolved. The send status is not checked.
        f.sendMessage(g.member, g.id, "bye");
        QCOMPARE(f.call("DELETE", "/chats/groups/" + g.id, {}, g.owner.token).status, 200);
        // Once dissolved, the group is 404 even for its former owner, and it disappears from
        // members' conversation lists.
        QCOMPARE(f.call("GET", "/chats/groups/" + g.id + "/members", {}, g.owner.token).status,
                 404);
        QCOMPARE(f.call("GET", "/chats/conversations", {}, g.member.token).data().toArray().size(),
                 0);
    }

    // member and member2 are strangers who share the group. The group's switch decides whether one
    // can open a direct chat with the other.
    void privateChatSwitchGovernsStrangersInTheGroup()
    {
        ChatFixture f;
        const Group g = makeGroup(f); // member and member2 are not friends
        const QString path = "/chats/conversations/get-or-create?recipient_id=" + g.member2.id;
        QCOMPARE(
            f.call("PUT", "/chats/groups/" + g.id, {{"disable_private_chat", true}}, g.owner.token)
                .status,
            200);
        // While the switch is on, get-or-create between the two strangers is refused. The PUT that
        // turns it off is not checked, but the 200 after it shows that it took effect.
        QCOMPARE(f.call("GET", path, {}, g.member.token).status, 403);
        f.call("PUT", "/chats/groups/" + g.id, {{"disable_private_chat", false}}, g.owner.token);
        QCOMPARE(f.call("GET", path, {}, g.member.token).status, 200);
    }
};

QTEST_MAIN(GroupsTest)
#include "tst_groups.moc"
