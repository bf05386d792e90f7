#pragma once

#include <QJsonValue>
#include <QString>

#include <optional>

// The records the contact screens read out of server lists, with the fallbacks for members
// the server left out. A list element that is not an object reads like an empty object.
namespace corvella::contact_records {

// A string as it is, a number as its decimal text; anything else (missing, null, a list...)
// counts as absent.
std::optional<QString> textOf(const QJsonValue &value);

// One accepted friend.
struct Friend {
    QString id;        // "friend_id", else "id", else empty
    QString name;      // "nickname", else "未知用户"
    QString phone;     // "phone", else empty
    QJsonValue avatar; // "avatar" exactly as sent: null when there is no picture
    bool hasAvatar() const { return !avatar.isNull() && !avatar.isUndefined(); }

    static Friend fromJson(const QJsonValue &element);
};

// One friend request waiting for the user's answer.
struct FriendRequest {
    // The request id; only a text can be answered (no fallback, no conversion).
    std::optional<QString> id;
    QString name; // "nickname", else "未知"

    static FriendRequest fromJson(const QJsonValue &element);
};

// One user found by a search.
struct FoundUser {
    QString id;    // "id", else empty (a request is still sent, the server decides)
    QString name;  // "nickname", else "未知"
    QString phone; // "phone", else empty

    static FoundUser fromJson(const QJsonValue &element);
};

} // namespace corvella::contact_records
