#pragma once

#include <QDateTime>

#include <functional>

namespace corvella {

// "Now", injectable. Records get local-time values; ids use milliseconds since the epoch.
struct Clock {
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };

    qint64 msecsSinceEpoch() const { return now().toMSecsSinceEpoch(); }
};

} // namespace corvella
