/*
 * Builds the client's settings from environment variables laid over build-time defaults, and adds
 * the certificates of a PEM file to the process-wide trusted TLS roots, reporting any failure as a
 * text rather than throwing.
 */
#include "core/settings.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>

namespace corvella {

namespace {
QString fromEnvOr(const char *name, const char *buildDefault)
{
    // An unset or empty variable takes the build default; a set one is trimmed, so a host given
    // only as spaces ends up empty, and hasServer then reports no server.
    const QByteArray value = qgetenv(name);
    return value.isEmpty() ? QString::fromUtf8(buildDefault) : QString::fromUtf8(value).trimmed();
}
} // namespace

Settings Settings::fromEnvironment()
{
    Settings s;
    s.serverHost = fromEnvOr("CORVELLA_SERVER_HOST", CORVELLA_DEFAULT_SERVER_HOST);
    s.caFile = fromEnvOr("CORVELLA_CA_FILE", CORVELLA_DEFAULT_CA_FILE);
    // The profile has no build default: unset gives an empty profile, which keeps the plain key
    // names.
    s.profile = QString::fromUtf8(qgetenv("CORVELLA_PROFILE")).trimmed();
    return s;
}

QString trustExtraCaFile(const QString &pemPath)
{
    QFile file(pemPath);
    if (!file.open(QIODevice::ReadOnly)) {
        return QStringLiteral("cannot read CA file %1: %2").arg(pemPath, file.errorString());
    }
    const auto certificates = QSslCertificate::fromData(file.readAll(), QSsl::Pem);
    if (certificates.isEmpty()) {
        return QStringLiteral("no PEM certificate in %1").arg(pemPath);
    }
    // The default configuration is a value: the copy is extended and then written back, otherwise
    // the added roots would be lost.
    auto config = QSslConfiguration::defaultConfiguration();
    config.addCaCertificates(certificates);
    QSslConfiguration::setDefaultConfiguration(config);
    return {};
}

} // namespace corvella
