#pragma once

#include "core/storage/secure_storage.h"

namespace corvella {

// The OS protected store through QtKeychain: Credential Manager on Windows, the Keychain on
// macOS, the Secret Service (gnome-keyring, KWallet) on Linux. There is deliberately no
// plain-file fallback: an unusable store is an error the user is told about.
class KeychainBackend final : public SecureStoreBackend {
public:
    // `profile` namespaces the entries ("alice/auth_token") so that two clients can run side
    // by side on one desktop; the empty profile keeps the plain key names.
    KeychainBackend(QString service, QString profile);

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

private:
    QString entryName(const QString &key) const;

    QString m_service;
    QString m_profile;
};

} // namespace corvella
