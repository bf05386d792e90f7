#pragma once

// The chat server's notion of "now", in milliseconds since the epoch (UTC). Injected so tests
// can move time past a recall window, a code's lifetime or a message's burn time without
// sleeping.

#include <QDateTime>

#include <functional>

namespace corvella::server::chat {

using ServerClock = std::function<qint64()>;

inline ServerClock systemClock()
{
    return [] { return QDateTime::currentMSecsSinceEpoch(); };
}

// "2024-05-01T08:30:00.000Z"
inline QString isoUtc(qint64 msecs)
{
    return QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC).toString(Qt::ISODateWithMs);
}

} // namespace corvella::server::chat
