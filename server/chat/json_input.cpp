/*
 * Validates the members of a request's JSON object one key at a time. Each accessor reads m_object
 * and treats a missing or null member as absent through has. Any wrong type or size throws
 * ApiError::badRequest naming the key. idValueText is shared by idText and idList, so ids arrive
 * as text whether sent as strings or whole numbers.
 */
#include "json_input.h"

#include "api_error.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <cmath>

namespace corvella::server::chat {

JsonInput JsonInput::parseBody(const QByteArray &body)
{
    // A body of only whitespace gives an empty object, so every optional accessor then returns
    // nothing.
    if (body.trimmed().isEmpty()) {
        return JsonInput(QJsonObject());
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError) {
        throw ApiError::badRequest(QStringLiteral("malformed JSON"));
    }
    if (!doc.isObject()) {
        throw ApiError::badRequest(QStringLiteral("JSON body must be an object"));
    }
    return JsonInput(doc.object());
}

bool JsonInput::has(const QString &key) const
{
    const QJsonValue value = m_object.value(key);
    // JSON null is treated exactly like a missing key.
    return !value.isUndefined() && !value.isNull();
}

std::optional<QString> JsonInput::optionalText(const QString &key, int maxChars) const
{
    if (!has(key)) {
        return std::nullopt;
    }
    const QJsonValue value = m_object.value(key);
    if (!value.isString()) {
        throw ApiError::badRequest(key + QStringLiteral(" must be a string"));
    }
    // The length limit applies after trimming, e.g. "  ab  " passes a limit of 2.
    const QString text = value.toString().trimmed();
    if (text.size() > maxChars) {
        throw ApiError::badRequest(key + QStringLiteral(" too long"));
    }
    return text;
}

QString JsonInput::text(const QString &key, int maxChars) const
{
    const auto value = optionalText(key, maxChars);
    // A string of only spaces trims to empty and is treated as missing.
    if (!value || value->isEmpty()) {
        throw ApiError::badRequest(key + QStringLiteral(" required"));
    }
    return *value;
}

QString JsonInput::rawText(const QString &key, int maxChars) const
{
    const QJsonValue value = m_object.value(key);
    // Absent, null, non-string and empty all give the same "required" error. Nothing is trimmed,
    // so " " is accepted.
    if (!value.isString() || value.toString().isEmpty()) {
        throw ApiError::badRequest(key + QStringLiteral(" required"));
    }
    if (value.toString().size() > maxChars) {
        throw ApiError::badRequest(key + QStringLiteral(" too long"));
    }
    return value.toString();
}

QString idValueText(const QJsonValue &value)
{
    if (value.isString()) {
        return value.toString();
    }
    if (value.isDouble()) {
        const double number = value.toDouble();
        // Whole numbers below 1e15 in magnitude convert exactly, e.g. 12.0 gives "12". Values like
        // 12.5, infinities and larger numbers give empty text, which callers treat as invalid.
        if (std::isfinite(number) && number == std::floor(number) && std::abs(number) < 1e15) {
            return QString::number(qint64(number));
        }
    }
    return {};
}

std::optional<QString> JsonInput::idText(const QString &key) const
{
    if (!has(key)) {
        return std::nullopt;
    }
    const QString text = idValueText(m_object.value(key));
    // An empty string passes through as empty text for the caller to reject; only a non-id number
    // or another type is an error here.
    if (text.isEmpty() && !m_object.value(key).isString()) {
        throw ApiError::badRequest(key + QStringLiteral(" must be an id"));
    }
    return text;
}

std::optional<bool> JsonInput::boolean(const QString &key) const
{
    if (!has(key)) {
        return std::nullopt;
    }
    const QJsonValue value = m_object.value(key);
    if (!value.isBool()) {
        throw ApiError::badRequest(key + QStringLiteral(" must be true or false"));
    }
    return value.toBool();
}

std::optional<qint64> JsonInput::integer(const QString &key, qint64 min, qint64 max) const
{
    if (!has(key)) {
        return std::nullopt;
    }
    const QJsonValue value = m_object.value(key);
    // The NaN default makes any non-number fail the checks, and isDouble also rejects booleans and
    // strings such as "5".
    const double number = value.toDouble(std::nan(""));
    if (!value.isDouble() || !std::isfinite(number) || number != std::floor(number) ||
        number < double(min) || number > double(max)) {
        throw ApiError::badRequest(key + QStringLiteral(" out of range"));
    }
    return qint64(number);
}

QStringList JsonInput::idList(const QString &key, int maxCount) const
{
    if (!has(key)) {
        return {};
    }
    const QJsonValue value = m_object.value(key);
    if (!value.isArray()) {
        throw ApiError::badRequest(key + QStringLiteral(" must be a list"));
    }
    const QJsonArray array = value.toArray();
    // The size limit counts elements before duplicates are removed.
    if (array.size() > maxCount) {
        throw ApiError::badRequest(key + QStringLiteral(" too long"));
    }
    QStringList out;
    for (const QJsonValue &element : array) {
        const QString id = idValueText(element);
        if (id.isEmpty()) {
            throw ApiError::badRequest(key + QStringLiteral(" must hold ids"));
        }
        // Duplicates are dropped in first-seen order. "u3" and the number 3 give different texts,
        // so both are kept.
        if (!out.contains(id)) {
            out.append(id);
        }
    }
    return out;
}

} // namespace corvella::server::chat
