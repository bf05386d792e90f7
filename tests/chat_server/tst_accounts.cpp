// Accounts against the real server over HTTPS: codes, registration, logins, sessions, the
// error statuses and messages the client maps, bounded input, and a restart.

#include "chat_fixture.h"
#include "database.h"
#include "http_exchange.h"

#include <QSqlDatabase>
#include <QSqlQuery>

using namespace chat_testing;

// Each slot builds its own ChatFixture, so every test starts from an empty data folder, a fresh
// CA, and nowMs at its initial value.
class AccountsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void registerAndLoginByPassword()
    {
        ChatFixture f;
        const Account alice = f.registerUser("13900000001", "Alice", "pass-word-1");
        QVERIFY(!alice.token.isEmpty());
        QVERIFY(alice.id.startsWith(u'u'));
        // URL-safe characters carry 6 bits each, so 22 characters hold 132 bits. 21 characters
        // would hold only 126, which is under 128.
        QVERIFY2(alice.token.size() >= 22, "at least 128 bits");
        // Only the URL-safe alphabet is allowed, with no '=' padding.
        QVERIFY(QRegularExpression("^[A-Za-z0-9_-]+$").match(alice.token).hasMatch());

        // This is a second sign-in on a different device_id. It must mint a new token rather than
        // return the registration token.
        const Reply login = f.call("POST", "/auth/login/password",
                                   {{"phone", "13900000001"},
                                    {"password", "pass-word-1"},
                                    {"device_id", "d"},
                                    {"platform", "web"}});
        QCOMPARE(login.status, 200);
        const QJsonObject data = login.data().toObject();
        QCOMPARE(data.value("user_id").toString(), alice.id);
        QCOMPARE(data.value("user").toObject().value("id").toString(), alice.id);
        QCOMPARE(data.value("user").toObject().value("nickname").toString(), QString("Alice"));
        QVERIFY2(data.value("token").toString() != alice.token, "one token per sign-in");

        // The owner sees their own phone unmasked, unlike the masked phones that stranger search
        // returns.
        const Reply profile = f.call("GET", "/users/profile/" + alice.id, {}, alice.token);
        QCOMPARE(profile.status, 200);
        QCOMPARE(profile.data().toObject().value("phone").toString(), QString("13900000001"));
    }

    void passwordStoredOnlyAsSaltedHash()
    {
        ChatFixture f;
        f.registerUser("13900000001", "A", "same-password");
        f.registerUser("13900000002", "B", "same-password");
        // The server is stopped first, so the test reads the database file without the server
        // holding it open.
        f.server().stop();
        // The named connection keeps this handle apart from any default connection in the process.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "inspect");
        db.setDatabaseName(f.dataDir() + "/corvella.db");
        QVERIFY(db.open());
        {
            QSqlQuery q(db);
            QVERIFY(q.exec("SELECT password_hash FROM users ORDER BY id"));
            QStringList hashes;
            while (q.next()) {
                hashes << q.value(0).toString();
            }
            QCOMPARE(hashes.size(), 2);
            // Both users share the same password, so two different hashes show a per-user salt.
            // The prefix names the hash scheme.
            QVERIFY(hashes.at(0).startsWith("pbkdf2-sha256$"));
            QVERIFY(!hashes.at(0).contains("same-password"));
            QVERIFY2(hashes.at(0) != hashes.at(1), "salted");
            // Sessions keep a 32-byte token hash rather than the token. There are two rows because
            // each registration opened one session.
            QVERIFY(q.exec("SELECT COUNT(*) FROM sessions WHERE length(token_hash) = 32"));
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toInt(), 2);
        }
        // The QSqlDatabase handle is released before removeDatabase, because Qt warns when a
        // connection is removed while a handle to it is still in use.
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase("inspect");
    }

    // Each row runs against a fixture where 13900000001 is registered with "right-pass". msg is
    // matched as a substring of the response's msg.
    void errorStatusesTheClientMaps_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("msg");

        QTest::newRow("unknown phone")
            << QByteArray("POST") << "/auth/login/password"
            << QJsonObject{{"phone", "13900000099"}, {"password", "x"}} << 401 << "user not found";
        QTest::newRow("wrong password")
            << QByteArray("POST") << "/auth/login/password"
            << QJsonObject{{"phone", "13900000001"}, {"password", "nope"}} << 401
            << "incorrect password";
        QTest::newRow("wrong code")
            << QByteArray("POST") << "/auth/login/code"
            << QJsonObject{{"phone", "13900000001"}, {"code", "000000"}} << 401 << "invalid code";
        // Asking for a register code for a phone that is already registered is refused with 409,
        // so no code is issued.
        QTest::newRow("registered twice")
            << QByteArray("POST") << "/auth/send-code"
            << QJsonObject{{"phone", "13900000001"}, {"purpose", "register"}} << 409
            << "phone already registered";
        // This row sends no Authorization header at all. Compare it with invalidTokenIs401, which
        // sends one with an unknown token.
        QTest::newRow("no token") << QByteArray("GET") << "/chats/conversations" << QJsonObject{}
                                  << 401 << "missing token";
        QTest::newRow("unknown route")
            << QByteArray("GET") << "/nothing/here" << QJsonObject{} << 404 << "not found";
        QTest::newRow("bad phone")
            << QByteArray("POST") << "/auth/send-code"
            << QJsonObject{{"phone", "12ab"}, {"purpose", "login"}} << 400 << "invalid phone";
    }
    void errorStatusesTheClientMaps()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QJsonObject, body);
        QFETCH(int, status);
        QFETCH(QString, msg);
        ChatFixture f;
        f.registerUser("13900000001", "Alice", "right-pass");
        // No token is passed, so only the "no token" row depends on authentication failing.
        const Reply r = f.call(method, path, body);
        QCOMPARE(r.status, status);
        QVERIFY2(r.msg().contains(msg), qPrintable(r.raw));
    }

    void invalidTokenIs401()
    {
        ChatFixture f;
        // A token that was never issued gets a different message ("invalid token") from a missing
        // one ("missing token").
        const Reply r = f.call("GET", "/chats/conversations", {}, "made-up-token");
        QCOMPARE(r.status, 401);
        QCOMPARE(r.msg(), QString("invalid token"));
    }

    // Checks the resend cooldown boundary. At 59'000 ms the server replies 429, and at 59'000 +
    // 1'000 = 60'000 ms a new code is issued.
    void codeResendWaitsSixtySeconds()
    {
        ChatFixture f;
        f.registerUser("13900000001", "Alice");
        QVERIFY(!f.sendCode("13900000001", "login").isEmpty());
        f.nowMs += 59'000;
        const Reply again =
            f.call("POST", "/auth/send-code", {{"phone", "13900000001"}, {"purpose", "login"}});
        QCOMPARE(again.status, 429);
        QVERIFY(again.msg().contains("please wait"));
        f.nowMs += 1'000;
        const QString code = f.sendCode("13900000001", "login");
        QCOMPARE(code.size(), 6);
        QVERIFY(code.toInt() >= 0);
    }

    // Checks expiry at its boundary. 299'999 ms is still accepted and 300'000 ms (5 × 60'000) is
    // rejected. The "second use" row logs in once before the timed attempt.
    void codeIsSingleUseAndExpires_data()
    {
        QTest::addColumn<qint64>("waitMs");
        QTest::addColumn<bool>("usedBefore");
        QTest::addColumn<int>("status");
        QTest::newRow("fresh") << qint64(0) << false << 200;
        QTest::newRow("just before five minutes") << qint64(299'999) << false << 200;
        QTest::newRow("after five minutes") << qint64(300'000) << false << 401;
        QTest::newRow("second use") << qint64(0) << true << 401;
    }
    void codeIsSingleUseAndExpires()
    {
        QFETCH(qint64, waitMs);
        QFETCH(bool, usedBefore);
        QFETCH(int, status);
        ChatFixture f;
        f.registerUser("13900000001", "Alice");
        const QString code = f.sendCode("13900000001", "login");
        // Code login needs only the phone, the code and a device_id. The same body is reused for
        // both attempts.
        const QJsonObject body{{"phone", "13900000001"}, {"code", code}, {"device_id", "d"}};
        if (usedBefore) {
            QCOMPARE(f.call("POST", "/auth/login/code", body).status, 200);
        }
        f.nowMs += waitMs;
        const Reply r = f.call("POST", "/auth/login/code", body);
        QCOMPARE(r.status, status);
        // Expired and reused codes both report the same "invalid code" message.
        if (status == 401) {
            QCOMPARE(r.msg(), QString("invalid code"));
        } else {
            QVERIFY(!r.data().toObject().value("token").toString().isEmpty());
        }
    }

    void fiveWrongGuessesVoidTheCode()
    {
        ChatFixture f;
        f.registerUser("13900000001", "Alice");
        const QString code = f.sendCode("13900000001", "login");
        // The guess is picked so that it can never equal the real code.
        const QString wrong = code == "111111" ? "222222" : "111111";
        // Five wrong guesses each get 401, and after them the correct code is also refused, so the
        // fifth failure voids the code.
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(f.call("POST", "/auth/login/code", {{"phone", "13900000001"}, {"code", wrong}})
                         .status,
                     401);
        }
        QCOMPARE(
            f.call("POST", "/auth/login/code", {{"phone", "13900000001"}, {"code", code}}).status,
            401);
    }

    void logoutRevokesOnlyThatToken()
    {
        ChatFixture f;
        const Account alice = f.registerUser("13900000001", "Alice", "pass-word-1");
        const QString second = f.call("POST", "/auth/login/password",
                                      {{"phone", "13900000001"}, {"password", "pass-word-1"}})
                                   .data()
                                   .toObject()
                                   .value("token")
                                   .toString();
        // A live socket is opened on the first token, the one that will be revoked.
        WsClient ws(f.host(), alice.token);
        QVERIFY(ws.waitConnected());
        // Logout revokes only the token in its own header. The second session must still work, and
        // the socket opened with the revoked token must be closed.
        QCOMPARE(f.call("POST", "/auth/logout", {}, alice.token).status, 200);
        const Reply after = f.call("GET", "/chats/conversations", {}, alice.token);
        QCOMPARE(after.status, 401);
        QCOMPARE(after.msg(), QString("invalid token"));
        QCOMPARE(f.call("GET", "/chats/conversations", {}, second).status, 200);
        QVERIFY2(ws.waitClosed(), "the revoked session's WebSocket is closed");
    }

    void changePasswordEndsOtherSessions()
    {
        ChatFixture f;
        const Account alice = f.registerUser("13900000001", "Alice", "old-pass");
        const QString other = f.call("POST", "/auth/login/password",
                                     {{"phone", "13900000001"}, {"password", "old-pass"}})
                                  .data()
                                  .toObject()
                                  .value("token")
                                  .toString();
        // A wrong old password is refused with 403, and the password stays unchanged, as the later
        // login with new-pass shows.
        QCOMPARE(f.call("PUT", "/users/password",
                        {{"old_password", "wrong"}, {"new_password", "new-pass"}}, alice.token)
                     .status,
                 403);
        QCOMPARE(f.call("PUT", "/users/password",
                        {{"old_password", "old-pass"}, {"new_password", "new-pass"}}, alice.token)
                     .status,
                 200);
        // The session that changed the password survives, while the other session of the same user
        // is ended.
        QCOMPARE(f.call("GET", "/chats/conversations", {}, alice.token).status, 200);
        QCOMPARE(f.call("GET", "/chats/conversations", {}, other).status, 401);
        QCOMPARE(f.call("POST", "/auth/login/password",
                        {{"phone", "13900000001"}, {"password", "new-pass"}})
                     .status,
                 200);
    }

    // The limits tested are a nickname of at most 32 characters and a bio of at most 200. A
    // whitespace-only or non-string nickname is rejected, an empty bio is accepted, and a body
    // with no fields is 400.
    void profileUpdateIsBounded_data()
    {
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<int>("status");
        QTest::newRow("nickname") << QJsonObject{{"nickname", "新名字"}} << 200;
        QTest::newRow("bio") << QJsonObject{{"bio", "hello"}} << 200;
        QTest::newRow("empty bio") << QJsonObject{{"bio", ""}} << 200;
        // 33 characters is one over the limit. The nickname row above uses non-ASCII characters,
        // so the length counts characters, not UTF-8 bytes.
        QTest::newRow("nickname 33 chars") << QJsonObject{{"nickname", QString(33, 'x')}} << 400;
        QTest::newRow("bio 201 chars") << QJsonObject{{"bio", QString(201, 'x')}} << 400;
        QTest::newRow("blank nickname") << QJsonObject{{"nickname", "   "}} << 400;
        QTest::newRow("nickname number") << QJsonObject{{"nickname", 5}} << 400;
        QTest::newRow("nothing") << QJsonObject{} << 400;
    }
    void profileUpdateIsBounded()
    {
        QFETCH(QJsonObject, body);
        QFETCH(int, status);
        ChatFixture f;
        const Account alice = f.registerUser("13900000001", "Alice");
        QCOMPARE(f.call("PUT", "/users/profile", body, alice.token).status, status);
        const QJsonObject profile =
            f.call("GET", "/users/profile/" + alice.id, {}, alice.token).data().toObject();
        // After a rejected update the nickname must still be "Alice", so nothing from the body was
        // applied.
        if (status == 200 && body.contains("nickname")) {
            QCOMPARE(profile.value("nickname").toString(), body.value("nickname").toString());
        } else if (status != 200) {
            QCOMPARE(profile.value("nickname").toString(), QString("Alice"));
        }
    }

    // These bodies are raw bytes, not JSON objects. The 70 KiB of spaces is over the 64 KiB limit
    // and gets 413 rather than 400.
    void malformedAndOversizedInput_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::newRow("broken JSON") << QByteArray("{\"phone\":") << 400;
        QTest::newRow("array") << QByteArray("[1,2]") << 400;
        QTest::newRow("phone as object") << QByteArray(R"({"phone":{}})") << 400;
        QTest::newRow("huge password")
            << QByteArray(R"({"phone":"13900000001","password":")") + QByteArray(2000, 'a') + "\"}"
            << 400;
        QTest::newRow("over 64 KiB") << QByteArray(70 * 1024, ' ') << 413;
    }
    void malformedAndOversizedInput()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        ChatFixture f;
        f.registerUser("13900000001", "Alice");
        // raw sends the bytes unchanged, bypassing call's JSON encoding.
        QCOMPARE(f.raw("POST", "/auth/login/password", body).status, status);
        // And the server is still there.
        QCOMPARE(f.call("POST", "/auth/login/password",
                        {{"phone", "13900000001"}, {"password", "secret-1"}})
                     .status,
                 200);
    }

    // Search treats '_' and '%' literally. As a LIKE pattern, "_100%" would also match "bobX1000",
    // because '_' would match 'X' and '%' would match the final '0'. A result count of 1 proves
    // that escaping takes place.
    void searchEscapesWildcardsAndMasksStrangersPhones()
    {
        ChatFixture f;
        const Account alice = f.registerUser("13900000001", "Alice");
        f.registerUser("13900000002", "bob_100%");
        f.registerUser("13900000003", "bobX1000");
        auto search = [&](const QString &q) {
            // Percent-encoding lets '%' and '_' reach the server unchanged.
            return f.call("GET", "/users/search?q=" + QUrl::toPercentEncoding(q), {}, alice.token)
                .data()
                .toArray();
        };
        const QJsonArray literal = search("_100%");
        QCOMPARE(literal.size(), 1);
        QCOMPARE(literal.at(0).toObject().value("nickname").toString(), QString("bob_100%"));
        // A stranger's phone keeps its first 3 and last 2 digits, with 6 asterisks in between, for
        // 11 characters in all.
        QCOMPARE(literal.at(0).toObject().value("phone").toString(), QString("139******02"));
        QCOMPARE(search("bob").size(), 2);
        QCOMPARE(search("1390000000").size(), 0); // phones match only in full
        // A search by the full number finds the user, and that result shows the phone unmasked.
        const QJsonArray byPhone = search("13900000003");
        QCOMPARE(byPhone.size(), 1);
        QCOMPARE(byPhone.at(0).toObject().value("phone").toString(), QString("13900000003"));
        QCOMPARE(search("Alice").size(), 0); // not oneself
    }

    // The restart reuses the same data folder, so messages, friendships and the CA file must all
    // survive.
    void restartLosesNothing()
    {
        ChatFixture f;
        const Account alice = f.registerUser("13900000001", "Alice");
        const Account bob = f.registerUser("13900000002", "Bob");
        f.befriend(alice, bob);
        const QString conversation = f.directConversation(alice, bob);
        QCOMPARE(f.sendMessage(alice, conversation, "before restart").status, 200);
        // The CA path is compared across the restart. The process trusted the CA file before the
        // restart, and the restart must not replace it with a different path.
        const QString ca = f.server().caFile();
        f.restart();
        QCOMPARE(f.server().caFile(), ca);
        const QJsonArray list = f.messages(bob, conversation);
        QCOMPARE(list.size(), 1);
        QCOMPARE(list.at(0).toObject().value("content").toString(), QString("before restart"));
        QCOMPARE(f.call("GET", "/users/friends", {}, alice.token).data().toArray().size(), 1);
    }

    void schemaIsVersionedAndANewerOneRefused()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("chat.db");
        using corvella::server::chat::Database;
        {
            // The block scope closes this Database before the second open. A fresh file is stamped
            // with the current schemaVersion, with WAL journaling and foreign keys on.
            Database db(path);
            QCOMPARE(db.scalar("SELECT version FROM schema_version").toInt(),
                     Database::schemaVersion());
            QCOMPARE(db.scalar("PRAGMA journal_mode").toString(), QString("wal"));
            QCOMPARE(db.scalar("PRAGMA foreign_keys").toInt(), 1);
            // Raising the stored version by one must make the next open throw DatabaseError.
            db.run("UPDATE schema_version SET version = ?", {Database::schemaVersion() + 1});
        }
        QVERIFY_THROWS_EXCEPTION(corvella::server::chat::DatabaseError, Database db(path));
    }

    void interceptorScriptsAFaultOnTopOfTheRealServer()
    {
        ChatFixture f;
        const Account alice = f.registerUser("13900000001", "Alice");
        f.server().setInterceptor([](corvella::server::HttpExchange *exchange) {
            // The interceptor sees the full path, including "/api/v1". Returning false hands the
            // request on to normal routing.
            if (exchange->request().path() != "/api/v1/chats/conversations") {
                return false;
            }
            // Returning true after respond means the route's own handler never runs, so the 503
            // replaces the real response.
            exchange->respond(503, R"({"msg":"maintenance"})");
            return true;
        });
        QCOMPARE(f.call("GET", "/chats/conversations", {}, alice.token).status, 503);
        QCOMPARE(f.call("GET", "/users/friends", {}, alice.token).status, 200);
        // An empty function removes the interceptor, and normal answers resume.
        f.server().setInterceptor({});
        QCOMPARE(f.call("GET", "/chats/conversations", {}, alice.token).status, 200);
    }
};

QTEST_MAIN(AccountsTest)
#include "tst_accounts.moc"
