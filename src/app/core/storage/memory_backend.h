#pragma once

#include "core/storage/secure_storage.h"

#include <QHash>

namespace corvella {

// In-memory store for tests: counts writes and can be told to fail like a locked keyring.
class MemoryBackend final : public SecureStoreBackend {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        throwIfBroken();
        if (auto it = values.constFind(key); it != values.constEnd()) {
            co_return *it;
        }
        co_return std::nullopt;
    }
    QCoro::Task<> write(QString key, QString value) override
    {
        throwIfBroken();
        ++writes;
        values.insert(key, value);
        co_return;
    }
    QCoro::Task<> remove(QString key) override
    {
        throwIfBroken();
        values.remove(key);
        co_return;
    }

    QHash<QString, QString> values;
    int writes = 0;
    QString brokenBecause; // non-empty: every operation fails with this text

private:
    void throwIfBroken() const
    {
        if (!brokenBecause.isEmpty()) {
            throw StorageError(brokenBecause.toStdString());
        }
    }
};

} // namespace corvella
