/*
 * Builds, copies and serialises immutable chat message records. Records come from four factories:
 * stored server JSON, real-time frames, and the user's own local text or file picks, the local
 * ones getting a temp_ id from the clock's millisecond count. Changes go through copyWith, which
 * returns a modified copy, and recalled and markedRead are fixed uses of it. Server times are read
 * with parseServerTime, and isoText writes times back out for toJson and toJsonText.
 */
#include "features/chat/data/models/message_model.h"

#include "core/network/frames.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QTimeZone>

namespace corvella {

// Any value that is neither image nor file, text included, falls through to the text name.
QString messageTypeName(MessageType type)
{
    switch (type) {
    case MessageType::image:
        return QStringLiteral("image");
    case MessageType::file:
        return QStringLiteral("file");
    case MessageType::text:
        break;
    }
    return QStringLiteral("text");
}

QString recallNotice()
{
    return QStringLiteral("消息已撤回");
}

MessageModel::MessageModel(QString id, QString content, QString senderId, QString senderName,
                           std::optional<QString> senderAvatar, QDateTime timestamp,
                           QDateTime createdAt, bool isMine, MessageType type, bool isRead,
                           bool isRecalled)
    : m_id(std::move(id)), m_content(std::move(content)), m_senderId(std::move(senderId)),
      m_senderName(std::move(senderName)), m_senderAvatar(std::move(senderAvatar)),
      m_timestamp(std::move(timestamp)), m_createdAt(std::move(createdAt)), m_isMine(isMine),
      m_type(type), m_isRead(isRead), m_isRecalled(isRecalled)
{
}

MessageModel MessageModel::copyWith(std::optional<QString> content, std::optional<bool> isRead,
                                    std::optional<bool> isRecalled) const
{
    // Each argument left as nullopt keeps the copied value; only given arguments overwrite.
    MessageModel copy = *this;
    if (content) {
        copy.m_content = std::move(*content);
    }
    if (isRead) {
        copy.m_isRead = *isRead;
    }
    if (isRecalled) {
        copy.m_isRecalled = *isRecalled;
    }
    return copy;
}

MessageModel MessageModel::recalled() const
{
    return copyWith(recallNotice(), std::nullopt, true);
}

MessageModel MessageModel::markedRead() const
{
    return copyWith(std::nullopt, true, std::nullopt);
}

QJsonObject MessageModel::toJson() const
{
    return QJsonObject{
        {QStringLiteral("id"), m_id},
        {QStringLiteral("content"), m_content},
        {QStringLiteral("sender_id"), m_senderId},
        {QStringLiteral("sender_name"), m_senderName},
        {QStringLiteral("timestamp"), isoText(m_timestamp)},
        {QStringLiteral("created_at"), isoText(m_createdAt)},
        {QStringLiteral("is_mine"), m_isMine},
        {QStringLiteral("type"), messageTypeName(m_type)},
        {QStringLiteral("is_read"), m_isRead},
    };
}

QByteArray MessageModel::toJsonText() const
{
    // QJsonObject keeps its keys sorted; write the members in the record's own order.
    static const char *const order[] = {"id",          "content",   "sender_id",
                                        "sender_name", "timestamp", "created_at",
                                        "is_mine",     "type",      "is_read"};
    const QJsonObject json = toJson();
    QByteArray out = "{";
    for (const char *key : order) {
        if (out.size() > 1) {
            out += ',';
        }
        // Each key is serialised alone as a one-member object such as {"id":"x"}, and mid(1, size
        // - 2) strips its braces, leaving "id":"x" to append; the comma goes in only once
        // something follows the opening brace.
        const QByteArray pair =
            QJsonDocument(QJsonObject{{QLatin1String(key), json.value(QLatin1String(key))}})
                .toJson(QJsonDocument::Compact);
        out += pair.mid(1, pair.size() - 2);
    }
    out += '}';
    return out;
}

namespace {
const QString kId = QStringLiteral("id");
const QString kContent = QStringLiteral("content");
const QString kSenderId = QStringLiteral("sender_id");
const QString kSenderName = QStringLiteral("sender_name");
const QString kSenderAvatar = QStringLiteral("sender_avatar");
const QString kCreatedAt = QStringLiteral("created_at");
const QString kIsRecalled = QStringLiteral("is_recalled");
const QString kMessageId = QStringLiteral("message_id");

// A missing "sender_id" never matches, not even an empty current user id.
bool isMineBy(const QJsonObject &json, const QString &userId)
{
    const auto sender = frames::readText(json.value(kSenderId));
    return sender.has_value() && *sender == userId;
}
} // namespace

MessageModel MessageModel::fromStored(const QJsonObject &json, const QString &userId,
                                      const Clock &clock)
{
    // A missing or unparsable created_at falls back to the clock's current time, and the one value
    // fills both timestamp and createdAt.
    const QDateTime at =
        parseServerTime(frames::readTextOr(json.value(kCreatedAt))).value_or(clock.now());
    // Only a JSON true marks the record recalled, so a string or number does not; stored records
    // are always text type and unread.
    return MessageModel(
        frames::readTextOr(json.value(kId)), frames::readTextOr(json.value(kContent)),
        frames::readTextOr(json.value(kSenderId)), frames::readTextOr(json.value(kSenderName)),
        frames::readText(json.value(kSenderAvatar)), at, at, isMineBy(json, userId),
        MessageType::text, false, json.value(kIsRecalled) == QJsonValue(true));
}

MessageModel MessageModel::fromFrame(const QJsonObject &payload, const QString &userId,
                                     const Clock &clock)
{
    // Frame records are stamped with the time of building, not with any time in the payload.
    const QDateTime now = clock.now();
    // Without a message_id the record gets the bare millisecond id, with no temp_ prefix.
    QString id = frames::readText(payload.value(kMessageId)).value_or(clockId(clock));
    return MessageModel(std::move(id), frames::readTextOr(payload.value(kContent)),
                        frames::readTextOr(payload.value(kSenderId)),
                        frames::readTextOr(payload.value(kSenderName)),
                        frames::readText(payload.value(kSenderAvatar)), now, now,
                        isMineBy(payload, userId), MessageType::text, false, false);
}

MessageModel MessageModel::localText(const QString &content, const QString &userId,
                                     const Clock &clock)
{
    const QDateTime now = clock.now();
    // No sender name or avatar is set, and the record counts as the user's own whatever userId
    // holds.
    return MessageModel(QLatin1String(kTempIdPrefix) + clockId(clock), content, userId, {},
                        std::nullopt, now, now, true, MessageType::text, false, false);
}

MessageModel MessageModel::localFile(const QString &path, const QString &fileKind,
                                     const QString &userId, const Clock &clock)
{
    const QDateTime now = clock.now();
    // Any kind other than exactly image, an empty one included, becomes a file message.
    const MessageType type =
        fileKind == QLatin1String("image") ? MessageType::image : MessageType::file;
    // The content holds the local path, which the list model turns into an image source for image
    // rows.
    return MessageModel(QLatin1String(kTempIdPrefix) + clockId(clock), path, userId, {},
                        std::nullopt, now, now, true, type, false, false);
}

QString isoText(const QDateTime &value)
{
    // Milliseconds are always written as three digits, so 5 ms gives .005.
    QString text = value.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"));
    // Only values in the Qt::UTC spec get the Z; offset and local values are written with no zone
    // mark.
    if (value.timeSpec() == Qt::UTC) {
        text += QLatin1Char('Z');
    }
    return text;
}

std::optional<QDateTime> parseServerTime(const QString &text)
{
    // Groups 1 to 3 are the date, 4 to 6 the time with optional seconds, 7 the fraction, 8 a Z,
    // and 9 to 11 a sign with offset hours and minutes; the time part is optional and a zone is
    // accepted only after a time.
    static const QRegularExpression re(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})(?:[Tt ](\d{2}):(\d{2})(?::(\d{2})(?:[.,](\d+))?)?)"
        R"((?:([Zz])|([+-])(\d{2})(?::?(\d{2}))?)?)?$)"));
    const auto m = re.match(text.trimmed());
    if (!m.hasMatch()) {
        return std::nullopt;
    }
    // Dates the regex accepts but the calendar does not, such as month 13, fail here.
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid()) {
        return std::nullopt;
    }
    // A date alone gives local midnight.
    if (!m.hasCaptured(4)) {
        return QDateTime(date, QTime(0, 0), Qt::LocalTime);
    }
    // Fractions finer than milliseconds are cut: QDateTime holds no more.
    const int ms =
        m.hasCaptured(7) ? m.captured(7).left(3).leftJustified(3, QLatin1Char('0')).toInt() : 0;
    // With the fraction cut above, 123456 yields 123 ms and 5 is padded to 500 ms; missing seconds
    // count as zero.
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(),
                     m.hasCaptured(6) ? m.captured(6).toInt() : 0, ms);
    // Hours past 23 or minutes or seconds past 59 fail here.
    if (!time.isValid()) {
        return std::nullopt;
    }
    if (m.hasCaptured(8)) {
        return QDateTime(date, time, Qt::UTC);
    }
    if (m.hasCaptured(9)) {
        const int hours = m.captured(10).toInt();
        const int minutes = m.hasCaptured(11) ? m.captured(11).toInt() : 0;
        // The regex limits offsets only to two digits, so their range is checked by hand.
        if (hours > 23 || minutes > 59) {
            return std::nullopt;
        }
        const int sign = m.captured(9) == QLatin1String("-") ? -1 : 1;
        // For +05:30 the offset is 5 * 3600 + 30 * 60 = 19800 seconds; converting to UTC gives
        // every zoned input the same spec.
        const QDateTime withOffset(date, time, Qt::OffsetFromUTC,
                                   sign * (hours * 3600 + minutes * 60));
        return withOffset.toUTC();
    }
    // A time with no zone mark is taken as local.
    return QDateTime(date, time, Qt::LocalTime);
}

QString clockId(const Clock &clock)
{
    // Only the decimal count is produced; callers add any prefix.
    return QString::number(clock.msecsSinceEpoch());
}

} // namespace corvella
