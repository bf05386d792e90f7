#pragma once

#include <QObject>
#include <QString>
#include <QCoroTask>

#include <memory>
#include <optional>
#include <stdexcept>

namespace corvella {

// A failure of the platform's protected store, worded for a person ("the system keyring is
// locked", "no Secret Service is running"). Never carries a stored value.
class StorageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Where the values really live. Reads yield nothing for a missing key; a remove of a missing
// key succeeds. Every other problem throws StorageError.
class SecureStoreBackend {
public:
    virtual ~SecureStoreBackend() = default;
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    virtual QCoro::Task<> remove(QString key) = 0;
};

// The client's only persistent state: the login token, the own user id and the device id, in
// the operating system's protected per-user store. No cache: every read asks the store.
class SecureStorage : public QObject {
    Q_OBJECT
public:
    static constexpr auto kTokenKey = "auth_token";
    static constexpr auto kUserIdKey = "user_id";
    static constexpr auto kDeviceIdKey = "device_id";

    explicit SecureStorage(std::unique_ptr<SecureStoreBackend> backend, QObject *parent = nullptr);
    ~SecureStorage() override;

    // The process-wide instance over the OS store (namespaced by the CORVELLA_PROFILE setting).
    static SecureStorage &instance();

    QCoro::Task<> saveToken(QString token);
    QCoro::Task<std::optional<QString>> getToken();
    QCoro::Task<> saveUserId(QString userId);
    QCoro::Task<std::optional<QString>> getUserId();
    QCoro::Task<std::optional<QString>> getDeviceId();
    QCoro::Task<QString> getOrCreateDeviceId();
    QCoro::Task<bool> isLoggedIn();
    QCoro::Task<> clearAll();
    // Only the transport's reaction to a 401 uses this: the user id and device id stay.
    QCoro::Task<> removeToken();

private:
    std::unique_ptr<SecureStoreBackend> m_backend;
};

} // namespace corvella
