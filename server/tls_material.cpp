/*
 * Creates and reads the TLS files a local server needs. generate writes its own openssl config,
 * then runs the openssl program five times in the folder: CA key, self-signed CA certificate, leaf
 * key, leaf request, and leaf certificate signed by the CA. Afterwards it limits both keys to
 * their owner and deletes the request. load reads the CA, the leaf certificate and the EC private
 * key back as Qt objects; ensure generates only when one of those three files is missing.
 * serverConfiguration builds a TLS 1.2 or later server setup from the loaded result.
 */
#include "tls_material.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>

namespace corvella::server {

namespace {

const auto kCaKey = QStringLiteral("ca.key");
const auto kCaCert = QStringLiteral("ca.pem");
const auto kLeafKey = QStringLiteral("server.key");
const auto kLeafCsr = QStringLiteral("server.csr");
const auto kLeafCert = QStringLiteral("server.pem");
const auto kConfig = QStringLiteral("openssl.cnf");

// One config file for both steps; written by us, so `openssl` never reads the system's config
// for these commands and the result does not depend on the machine's defaults.
const char kOpensslConfig[] = R"([req]
prompt = no
distinguished_name = dn_ca
x509_extensions = v3_ca

[dn_ca]
CN = Corvella Development CA

[dn_leaf]
CN = localhost

[v3_ca]
basicConstraints = critical,CA:TRUE
keyUsage = critical,keyCertSign,cRLSign
subjectKeyIdentifier = hash

[v3_leaf]
basicConstraints = critical,CA:FALSE
keyUsage = critical,digitalSignature
extendedKeyUsage = serverAuth
subjectAltName = DNS:localhost,IP:127.0.0.1,IP:::1
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
)";

// Always returns false, so callers can write return fail(...); a null error pointer drops the
// message.
bool fail(QString *error, const QString &text)
{
    if (error) {
        *error = text;
    }
    return false;
}

// Runs one openssl subcommand with standard output and error merged, so a failure message carries
// whatever openssl printed. It allows 10 s to start and 30 s to finish; a process still running is
// killed and given 1 s to exit.
bool runOpenssl(const QString &program, const QString &folder, const QStringList &arguments,
                QString *error)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(10000)) {
        return fail(error,
                    QStringLiteral("cannot start %1: %2").arg(program, process.errorString()));
    }
    // With its input closed, a command that would prompt reads end of input instead of waiting.
    process.closeWriteChannel();
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished(1000);
        // arguments.value(0) is the subcommand, such as genpkey or req.
        return fail(error, QStringLiteral("openssl %1 did not finish").arg(arguments.value(0)));
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        return fail(error, QStringLiteral("openssl %1 failed: %2")
                               .arg(arguments.value(0),
                                    QString::fromLocal8Bit(process.readAll()).trimmed()));
    }
    return true;
}

