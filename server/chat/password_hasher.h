#pragma once

// Passwords are kept only as PBKDF2-HMAC-SHA256 with a random 16-byte salt per password, in
// the self-describing form "pbkdf2-sha256$<iterations>$<salt b64>$<hash b64>", so the
// iteration count can be raised later without invalidating stored passwords.

#include <QByteArray>
#include <QString>

namespace corvella::server::chat {

class PasswordHasher {
public:
    static constexpr int defaultIterations = 120000;

    explicit PasswordHasher(int iterations = defaultIterations);

    QString hash(const QString &password) const;
    // Constant-time comparison of the derived key; false for any malformed stored value.
    static bool verify(const QString &password, const QString &stored);

private:
    int m_iterations;
};

// Equal-length-independent comparison whose time does not depend on where the inputs differ.
bool constantTimeEquals(const QByteArray &a, const QByteArray &b);

} // namespace corvella::server::chat
