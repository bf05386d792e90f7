#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

// The real-time frame envelope: {"type": ..., "payload": {...}} in both directions.
namespace corvella::frames {

inline constexpr auto kNewMessage = "new_message";
inline constexpr auto kMessageRecalled = "message_recalled";
inline constexpr auto kFriendRequest = "friend_request";
inline constexpr auto kFriendAccepted = "friend_accepted";

// {"type":"ping"}: no payload member at all.
QJsonObject ping();
// {"type":"typing","payload":{"conversation_id":id}}, members in that order on the wire.
QJsonObject typing(const QString &conversationId);

// Serialises a frame with its members in the order the protocol lists them. QJsonObject sorts
// keys, which would put "payload" before "type"; servers that read the envelope as a stream
// expect "type" first.
QByteArray encode(const QJsonObject &frame);

// A JSON member read as text: a string unchanged, a number as its decimal text (integral
// numbers without a fraction), a boolean as "true"/"false"; missing or null is absent.
std::optional<QString> readText(const QJsonValue &value);
inline QString readTextOr(const QJsonValue &value, const QString &fallback = {})
{
    return readText(value).value_or(fallback);
}

// The frame's "type" read as text, empty when missing.
QString type(const QJsonObject &frame);

// The frame's "payload": missing or null gives an empty object; a present value that is not an
// object gives nothing, and the frame is to be dropped.
std::optional<QJsonObject> payload(const QJsonObject &frame);

} // namespace corvella::frames