bool writeFile(const QString &path, const QByteArray &data, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return fail(error, QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    }
    // A short write, such as on a full disk, counts as a failure.
    if (file.write(data) != data.size()) {
        return fail(error, QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    }
    return true;
}

QByteArray readFile(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // An empty array means failure here, the same as an empty file; load treats both as
        // incomplete material.
        fail(error, QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
        return {};
    }
    return file.readAll();
}

void restrictToOwner(const QString &path)
{
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace

bool TlsMaterial::generate(const QString &folder, QString *error)
{
    // Searched on the executable path; without openssl nothing can be generated.
    const QString program = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (program.isEmpty()) {
        return fail(error, QStringLiteral("the openssl program is not installed"));
    }
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder)) {
        return fail(error, QStringLiteral("cannot create %1").arg(folder));
    }
    const QDir dir(folder);
    if (!writeFile(dir.filePath(kConfig), kOpensslConfig, error)) {
        return false;
    }

    // Common prefix of both key commands; each step appends its own output file name.
    const QStringList ecKey = {QStringLiteral("genpkey"),
                               QStringLiteral("-algorithm"),
                               QStringLiteral("EC"),
                               QStringLiteral("-pkeyopt"),
                               QStringLiteral("ec_paramgen_curve:P-256"),
                               QStringLiteral("-out")};
    // A random serial: clients cache nothing by serial, but two CAs made in a row on one
    // machine should never look alike.
    const QString serial =
        QStringLiteral("0x%1%2")
            .arg(QRandomGenerator::global()->generate64() >> 1, 16, 16, QLatin1Char('0'))
            .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    // Order matters: the CA certificate needs the CA key, and the signing step reads the request,
    // the CA certificate and the CA key made by earlier steps. File names are relative because
    // openssl runs in the folder. The serial is 0x plus 24 hex digits: 16 from a 64-bit value
    // shifted right once, so its first digit is 0 to 7, and 8 from a 32-bit value. The CA lasts
    // 3650 days and the leaf 825.
    const QList<QStringList> steps = {
        ecKey + QStringList{kCaKey},
        {QStringLiteral("req"), QStringLiteral("-config"), kConfig, QStringLiteral("-new"),
         QStringLiteral("-x509"), QStringLiteral("-sha256"), QStringLiteral("-days"),
         QStringLiteral("3650"), QStringLiteral("-key"), kCaKey, QStringLiteral("-out"), kCaCert},
        ecKey + QStringList{kLeafKey},
        {QStringLiteral("req"), QStringLiteral("-config"), kConfig, QStringLiteral("-new"),
         QStringLiteral("-subj"), QStringLiteral("/CN=localhost"), QStringLiteral("-key"), kLeafKey,
         QStringLiteral("-out"), kLeafCsr},
        {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-sha256"),
         QStringLiteral("-days"), QStringLiteral("825"), QStringLiteral("-in"), kLeafCsr,
         QStringLiteral("-CA"), kCaCert, QStringLiteral("-CAkey"), kCaKey,
         QStringLiteral("-set_serial"), serial, QStringLiteral("-extfile"), kConfig,
         QStringLiteral("-extensions"), QStringLiteral("v3_leaf"), QStringLiteral("-out"),
         kLeafCert},
    };
    // Stops at the first failing step; files already written stay in the folder.
    for (const QStringList &step : steps) {
        if (!runOpenssl(program, folder, step, error)) {
            return false;
        }
    }
    restrictToOwner(dir.filePath(kCaKey));
    restrictToOwner(dir.filePath(kLeafKey));
    // The request is needed only for signing the leaf.
    QFile::remove(dir.filePath(kLeafCsr));
    return true;
}

// All paths are made absolute before anything is read. A missing, empty or unparsable file yields
// nullopt, and the key is read as an EC private key, the kind generate creates.
std::optional<TlsMaterial> TlsMaterial::load(const QString &folder, QString *error)
{
    const QDir dir(folder);
    TlsMaterial m;
    m.folder = dir.absolutePath();
    m.caFile = dir.absoluteFilePath(kCaCert);
    m.certFile = dir.absoluteFilePath(kLeafCert);
    m.keyFile = dir.absoluteFilePath(kLeafKey);

    const auto caPem = readFile(m.caFile, error);
    const auto certPem = readFile(m.certFile, error);
    const auto keyPem = readFile(m.keyFile, error);
    if (caPem.isEmpty() || certPem.isEmpty() || keyPem.isEmpty()) {
        // The generic message is used only when no read error was set, so a readable but empty
        // file is reported as incomplete.
        if (error && error->isEmpty()) {
            *error = QStringLiteral("incomplete TLS material in %1").arg(m.folder);
        }
        return std::nullopt;
    }
    const auto cas = QSslCertificate::fromData(caPem, QSsl::Pem);
    const auto certs = QSslCertificate::fromData(certPem, QSsl::Pem);
    m.key = QSslKey(keyPem, QSsl::Ec, QSsl::Pem, QSsl::PrivateKey);
    // fromData yields an empty list when the text holds no PEM certificate; only the first
    // certificate in each file is used.
    if (cas.isEmpty() || certs.isEmpty() || m.key.isNull()) {
        fail(error, QStringLiteral("unreadable TLS material in %1").arg(m.folder));
        return std::nullopt;
    }
    m.ca = cas.first();
    m.certificate = certs.first();
    return m;
}

std::optional<TlsMaterial> TlsMaterial::ensure(const QString &folder, QString *error)
{
    const QDir dir(folder);
    // Only the three files load needs are checked, not the CA key, so a folder holding those three
    // is reused as it is.
    const bool complete = dir.exists(kCaCert) && dir.exists(kLeafCert) && dir.exists(kLeafKey);
    if (!complete && !generate(folder, error)) {
        return std::nullopt;
    }
    return load(folder, error);
}

QSslConfiguration TlsMaterial::serverConfiguration() const
{
    // Starts from the process-wide defaults, so every setting not changed here comes from them.
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setProtocol(QSsl::TlsV1_2OrLater);
    // Sends the leaf first and the CA after it, so a client that trusts the CA file can verify the
    // leaf.
    config.setLocalCertificateChain({certificate, ca});
    config.setPrivateKey(key);
    // The server asks no client certificate.
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    // Offers only http/1.1 through ALPN.
    config.setAllowedNextProtocols({QByteArrayLiteral("http/1.1")});
    return config;
}

} // namespace corvella::server
