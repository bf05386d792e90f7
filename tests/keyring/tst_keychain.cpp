// KeychainBackend against the real Secret Service (gnome-keyring on a private session bus), and
// without any: the user must get a clear error, never a silent loss.

#include "core/network/api_client.h"
#include "core/storage/keychain_backend.h"
#include "core/storage/secure_storage.h"
#include "features/auth/auth_bloc.h"
#include "support/await.h"
#include "support/log_capture.h"

#include <QTest>
#include <QUuid>

#include <memory>

using namespace corvella;
using testing_support::await;

namespace {
// A service name of its own per run, so a rerun never meets leftovers.
QString freshService()
{
    return QStringLiteral("CorvellaTest-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Only the presence of CORVELLA_EXPECT_NO_KEYRING counts, not its value; it splits the suite into
// two runs, the Secret Service tests skipping when it is set and the no-keyring tests skipping
// unless it is.
bool expectNoKeyring()
{
    return qEnvironmentVariableIsSet("CORVELLA_EXPECT_NO_KEYRING");
}
} // namespace

class TestKeychain : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readWriteRemove()
    {
        if (expectNoKeyring()) {
            QSKIP("runs with a Secret Service only");
        }
        // An empty profile string gives an unscoped store; the fresh service name means the first
        // read finds nothing.
        KeychainBackend store(freshService(), QString());
        QCOMPARE(await(store.read("auth_token")), std::nullopt); // missing: nothing, no error
        await(store.write("auth_token", "tok-1"));
        QCOMPARE(await(store.read("auth_token")), std::optional<QString>("tok-1"));
        await(store.write("auth_token", "tok-2")); // overwrite
        QCOMPARE(await(store.read("auth_token")), std::optional<QString>("tok-2"));
        // An empty value is kept and read back as an empty string, which stays distinct from
        // std::nullopt for a missing key.
        await(store.write("user_id", ""));
        QCOMPARE(await(store.read("user_id")), std::optional<QString>(""));
        await(store.remove("auth_token"));
        QCOMPARE(await(store.read("auth_token")), std::nullopt);
        await(store.remove("auth_token")); // removing a missing key succeeds
    }

    void profilesDoNotSeeEachOther()
    {
        if (expectNoKeyring()) {
            QSKIP("runs with a Secret Service only");
        }
        const QString service = freshService();
        // All three stores share one service and differ only by profile, so each profile, and the
        // empty one, sees only its own keys.
        KeychainBackend alice(service, "alice");
        KeychainBackend bob(service, "bob");
        KeychainBackend plain(service, QString());
        await(alice.write("auth_token", "alice-token"));
        QCOMPARE(await(bob.read("auth_token")), std::nullopt);
        QCOMPARE(await(plain.read("auth_token")), std::nullopt);
        await(bob.write("auth_token", "bob-token"));
        QCOMPARE(await(alice.read("auth_token")), std::optional<QString>("alice-token"));
        QCOMPARE(await(bob.read("auth_token")), std::optional<QString>("bob-token"));
        // Removing bob's token leaves alice's in place, so remove is scoped to the profile as
        // well.
        await(bob.remove("auth_token"));
        QCOMPARE(await(alice.read("auth_token")), std::optional<QString>("alice-token"));
    }

    void secureStorageRoundTrip()
    {
        if (expectNoKeyring()) {
            QSKIP("runs with a Secret Service only");
        }
        SecureStorage storage(std::make_unique<KeychainBackend>(freshService(), "p"));
        // isLoggedIn is false on a fresh service and true once the token and user id are saved.
        QCOMPARE(await(storage.isLoggedIn()), false);
        await(storage.saveToken("t"));
        await(storage.saveUserId("u1"));
        const QString device = await(storage.getOrCreateDeviceId());
        // The device id is stable: a second call returns the id the first one created.
        QCOMPARE(await(storage.getOrCreateDeviceId()), device);
        QCOMPARE(await(storage.isLoggedIn()), true);
        // removeToken drops only the token and keeps the user id; clearAll then drops the user id
        // and the device id too.
        await(storage.removeToken());
        QCOMPARE(await(storage.getToken()), std::nullopt);
        QCOMPARE(await(storage.getUserId()), std::optional<QString>("u1"));
        await(storage.clearAll());
        QCOMPARE(await(storage.getUserId()), std::nullopt);
        QCOMPARE(await(storage.getDeviceId()), std::nullopt);
    }

    void noSecretServiceIsAClearError()
    {
        if (!expectNoKeyring()) {
            QSKIP("runs without a session bus only (CORVELLA_EXPECT_NO_KEYRING)");
        }
        KeychainBackend store(freshService(), QString());
        // LogCapture is set up before the write so the failure's log line is caught.
        LogCapture log;
        QString text;
        try {
            await(store.write("auth_token", "secret-value"));
            QFAIL("a write without any Secret Service succeeded");
        } catch (const StorageError &e) {
            text = QString::fromUtf8(e.what());
        }
        // The error must name the protected store and must not carry the value being written; the
        // single [STORE] log line is held to the same rule.
        QVERIFY2(text.contains("protected store"), qPrintable(text));
        QVERIFY2(!text.contains("secret-value"), qPrintable(text));
        const QStringList lines = log.withPrefix("[STORE] ");
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().startsWith("[STORE] write auth_token failed: "),
                 qPrintable(lines.first()));
        QVERIFY(!lines.first().contains("secret-value"));
        // A read fails the same way (a missing key would be nothing, not an error).
        QVERIFY_THROWS_EXCEPTION(StorageError, await(store.read("auth_token")));
    }

    // What the user of such a desktop sees on the login screen: the generic failure text,
    // with the technical cause in the log only.
    void loginWithoutKeyringEndsInTheGenericError()
    {
        if (!expectNoKeyring()) {
            QSKIP("runs without a session bus only (CORVELLA_EXPECT_NO_KEYRING)");
        }
        SecureStorage storage(std::make_unique<KeychainBackend>(freshService(), QString()));
        // The base URL is never reached: the last check expects no [API] line, so the login fails
        // on storage before any request is sent.
        ApiClient api(storage, QStringLiteral("https://localhost:9/api/v1"));
        AuthBloc bloc(api, storage);
        LogCapture log;
        bloc.add(LoginByPasswordEvent{"13800000000", "pw"});
        QVERIFY(QTest::qWaitFor([&] { return std::holds_alternative<AuthError>(bloc.state()); },
                                10000));
        // The user sees only the generic failure text, while the storage cause shows up once in
        // the [STORE] log.
        QCOMPARE(std::get<AuthError>(bloc.state()).message, QStringLiteral("请求失败，请稍后重试"));
        QCOMPARE(log.withPrefix("[STORE] ").size(), 1);
        QVERIFY(log.withPrefix("[API] ").isEmpty()); // failed before any request
    }
};

QTEST_GUILESS_MAIN(TestKeychain)
#include "tst_keychain.moc"
