/*
 * Builds the outgoing real-time frames and reads members of incoming ones. ping and typing produce
 * plain QJsonObjects; encode turns any frame into compact JSON text with "type" written first and
 * every value escaped by Qt itself through encodeValue. readText, type and payload turn received
 * members into text or an object, with fixed outcomes for missing, null and wrong-kind values.
 */
#include "core/network/frames.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>

#include <cmath>

namespace corvella::frames {

QJsonObject ping()
{
    return QJsonObject{{QStringLiteral("type"), QStringLiteral("ping")}};
}

QJsonObject typing(const QString &conversationId)
{
    return QJsonObject{
        {QStringLiteral("type"), QStringLiteral("typing")},
        {QStringLiteral("payload"),
         QJsonObject{{QStringLiteral("conversation_id"), conversationId}}},
    };
}

namespace {
QByteArray encodeValue(const QJsonValue &value)
{
    if (value.isObject()) {
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    }
    if (value.isArray()) {
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    }
    // A scalar: wrap it in an array and strip the brackets, so Qt's own number and string
    // escaping is used.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // For the number 17 the wrapped text is "[17]", and mid(1, 4 - 2) leaves "17"; a string keeps
    // its quotes and escapes.
    return wrapped.mid(1, wrapped.size() - 2);
}
} // namespace

QByteArray encode(const QJsonObject &frame)
{
    const auto typeKey = QStringLiteral("type");
    // Without a "type" member there is nothing to put first, so Qt's sorted-key output is used
    // unchanged.
    if (!frame.contains(typeKey)) {
        return QJsonDocument(frame).toJson(QJsonDocument::Compact);
    }
    QByteArray out = "{\"type\":" + encodeValue(frame.value(typeKey));
    // The other members follow in QJsonObject's key order; keys pass through encodeValue as
    // strings, so they are quoted and escaped the same way as values.
    for (auto it = frame.begin(); it != frame.end(); ++it) {
        if (it.key() == typeKey) {
            continue;
        }
        out += ',' + encodeValue(it.key()) + ':' + encodeValue(it.value());
    }
    out += '}';
    return out;
}

std::optional<QString> readText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double: {
        const double d = value.toDouble();
        // Integral values up to 2^53 are exact in a double: write their digits, never "17.0" or
        // "1e+21"-style text for ids.
        if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) <= 9007199254740992.0) {
            return QString::number(static_cast<qint64>(d));
        }
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Null:
    // Null and missing both give nothing, so readTextOr returns its fallback and type() gives an
    // empty string.
    case QJsonValue::Undefined:
        break;
    }
    return std::nullopt;
}

QString type(const QJsonObject &frame)
{
    return readTextOr(frame.value(QStringLiteral("type")));
}

std::optional<QJsonObject> payload(const QJsonObject &frame)
{
    const QJsonValue p = frame.value(QStringLiteral("payload"));
    // Only a present value of another kind (a string, number or array) gives nothing.
    if (p.isUndefined() || p.isNull()) {
        return QJsonObject{};
    }
    if (!p.isObject()) {
        return std::nullopt;
    }
    return p.toObject();
}

} // namespace corvella::frames
