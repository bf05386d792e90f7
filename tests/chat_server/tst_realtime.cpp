// The notification WebSocket of the real server over WSS: the token checked before the
// upgrade, and which connections get which frames.

#include "chat_fixture.h"

#include <QSignalSpy>

using namespace chat_testing;

// Each test waits until openWsConnections matches its client count before acting. This ensures
// every socket is registered on the server side when an event fires.
class RealtimeTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void handshakeNeedsAValidToken_data()
    {
        QTest::addColumn<QString>("token");
        QTest::newRow("missing") << QString();
        QTest::newRow("unknown") << QString("not-a-token");
    }
    // The token is checked before the upgrade. Both a missing and an unknown token end in a socket
    // error and an unconnected socket, and the server counts no open connection.
    void handshakeNeedsAValidToken()
    {
        QFETCH(QString, token);
        ChatFixture f;
        QWebSocket socket;
        QSignalSpy errors(&socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error));
        // With no token, the query string is left off entirely rather than sent with an empty
        // value.
        socket.open(QUrl("wss://" + f.host() + "/api/ws" +
                         (token.isEmpty() ? QString() : "?token=" + token)));
        QVERIFY(errors.wait(10000));
        QTRY_COMPARE(socket.state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(f.server().openWsConnections(), 0);
    }

    void newMessageReachesMembersAndTheSendersOtherDevices()
    {
        ChatFixture f;
        const Account alice = f.registerUser("13900000001", "Alice", "pw-alice");
        const Account bob = f.registerUser("13900000002", "Bob");
        const Account carol = f.registerUser("13900000003", "Carol");
        f.befriend(alice, bob);
        const QString conversation = f.directConversation(alice, bob);
        // A second password login gives alice a second token, which stands for another of her
        // devices.
        const QString aliceLaptop = f.call("POST", "/auth/login/password",
                                           {{"phone", alice.phone}, {"password", "pw-alice"}})
                                        .data()
                                        .toObject()
                                        .value("token")
                                        .toString();
        WsClient bobWs(f.host(), bob.token), aliceWs(f.host(), alice.token),
            aliceLaptopWs(f.host(), aliceLaptop), carolWs(f.host(), carol.token);
        for (WsClient *c : {&bobWs, &aliceWs, &aliceLaptopWs, &carolWs}) {
            QVERIFY(c->waitConnected());
        }
        // Polled until the server counts all four sockets, so no client can miss the message sent
        // next.
        QTRY_COMPARE(f.server().openWsConnections(), 4);

        const QString id = f.sendMessage(alice, conversation, "hello bob")
                               .data()
                               .toObject()
                               .value("id")
                               .toString();
        const QJsonObject frame = bobWs.waitFrame("new_message");
        const QJsonObject payload = frame.value("payload").toObject();
        QCOMPARE(payload.value("conversation_id").toString(), conversation);
        QCOMPARE(payload.value("message_id").toString(), id);
        QCOMPARE(payload.value("content").toString(), QString("hello bob"));
        QCOMPARE(payload.value("sender_id").toString(), alice.id);
        QCOMPARE(payload.value("sender_name").toString(), QString("Alice"));
        // The sender's other session receives the new message, even though the sending session
        // does not.
        QVERIFY(!aliceLaptopWs.waitFrame("new_message").isEmpty());
        // The 200 ms pause gives any stray frame time to arrive, so the counts below mean "never
        // sent" rather than "not yet received".
        QTest::qWait(200);
        // The sending session shows the message already, under its own id: an echo would
        // show it twice there.
        QCOMPARE(aliceWs.count("new_message"), 0);
        // Carol is not a member and gets nothing. Bob gets exactly one frame, with no duplicate.
        QCOMPARE(carolWs.count("new_message"), 0);
        QCOMPARE(bobWs.count("new_message"), 1);

        // A recall is pushed to the other member as message_recalled, carrying both the message id
        // and the conversation id.
        QCOMPARE(f.call("PUT", "/chats/messages/" + id + "/recall", {}, alice.token).status, 200);
        const QJsonObject recalled =
            bobWs.waitFrame("message_recalled").value("payload").toObject();
        QCOMPARE(recalled.value("message_id").toString(), id);
        QCOMPARE(recalled.value("conversation_id").toString(), conversation);
    }

    void friendRequestAndAcceptanceFrames()
    {
        ChatFixture f;
        const Account alice = f.registerUser("13900000001", "Alice");
        const Account bob = f.registerUser("13900000002", "Bob");
        WsClient aliceWs(f.host(), alice.token), bobWs(f.host(), bob.token);
        QVERIFY(aliceWs.waitConnected());
        QVERIFY(bobWs.waitConnected());
        QTRY_COMPARE(f.server().openWsConnections(), 2);
        const QString requestId =
            f.call("POST", "/users/friends/request", {{"friend_id", bob.id}}, alice.token)
                .data()
                .toObject()
                .value("id")
                .toString();
        QVERIFY(!bobWs.waitFrame("friend_request").isEmpty());
        // Only the addressee gets friend_request. The acceptance then travels back to the
        // requester as friend_accepted.
        QCOMPARE(aliceWs.count("friend_request"), 0);
        f.call("PUT", "/users/friends/request/" + requestId, {{"action", "accept"}}, bob.token);
        QVERIFY(!aliceWs.waitFrame("friend_accepted").isEmpty());
    }

    void typingIsRelayedOnlyBetweenMembers()
    {
        ChatFixture f;
        const Account alice = f.registerUser("13900000001", "Alice");
        const Account bob = f.registerUser("13900000002", "Bob");
        const Account carol = f.registerUser("13900000003", "Carol");
        f.befriend(alice, bob);
        const QString conversation = f.directConversation(alice, bob);
        WsClient aliceWs(f.host(), alice.token), bobWs(f.host(), bob.token),
            carolWs(f.host(), carol.token);
        for (WsClient *c : {&aliceWs, &bobWs, &carolWs}) {
            QVERIFY(c->waitConnected());
        }
        QTRY_COMPARE(f.server().openWsConnections(), 3);

        // A stranger's typing into someone else's conversation goes nowhere.
        carolWs.send(
            {{"type", "typing"}, {"payload", QJsonObject{{"conversation_id", conversation}}}});
        // A chat opened from the friends list names the friend instead of the conversation.
        bobWs.send({{"type", "typing"}, {"payload", QJsonObject{{"conversation_id", alice.id}}}});
        // The relayed frame carries the real conversation id, even though bob named alice's user
        // id, and it also carries the typist's id.
        const QJsonObject typing = aliceWs.waitFrame("typing").value("payload").toObject();
        QCOMPARE(typing.value("conversation_id").toString(), conversation);
        QCOMPARE(typing.value("user_id").toString(), bob.id);
        QTest::qWait(200);
        // Alice gets exactly one typing frame, because carol's was dropped. Bob gets no echo of
        // his own typing.
        QCOMPARE(aliceWs.count("typing"), 1);
        QCOMPARE(bobWs.count("typing"), 0);

        // A ping frame is answered with a pong frame.
        aliceWs.send({{"type", "ping"}});
        QVERIFY(!aliceWs.waitFrame("pong").isEmpty());
        // Junk is ignored and the connection stays up.
        aliceWs.socket().sendTextMessage("[not an object");
        aliceWs.socket().sendBinaryMessage("\x01\x02");
        aliceWs.send({{"type", "ping"}});
        // A second pong shows that the malformed text frame and the binary frame did not close the
        // connection.
        QTRY_COMPARE(aliceWs.count("pong"), 2);
    }
};

QTEST_MAIN(RealtimeTest)
#include "tst_realtime.moc"
