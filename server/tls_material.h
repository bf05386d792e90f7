#pragma once

// TLS material for a server on this machine: a private CA and a leaf certificate for localhost
// signed by it. Clients trust the CA file explicitly, so certificate verification stays on
// everywhere (no "ignore SSL errors" anywhere in the project).
//
// Built with the `openssl` program rather than linking libcrypto: Qt offers no API to create
// certificates, and the program is on every machine that builds this project. Each call passes
// its arguments as a list (never through a shell) and reads only files we wrote ourselves.
// EC P-256 keys keep generation to a few tens of milliseconds, so tests can make fresh
// material each run; the development server keeps its material in its data folder and only
// generates it once.

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QString>

#include <optional>

namespace corvella::server {

struct TlsMaterial {
    QString folder;
    QString caFile;   // PEM of the CA: what a client trusts
    QString certFile; // PEM of the localhost leaf
    QString keyFile;  // PEM (PKCS#8) of the leaf's private key, readable by the owner only
    QSslCertificate ca;
    QSslCertificate certificate;
    QSslKey key;

    // Loads the material from `folder`, generating it there first when any piece is missing.
    // Returns nothing and sets `error` when generation or loading fails.
    static std::optional<TlsMaterial> ensure(const QString &folder, QString *error);
    // Loads existing material only.
    static std::optional<TlsMaterial> load(const QString &folder, QString *error);
    // Writes a fresh CA and leaf into `folder` (created if needed), replacing what is there.
    static bool generate(const QString &folder, QString *error);

    // A server-side TLS configuration presenting the leaf (with the CA as its chain), TLS 1.2+,
    // HTTP/1.1 only: no other protocol is offered through ALPN.
    QSslConfiguration serverConfiguration() const;
};

} // namespace corvella::server
