// Conversations, messages and friends against the real server: who may read and send, the
// recall window and burn-after expiry on an injected clock, previews and unread counts.

#include "chat_fixture.h"

using namespace chat_testing;

// Each slot builds its own ChatFixture, so every test starts from a fresh server and a fresh
// injected clock, and nothing carries over between tests.
class MessagingTest : public QObject {
    Q_OBJECT

    struct Trio {
        Account alice, bob, carol; // alice and bob are friends; carol is a stranger
        QString conversation;      // alice <-> bob
    };
    // Registers three users, befriends only alice and bob, then opens their direct conversation.
    // The friendship has to come first, because get-or-create answers 403 between non-friends (see
    // oneToOneNeedsFriendship).
    static Trio trio(ChatFixture &f)
    {
        // The trailing {} leaves the conversation empty until directConversation fills it in
        // below.
        Trio t{f.registerUser("13900000001", "Alice"),
               f.registerUser("13900000002", "Bob"),
               f.registerUser("13900000003", "Carol"),
               {}};
        f.befriend(t.alice, t.bob);
        t.conversation = f.directConversation(t.alice, t.bob);
        return t;
    }

private Q_SLOTS:
    // Membership gates the conversation endpoints. Carol is a registered user, yet she gets 403 on
    // list, send and mark-read. An id that matches no conversation gives 404 instead.
    void onlyMembersReadAndSend()
    {
        ChatFixture f;
        const Trio t = trio(f);
        // Conversation ids carry a 'c' prefix, and the unknown id c999 below keeps that shape.
        QVERIFY(t.conversation.startsWith(u'c'));
        QCOMPARE(f.sendMessage(t.alice, t.conversation, "hi").status, 200);
        const Reply read = f.call("GET", "/chats/conversations/" + t.conversation + "/messages", {},
                                  t.carol.token);
        QCOMPARE(read.status, 403);
        QCOMPARE(f.sendMessage(t.carol, t.conversation, "intrude").status, 403);
        QCOMPARE(
            f.call("PUT", "/chats/conversations/" + t.conversation + "/read", {}, t.carol.token)
                .status,
            403);
        QCOMPARE(f.call("GET", "/chats/conversations/c999/messages", {}, t.alice.token).status,
                 404);
        // Carol's refused send left nothing behind: bob still sees exactly alice's one message.
        QCOMPARE(f.messages(t.bob, t.conversation).size(), 1);
    }

    // Direct conversations come from get-or-create keyed on the recipient's user id.
    void oneToOneNeedsFriendship()
    {
        ChatFixture f;
        const Trio t = trio(f);
        const Reply r =
            f.call("GET", "/chats/conversations/get-or-create?recipient_id=" + t.carol.id, {},
                   t.alice.token);
        // Carol exists but is not alice's friend, so the answer is 403. A recipient id that
        // matches no user (u999) gives 404 instead.
        QCOMPARE(r.status, 403);
        // Asked from bob's side, get-or-create returns the conversation alice already has rather
        // than making a second one.
        QCOMPARE(f.directConversation(t.bob, t.alice), t.conversation); // same one both ways
        QCOMPARE(
            f.call("GET", "/chats/conversations/get-or-create?recipient_id=u999", {}, t.alice.token)
                .status,
            404);
    }

    // Sends 25 messages one second apart. Even i is sent by alice and odd i by bob.
    void messageListIsNewestTwentyOldestFirst()
    {
        ChatFixture f;
        const Trio t = trio(f);
        for (int i = 0; i < 25; ++i) {
            // Moving the injected clock before each send gives every message its own timestamp, so
            // the order by time is unambiguous.
            f.nowMs += 1000;
            QCOMPARE(
                f.sendMessage(i % 2 ? t.bob : t.alice, t.conversation, QString::number(i)).status,
                200);
        }
        const QJsonArray list = f.messages(t.alice, t.conversation);
        // Only the newest 20 come back, oldest first. Messages 0 to 4 drop out, so the list runs
        // from "5" to "24".
        QCOMPARE(list.size(), 20);
        QCOMPARE(list.first().toObject().value("content").toString(), QString("5"));
        QCOMPARE(list.last().toObject().value("content").toString(), QString("24"));
        const QJsonObject last = list.last().toObject();
        // The last message is i = 24, which is even, so its sender is alice.
        QCOMPARE(last.value("sender_id").toString(), t.alice.id);
        QCOMPARE(last.value("sender_name").toString(), QString("Alice"));
        // toBool(true) defaults to true, so a missing is_recalled field fails the check instead of
        // passing as false.
        QCOMPARE(last.value("is_recalled").toBool(true), false);
        const QString created = last.value("created_at").toString();
        // created_at is UTC with milliseconds. Parsed back, it must equal the clock exactly,
        // because the clock has not moved since the last send.
        QVERIFY2(created.endsWith(u'Z'), qPrintable(created));
        QCOMPARE(QDateTime::fromString(created, Qt::ISODateWithMs).toMSecsSinceEpoch(), f.nowMs);
    }

