#pragma once

#include "core/clock.h"

#include <QDateTime>
#include <QJsonObject>
#include <QMetaType>
#include <QObject>
#include <QString>

#include <optional>

namespace corvella {

// The kind of a message. Only the user's own local picks are ever `image` or `file`: nothing
// read from the server or a frame carries a kind.
enum class MessageType { text, image, file };

QString messageTypeName(MessageType type);

// One chat message. Immutable: a recall or read mark makes a copy with copyWith() that takes
// the old record's place in a new list. Records have no value equality; the same message is
// recognised by its id alone.
class MessageModel {
    Q_GADGET
    Q_PROPERTY(QString id READ id CONSTANT)
    Q_PROPERTY(QString content READ content CONSTANT)
    Q_PROPERTY(QString senderId READ senderId CONSTANT)
    Q_PROPERTY(QString senderName READ senderName CONSTANT)
    Q_PROPERTY(QString senderAvatar READ senderAvatarOrEmpty CONSTANT)
    Q_PROPERTY(bool hasSenderAvatar READ hasSenderAvatar CONSTANT)
    Q_PROPERTY(QDateTime timestamp READ timestamp CONSTANT)
    Q_PROPERTY(QDateTime createdAt READ createdAt CONSTANT)
    Q_PROPERTY(bool isMine READ isMine CONSTANT)
    Q_PROPERTY(QString type READ typeName CONSTANT) // "text", "image" or "file"
    Q_PROPERTY(bool isRead READ isRead CONSTANT)
    Q_PROPERTY(bool isRecalled READ isRecalled CONSTANT)

public:
    static constexpr auto kTempIdPrefix = "temp_";

    MessageModel() = default;
    MessageModel(QString id, QString content, QString senderId, QString senderName,
                 std::optional<QString> senderAvatar, QDateTime timestamp, QDateTime createdAt,
                 bool isMine, MessageType type, bool isRead, bool isRecalled);

    const QString &id() const { return m_id; }
    const QString &content() const { return m_content; }
    const QString &senderId() const { return m_senderId; }
    const QString &senderName() const { return m_senderName; }
    const std::optional<QString> &senderAvatar() const { return m_senderAvatar; }
    QString senderAvatarOrEmpty() const { return m_senderAvatar.value_or(QString()); }
    bool hasSenderAvatar() const { return m_senderAvatar.has_value(); }
    const QDateTime &timestamp() const { return m_timestamp; }
    const QDateTime &createdAt() const { return m_createdAt; }
    bool isMine() const { return m_isMine; }
    MessageType type() const { return m_type; }
    QString typeName() const { return messageTypeName(m_type); }
    bool isRead() const { return m_isRead; }
    bool isRecalled() const { return m_isRecalled; }

    MessageModel copyWith(std::optional<QString> content = std::nullopt,
                          std::optional<bool> isRead = std::nullopt,
                          std::optional<bool> isRecalled = std::nullopt) const;
    // The recalled copy: content replaced by the recall notice.
    MessageModel recalled() const;
    MessageModel markedRead() const;

    // Members "id", "content", "sender_id", "sender_name", "timestamp", "created_at", "is_mine",
    // "type", "is_read", in this order when serialised with toJsonText().
    QJsonObject toJson() const;
    QByteArray toJsonText() const;

    // The four ways a record comes into being. `userId` is the signed-in user's id at the time
    // of building.
    static MessageModel fromStored(const QJsonObject &json, const QString &userId,
                                   const Clock &clock);
    static MessageModel fromFrame(const QJsonObject &payload, const QString &userId,
                                  const Clock &clock);
    static MessageModel localText(const QString &content, const QString &userId,
                                  const Clock &clock);
    static MessageModel localFile(const QString &path, const QString &fileKind,
                                  const QString &userId, const Clock &clock);

private:
    QString m_id;
    QString m_content;
    QString m_senderId;
    QString m_senderName;
    std::optional<QString> m_senderAvatar;
    QDateTime m_timestamp;
    QDateTime m_createdAt;
    bool m_isMine = false;
    MessageType m_type = MessageType::text;
    bool m_isRead = false;
    bool m_isRecalled = false;
};

// The notice that replaces a recalled message's content.
QString recallNotice();

// ISO 8601 as records write it: YYYY-MM-DDTHH:MM:SS.mmm, "Z" for UTC values, no offset for
// local ones. QDateTime holds milliseconds only, so the three microsecond digits that a finer
// clock would add never appear.
QString isoText(const QDateTime &value);

// A time sent by the server: with a zone or offset a UTC value of that instant, without one a
// local value; a space may stand for "T". Anything unparsable (the empty text included) gives
// nothing.
std::optional<QDateTime> parseServerTime(const QString &text);

// Milliseconds since the epoch as decimal digits.
QString clockId(const Clock &clock);

} // namespace corvella

Q_DECLARE_METATYPE(corvella::MessageModel)
