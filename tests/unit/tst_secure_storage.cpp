/*
 * Drives the storage wrapper over an in-memory backend, running each coroutine to its end with
 * await. The tests cover login detection, device-id creation, which keys clearAll and removeToken
 * remove, and how a broken backend surfaces as StorageError. The backend pointer stays usable
 * after the unique_ptr hand-off because storage owns the object and keeps it alive.
 */
#include "core/storage/memory_backend.h"
#include "core/storage/secure_storage.h"

#include <QRegularExpression>
#include <QTest>
#include "support/await.h"

using namespace corvella;
using testing_support::await;

class TestSecureStorage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void emptyTokenIsNotLoggedIn()
    {
        auto *backend = new MemoryBackend;
        SecureStorage storage{std::unique_ptr<SecureStoreBackend>(backend)};
        // A missing token and an empty token both count as logged out. A non-empty value such as
        // "t" counts as logged in.
        QCOMPARE(await(storage.isLoggedIn()), false);
        backend->values.insert("auth_token", "");
        QCOMPARE(await(storage.isLoggedIn()), false);
        backend->values.insert("auth_token", "t");
        QCOMPARE(await(storage.isLoggedIn()), true);
    }

    void deviceIdIsCreatedOnceAsLowerCaseV4()
    {
        auto *backend = new MemoryBackend;
        SecureStorage storage{std::unique_ptr<SecureStoreBackend>(backend)};
        QCOMPARE(await(storage.getDeviceId()), std::nullopt);
        const QString first = await(storage.getOrCreateDeviceId());
        const QString second = await(storage.getOrCreateDeviceId());
        QCOMPARE(first, second);
        // One write across two calls shows the second call read the stored id and did not generate
        // a new one.
        QCOMPARE(backend->writes, 1);
        // The pattern fixes the version nibble at 4 and the variant nibble to 8, 9, a or b, all
        // lower case.
        static const QRegularExpression v4(
            "^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
        QVERIFY2(v4.match(first).hasMatch(), qPrintable(first));
    }

    void clearAllRemovesAllThreeKeysAndTheNextDeviceIdDiffers()
    {
        auto *backend = new MemoryBackend;
        SecureStorage storage{std::unique_ptr<SecureStoreBackend>(backend)};
        await(storage.saveToken("tok"));
        await(storage.saveUserId("u1"));
        const QString device = await(storage.getOrCreateDeviceId());
        await(storage.clearAll());
        QCOMPARE(await(storage.getToken()), std::nullopt);
        QCOMPARE(await(storage.getUserId()), std::nullopt);
        QCOMPARE(await(storage.getDeviceId()), std::nullopt);
        // A different id after clearAll shows the old one was removed, not just hidden from
        // getDeviceId.
        QVERIFY(await(storage.getOrCreateDeviceId()) != device);
    }

    void removeTokenKeepsUserAndDevice()
    {
        auto *backend = new MemoryBackend;
        SecureStorage storage{std::unique_ptr<SecureStoreBackend>(backend)};
        await(storage.saveToken("tok"));
        await(storage.saveUserId("u1"));
        await(storage.getOrCreateDeviceId());
        await(storage.removeToken());
        QCOMPARE(await(storage.getToken()), std::nullopt);
        QCOMPARE(await(storage.getUserId()), std::optional<QString>("u1"));
        QVERIFY(await(storage.getDeviceId()).has_value());
    }

    void brokenStoreFailsTheOperation()
    {
        auto *backend = new MemoryBackend;
        backend->brokenBecause = "the system's protected store (keyring) is unavailable or locked";
        SecureStorage storage{std::unique_ptr<SecureStoreBackend>(backend)};
        // Both a write and a read must throw when the backend reports itself broken.
        QVERIFY_THROWS_EXCEPTION(StorageError, await(storage.saveToken("t")));
        QVERIFY_THROWS_EXCEPTION(StorageError, await(storage.isLoggedIn()));
    }
};

QTEST_GUILESS_MAIN(TestSecureStorage)
#include "tst_secure_storage.moc"
