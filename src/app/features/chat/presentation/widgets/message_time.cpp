#include "features/chat/presentation/widgets/message_time.h"

#include <cstdlib>

namespace corvella {

QString formatMessageTime(const QDateTime &time)
{
    // time() gives the figures in the value's own time spec (UTC stays UTC).
    return time.time().toString(QStringLiteral("HH:mm"));
}

bool showsTimeLabel(const QDateTime &createdAt, const QDateTime *nextCreatedAt)
{
    if (!nextCreatedAt) {
        return true;
    }
    // Whole minutes of the gap: 5 min 59 s is 5, so no label; 6 min is 6.
    const qint64 wholeMinutes = std::llabs(createdAt.msecsTo(*nextCreatedAt)) / 60000;
    return wholeMinutes > 5;
}

} // namespace corvella
