#pragma once

// What every chat service shares: the store, the clock, the password hasher and the way out
// to the real-time connections. Services send notices only after their change is committed.

#include "database.h"
#include "password_hasher.h"
#include "server_clock.h"

#include <QJsonObject>
#include <QList>

#include <functional>

namespace corvella::server::chat {

// Delivers a frame to every open connection of each listed user, except the connections opened
// with the session whose token hash is `exceptSession` (none when it is empty).
using NoticeSink = std::function<void(const QList<qint64> &userIds, const QJsonObject &frame,
                                      const QByteArray &exceptSession)>;

struct ChatContext {
    Database &db;
    ServerClock clock;
    NoticeSink notify;
    PasswordHasher hasher;

    qint64 now() const { return clock(); }
    void send(const QList<qint64> &userIds, const QString &type, const QJsonObject &payload,
              const QByteArray &exceptSession = {}) const
    {
        if (notify && !userIds.isEmpty()) {
            notify(
                userIds,
                QJsonObject{{QStringLiteral("type"), type}, {QStringLiteral("payload"), payload}},
                exceptSession);
        }
    }
};

} // namespace corvella::server::chat
