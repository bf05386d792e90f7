#pragma once

// Public ids are texts with a one-letter kind before the row number: "u12" is a user, "c7" a
// conversation (a group's id is its conversation's id), "m90" a message, "r3" a friend request.
// The kinds never collide, which matters where the client hands a user id in place of a
// conversation id (a chat opened from the friends list): the server can tell which was meant.

#include <QString>

#include <optional>

namespace corvella::server::chat::ids {

inline constexpr QChar user = u'u';
inline constexpr QChar conversation = u'c';
inline constexpr QChar message = u'm';
inline constexpr QChar request = u'r';

inline QString make(QChar kind, qint64 row)
{
    return kind + QString::number(row);
}

// The row number of an id of that kind; nothing for anything else.
inline std::optional<qint64> parse(QChar kind, const QString &text)
{
    if (text.size() < 2 || text.size() > 20 || text.front() != kind) {
        return std::nullopt;
    }
    bool ok = false;
    const qint64 row = QStringView(text).mid(1).toLongLong(&ok);
    if (!ok || row <= 0 || !text.at(1).isDigit()) {
        return std::nullopt;
    }
    return row;
}

} // namespace corvella::server::chat::ids
