/*
 * Keeps the login token, the own user id and the device id under fixed key names through one
 * backend, asking the backend on every call with nothing cached. Each method awaits one backend
 * call, except getOrCreateDeviceId (a read, then maybe a write) and clearAll (three removes). A
 * StorageError thrown by the backend reaches the awaiting caller unchanged.
 */
#include "core/storage/secure_storage.h"

#include "core/settings.h"
#include "core/storage/keychain_backend.h"

#include <QUuid>

namespace corvella {

SecureStorage::SecureStorage(std::unique_ptr<SecureStoreBackend> backend, QObject *parent)
    : QObject(parent), m_backend(std::move(backend))
{
}

SecureStorage::~SecureStorage() = default;

SecureStorage &SecureStorage::instance()
{
    // Built on the first call only, with the profile read from the environment at that moment; a
    // later change of CORVELLA_PROFILE does not reach it.
    static SecureStorage storage(
        std::make_unique<KeychainBackend>(QStringLiteral("Corvella"), Settings::fromEnvironment().profile));
    return storage;
}

QCoro::Task<> SecureStorage::saveToken(QString token)
{
    co_await m_backend->write(QString::fromLatin1(kTokenKey), std::move(token));
}

QCoro::Task<std::optional<QString>> SecureStorage::getToken()
{
    co_return co_await m_backend->read(QString::fromLatin1(kTokenKey));
}

QCoro::Task<> SecureStorage::saveUserId(QString userId)
{
    co_await m_backend->write(QString::fromLatin1(kUserIdKey), std::move(userId));
}

QCoro::Task<std::optional<QString>> SecureStorage::getUserId()
{
    co_return co_await m_backend->read(QString::fromLatin1(kUserIdKey));
}

QCoro::Task<std::optional<QString>> SecureStorage::getDeviceId()
{
    co_return co_await m_backend->read(QString::fromLatin1(kDeviceIdKey));
}

QCoro::Task<QString> SecureStorage::getOrCreateDeviceId()
{
    // Any stored value counts, an empty one too: the server already knows this device by it.
    if (auto existing = co_await m_backend->read(QString::fromLatin1(kDeviceIdKey))) {
        co_return *existing;
    }
    // A random UUID as 36 lowercase characters with hyphens and no braces.
    QString fresh = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    // If the write throws, the caller gets the error and no id, so an id is only handed out once
    // it is stored.
    co_await m_backend->write(QString::fromLatin1(kDeviceIdKey), fresh);
    co_return fresh;
}

QCoro::Task<bool> SecureStorage::isLoggedIn()
{
    const auto token = co_await m_backend->read(QString::fromLatin1(kTokenKey));
    // Unlike the device id, an empty stored token counts as logged out.
    co_return token.has_value() && !token->isEmpty();
}

QCoro::Task<> SecureStorage::clearAll()
{
    // The removes run in this order; if one throws, the keys after it stay in the store.
    co_await m_backend->remove(QString::fromLatin1(kTokenKey));
    co_await m_backend->remove(QString::fromLatin1(kUserIdKey));
    co_await m_backend->remove(QString::fromLatin1(kDeviceIdKey));
}

QCoro::Task<> SecureStorage::removeToken()
{
    co_await m_backend->remove(QString::fromLatin1(kTokenKey));
}

} // namespace corvella