    // The rows probe the edges of the recall window. Exactly 120000 ms after sending still
    // recalls, and one millisecond more is refused. A member who is not the sender is refused even
    // at age zero.
    void recallWindow_data()
    {
        QTest::addColumn<qint64>("ageMs");
        QTest::addColumn<bool>("bySender");
        QTest::addColumn<int>("status");
        QTest::newRow("sender, at once") << qint64(0) << true << 200;
        QTest::newRow("sender, at 120 s") << qint64(120'000) << true << 200;
        QTest::newRow("sender, past 120 s") << qint64(120'001) << true << 403;
        QTest::newRow("other member") << qint64(0) << false << 403;
    }
    void recallWindow()
    {
        QFETCH(qint64, ageMs);
        QFETCH(bool, bySender);
        QFETCH(int, status);
        ChatFixture f;
        const Trio t = trio(f);
        const QString id =
            f.sendMessage(t.alice, t.conversation, "oops").data().toObject().value("id").toString();
        // Ages the message by moving the injected clock, so the test does no real waiting.
        f.nowMs += ageMs;
        const Reply r = f.call("PUT", "/chats/messages/" + id + "/recall", {},
                               (bySender ? t.alice : t.bob).token);
        QCOMPARE(r.status, status);
        // Reads as bob, so the check covers what the other member sees.
        const QJsonObject stored = f.messages(t.bob, t.conversation).at(0).toObject();
        // A successful recall keeps the message in the list but flags it and empties its content.
        // A refused recall leaves both fields as they were.
        QCOMPARE(stored.value("is_recalled").toBool(), status == 200);
        QCOMPARE(stored.value("content").toString().isEmpty(), status == 200);
        const QJsonObject tile = f.call("GET", "/chats/conversations", {}, t.bob.token)
                                     .data()
                                     .toArray()
                                     .at(0)
                                     .toObject();
        // After a successful recall the conversation preview shows a fixed placeholder text.
        // Otherwise it keeps the original content.
        QCOMPARE(tile.value("last_message").toString(),
                 status == 200 ? QString("消息已撤回") : QString("oops"));
    }

    // A non-member and an id that matches no message both get 404. This differs from the
    // other-member case in recallWindow, which gets 403.
    void recallOfUnknownOrForeignMessageIs404()
    {
        ChatFixture f;
        const Trio t = trio(f);
        const QString id =
            f.sendMessage(t.alice, t.conversation, "x").data().toObject().value("id").toString();
        QCOMPARE(f.call("PUT", "/chats/messages/" + id + "/recall", {}, t.carol.token).status, 404);
        QCOMPARE(
            f.call("PUT", "/chats/messages/temp_1700000000000/recall", {}, t.alice.token).status,
            404);
    }

    // The fourth sendMessage argument is the burn-after time in seconds. Here 5 is checked against
    // the clock at 4999 ms and at 5000 ms.
    void burnAfterExpiresAndDeletes()
    {
        ChatFixture f;
        const Trio t = trio(f);
        QCOMPARE(f.sendMessage(t.alice, t.conversation, "stays").status, 200);
        QCOMPARE(f.sendMessage(t.alice, t.conversation, "burns", 5).status, 200);
        QCOMPARE(f.messages(t.bob, t.conversation).size(), 2);
        // One millisecond short of 5 s the message is still listed. At exactly 5000 ms it is gone,
        // so expiry includes the boundary.
        f.nowMs += 4'999;
        QCOMPARE(f.messages(t.bob, t.conversation).size(), 2);
        f.nowMs += 1;
        const QJsonArray left = f.messages(t.bob, t.conversation);
        QCOMPARE(left.size(), 1);
        QCOMPARE(left.at(0).toObject().value("content").toString(), QString("stays"));
        // Deleted, not hidden: gone after a restart too, and from the preview.
        f.restart();
        // Checked as alice this time, so the deletion is not limited to bob's view.
        QCOMPARE(f.messages(t.alice, t.conversation).size(), 1);
        QCOMPARE(f.call("GET", "/chats/conversations", {}, t.bob.token)
                     .data()
                     .toArray()
                     .at(0)
                     .toObject()
                     .value("last_message")
                     .toString(),
                 QString("stays"));
    }

    // Content may be up to 4000 characters. The 4000 row uses a non-ASCII character, so the length
    // is counted in characters, not encoded bytes. Blank or non-string content is refused, as is a
    // burn_after that is negative or fractional, and the image kind.
    void sendInputIsChecked_data()
    {
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<int>("status");
        QTest::newRow("4000 chars") << QJsonObject{{"content", QString(4000, u'字')}} << 200;
        QTest::newRow("4001 chars") << QJsonObject{{"content", QString(4001, 'x')}} << 400;
        QTest::newRow("blank") << QJsonObject{{"content", "   "}} << 400;
        QTest::newRow("content number") << QJsonObject{{"content", 7}} << 400;
        QTest::newRow("burn negative") << QJsonObject{{"content", "a"}, {"burn_after", -1}} << 400;
        QTest::newRow("burn fraction") << QJsonObject{{"content", "a"}, {"burn_after", 1.5}} << 400;
        QTest::newRow("image kind") << QJsonObject{{"content", "a"}, {"msg_type", "image"}} << 400;
    }
    void sendInputIsChecked()
    {
        QFETCH(QJsonObject, body);
        QFETCH(int, status);
        ChatFixture f;
        const Trio t = trio(f);
        // The rows carry no conversation_id, because the id exists only once the fixture has
        // created the conversation.
        body.insert("conversation_id", t.conversation);
        QCOMPARE(f.call("POST", "/chats/messages/send", body, t.alice.token).status, status);
    }

    void userIdStandsForTheOneToOneConversation()
    {
        // A chat opened from the friends list names the friend's user id as conversation.
        ChatFixture f;
        const Account alice = f.registerUser("13900000001", "Alice");
        const Account bob = f.registerUser("13900000002", "Bob");
        f.befriend(alice, bob);
        // Both conversation_id and recipient_id are bob's user id. The server resolves it to the
        // real direct conversation and returns that conversation's id in the reply.
        const Reply sent = f.call("POST", "/chats/messages/send",
                                  {{"conversation_id", bob.id},
                                   {"recipient_id", bob.id},
                                   {"msg_type", "text"},
                                   {"content", "first"},
                                   {"burn_after", 0}},
                                  alice.token);
        QCOMPARE(sent.status, 200);
        const QString conversation = sent.data().toObject().value("conversation_id").toString();
        QCOMPARE(f.directConversation(bob, alice), conversation);
        // From bob's side, alice's user id also stands for the conversation when listing messages.
        QCOMPARE(f.messages(bob, alice.id).size(), 1);
        // Marking read through the user id must clear the unread count of the real conversation,
        // as the list below shows. toInt(-1) makes a missing field fail.
        QCOMPARE(f.call("PUT", "/chats/conversations/" + alice.id + "/read", {}, bob.token).status,
                 200);
        QCOMPARE(f.call("GET", "/chats/conversations", {}, bob.token)
                     .data()
                     .toArray()
                     .at(0)
                     .toObject()
                     .value("unread_count")
                     .toInt(-1),
                 0);
    }

    // Unread counts are kept per reader. Alice's own messages never count for her. Marking read
    // resets bob's count, and a later message starts it again from zero.
    void conversationListCountsUnreadPerUser()
    {
        ChatFixture f;
        const Trio t = trio(f);
        for (int i = 0; i < 3; ++i) {
            f.sendMessage(t.alice, t.conversation, "m" + QString::number(i));
        }
        // Each user has only this one conversation, so the first tile is always the alice–bob one.
        auto tile = [&](const Account &who) {
            return f.call("GET", "/chats/conversations", {}, who.token)
                .data()
                .toArray()
                .at(0)
                .toObject();
        };
        const QJsonObject bobs = tile(t.bob);
        QCOMPARE(bobs.value("unread_count").toInt(), 3);
        // The tile names the other party, not the viewer: bob sees "Alice" and alice's id as
        // recipient_id.
        QCOMPARE(bobs.value("name").toString(), QString("Alice"));
        QCOMPARE(bobs.value("recipient_id").toString(), t.alice.id);
        QCOMPARE(bobs.value("is_group").toBool(true), false);
        QCOMPARE(bobs.value("last_message").toString(), QString("m2"));
        QCOMPARE(tile(t.alice).value("unread_count").toInt(), 0);
        f.call("PUT", "/chats/conversations/" + t.conversation + "/read", {}, t.bob.token);
        QCOMPARE(tile(t.bob).value("unread_count").toInt(), 0);
        f.sendMessage(t.alice, t.conversation, "again");
        QCOMPARE(tile(t.bob).value("unread_count").toInt(), 1);
    }

    void friendRequestFlow()
    {
        ChatFixture f;
        const Account alice = f.registerUser("13900000001", "Alice");
        const Account bob = f.registerUser("13900000002", "Bob");
        const Account carol = f.registerUser("13900000003", "Carol");
        // A request to oneself is refused with 400.
        QCOMPARE(
            f.call("POST", "/users/friends/request", {{"friend_id", alice.id}}, alice.token).status,
            400);
        const Reply sent =
            f.call("POST", "/users/friends/request",
                   {{"friend_id", bob.id}, {"request_msg", "你好，我想加你为好友"}}, alice.token);
        QCOMPARE(sent.status, 200);
        // Asking again does not pile up requests.
        QCOMPARE(
            f.call("POST", "/users/friends/request", {{"friend_id", bob.id}}, alice.token).status,
            200);
        // status=pending lists the requests addressed to bob. There is one entry despite two
        // sends, and it carries the requester's nickname.
        const QJsonArray pending =
            f.call("GET", "/users/friends?status=pending", {}, bob.token).data().toArray();
        QCOMPARE(pending.size(), 1);
        const QString requestId = pending.at(0).toObject().value("id").toString();
        QCOMPARE(pending.at(0).toObject().value("nickname").toString(), QString("Alice"));
        // Only the addressee answers.
        QCOMPARE(f.call("PUT", "/users/friends/request/" + requestId, {{"action", "accept"}},
                        carol.token)
                     .status,
                 404);
        // An unknown action word gives 400, even from the addressee.
        QCOMPARE(
            f.call("PUT", "/users/friends/request/" + requestId, {{"action", "maybe"}}, bob.token)
                .status,
            400);
        QCOMPARE(
            f.call("PUT", "/users/friends/request/" + requestId, {{"action", "accept"}}, bob.token)
                .status,
            200);
        // An answered request cannot be answered again and gives 409.
        QCOMPARE(
            f.call("PUT", "/users/friends/request/" + requestId, {{"action", "reject"}}, bob.token)
                .status,
            409);
        const QJsonArray friends =
            f.call("GET", "/users/friends", {}, alice.token).data().toArray();
        QCOMPARE(friends.size(), 1);
        QCOMPARE(friends.at(0).toObject().value("friend_id").toString(), bob.id);
        QCOMPARE(friends.at(0).toObject().value("phone").toString(), bob.phone);
        // A new request to someone who is already a friend is also a 409 conflict.
        QCOMPARE(
            f.call("POST", "/users/friends/request", {{"friend_id", bob.id}}, alice.token).status,
            409);

        // Rejected: no friendship; a request back to someone who asked first is agreement.
        const QString toCarol =
            f.call("POST", "/users/friends/request", {{"friend_id", carol.id}}, alice.token)
                .data()
                .toObject()
                .value("id")
                .toString();
        QCOMPARE(
            f.call("PUT", "/users/friends/request/" + toCarol, {{"action", "reject"}}, carol.token)
                .status,
            200);
        // After carol rejects, she has no friends, so the rejected request created no friendship.
        QCOMPARE(f.call("GET", "/users/friends", {}, carol.token).data().toArray().size(), 0);
        // Bob asks carol first. Carol's own request back to bob then returns status "accepted", so
        // they become friends without a separate accept.
        f.call("POST", "/users/friends/request", {{"friend_id", carol.id}}, bob.token);
        QCOMPARE(f.call("POST", "/users/friends/request", {{"friend_id", bob.id}}, carol.token)
                     .data()
                     .toObject()
                     .value("status")
                     .toString(),
                 QString("accepted"));
        QCOMPARE(f.call("GET", "/users/friends", {}, carol.token).data().toArray().size(), 1);
    }
};

QTEST_MAIN(MessagingTest)
#include "tst_messaging.moc"
