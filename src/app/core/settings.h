#pragma once

#include <QString>

namespace corvella {

// The only configuration of the client: where the chat server is, which extra CA to trust,
// and which store profile to use. Build-time defaults (CMake cache variables) are overridden by
// the environment variables CORVELLA_SERVER_HOST, CORVELLA_CA_FILE and CORVELLA_PROFILE.
struct Settings {
    QString serverHost; // "host" or "host:port"; empty means not configured
    QString caFile;     // PEM file with extra CA certificates; empty means the system's only
    QString profile;    // namespaces the protected store's entries; empty = plain key names

    static Settings fromEnvironment();

    bool hasServer() const { return !serverHost.isEmpty(); }
    QString restBase() const { return QStringLiteral("https://") + serverHost + QStringLiteral("/api/v1"); }
    QString wsAddress() const { return QStringLiteral("wss://") + serverHost + QStringLiteral("/api/ws"); }
};

// Adds the certificates of a PEM file to the process-wide default TLS configuration, before the
// first connection. Verification stays on: this only widens the set of trusted roots.
// Returns an error text, or an empty text on success.
QString trustExtraCaFile(const QString &pemPath);

} // namespace corvella
