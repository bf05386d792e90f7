#pragma once

// Random secrets handed to clients: bearer tokens (kept only as their SHA-256 on the server)
// and one-time verification codes. Both come from the operating system's generator.

#include <QByteArray>
#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QString>

namespace corvella::server::chat::secrets {

// 32 random bytes as unpadded base64url: 43 URL-safe characters, 256 bits.
inline QString newToken()
{
    QByteArray bytes(32, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()),
                                          bytes.size() / int(sizeof(quint32)));
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

inline QByteArray tokenHash(const QString &token)
{
    return QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256);
}

// Six decimal digits, leading zeros kept.
inline QString newCode()
{
    return QStringLiteral("%1").arg(QRandomGenerator::system()->bounded(1000000), 6, 10,
                                    QLatin1Char('0'));
}

} // namespace corvella::server::chat::secrets
