#pragma once

// Reading a request's JSON body with the checks every operation needs: the right type for
// each member, bounded lengths, ids of the right kind. Anything off is a 400 with a short
// English reason; nothing here can crash on hostile input.

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace corvella::server::chat {

class JsonInput {
public:
    explicit JsonInput(const QJsonObject &object) : m_object(object) {}

    // The body of a request: a JSON object, or an empty one for an empty body; else 400.
    static JsonInput parseBody(const QByteArray &body);

    bool has(const QString &key) const;
    // A string member, trimmed; 400 when missing (if required), not a string, or longer than
    // maxChars after trimming. An absent optional member gives nothing.
    QString text(const QString &key, int maxChars) const;
    std::optional<QString> optionalText(const QString &key, int maxChars) const;
    // Like text, but not trimmed (passwords, message content keeps its spaces).
    QString rawText(const QString &key, int maxChars) const;
    // A string or an integral number as text (ids that some clients send as numbers).
    std::optional<QString> idText(const QString &key) const;
    std::optional<bool> boolean(const QString &key) const;
    // An integral number within [min, max]; 400 otherwise. Absent gives nothing.
    std::optional<qint64> integer(const QString &key, qint64 min, qint64 max) const;
    // A list of ids (strings or integers); 400 for any other element or above maxCount.
    QStringList idList(const QString &key, int maxCount) const;

    const QJsonObject &object() const { return m_object; }

private:
    QJsonObject m_object;
};

QString idValueText(const QJsonValue &value);

} // namespace corvella::server::chat
