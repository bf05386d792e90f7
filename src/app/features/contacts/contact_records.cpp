/*
 * Reads contact records out of server JSON. Each member is turned to text by textOf, and a
 * fallback is used when the member is missing or is neither a string nor a number.
 */
#include "features/contacts/contact_records.h"

#include <QJsonObject>

namespace corvella::contact_records {

namespace {
QString textOr(const QJsonObject &o, const char *key, const QString &fallback)
{
    return textOf(o.value(QLatin1String(key))).value_or(fallback);
}
} // namespace

std::optional<QString> textOf(const QJsonValue &value)
{
    if (value.isString()) {
        return value.toString();
    }
    if (value.isDouble()) {
        // Ids are whole numbers; QJsonValue::toVariant keeps them integral where they fit.
        return value.toVariant().toString();
    }
    return std::nullopt;
}

Friend Friend::fromJson(const QJsonValue &element)
{
    const QJsonObject o = element.toObject();
    Friend f;
    // "friend_id" wins even when it is an empty string. "id" is used only when "friend_id" is
    // absent or is not text or a number.
    f.id = textOf(o.value(QLatin1String("friend_id"))).value_or(textOr(o, "id", QString()));
    f.name = textOr(o, "nickname", QStringLiteral("未知用户"));
    f.phone = textOr(o, "phone", QString());
    f.avatar = o.value(QLatin1String("avatar"));
    // A missing avatar becomes null, so rawAvatar hands on null rather than an undefined value.
    if (f.avatar.isUndefined()) {
        f.avatar = QJsonValue(QJsonValue::Null);
    }
    return f;
}

FriendRequest FriendRequest::fromJson(const QJsonValue &element)
{
    const QJsonObject o = element.toObject();
    FriendRequest r;
    // Only a string id is kept. A numeric id leaves the request without one, unlike textOf, which
    // would convert it.
    if (const QJsonValue id = o.value(QLatin1String("id")); id.isString()) {
        r.id = id.toString();
    }
    r.name = textOr(o, "nickname", QStringLiteral("未知"));
    return r;
}

FoundUser FoundUser::fromJson(const QJsonValue &element)
{
    const QJsonObject o = element.toObject();
    return {textOr(o, "id", QString()), textOr(o, "nickname", QStringLiteral("未知")),
            textOr(o, "phone", QString())};
}

} // namespace corvella::contact_records
