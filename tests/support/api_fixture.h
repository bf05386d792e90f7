#pragma once

#include "core/network/api_client.h"
#include "core/storage/memory_backend.h"
#include "core/storage/secure_storage.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

namespace testing_support {

// An ApiClient over an in-memory store, pointed at `host` ("localhost:<port>").
struct ApiFixture {
    explicit ApiFixture(const QString &host, corvella::Timings timings)
        : backend(new corvella::MemoryBackend),
          storage(std::unique_ptr<corvella::SecureStoreBackend>(backend)),
          api(storage, QStringLiteral("https://") + host + QStringLiteral("/api/v1"), timings)
    {
    }

    corvella::MemoryBackend *backend; // owned by storage
    corvella::SecureStorage storage;
    corvella::ApiClient api;
};

// Short but comfortable durations: a loopback TLS handshake takes milliseconds.
inline corvella::Timings quickTimings(std::chrono::milliseconds connect = std::chrono::seconds(2),
                                      std::chrono::milliseconds receive = std::chrono::seconds(2))
{
    corvella::Timings t;
    t.httpConnectTimeout = connect;
    t.httpReceiveTimeout = receive;
    return t;
}

// A TCP relay on 127.0.0.1 that swallows its first connection (accepted, never answered, so
// TLS never completes) and pipes every later one to `targetPort`: a server that cannot be
// reached once and can be reached afterwards.
class FirstConnectionBlackHole : public QObject {
public:
    explicit FirstConnectionBlackHole(quint16 targetPort) : m_target(targetPort)
    {
        m_listener.listen(QHostAddress::LocalHost, 0);
        connect(&m_listener, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *in = m_listener.nextPendingConnection()) {
                in->setParent(this);
                if (m_connections++ == 0) {
                    continue;
                }
                relay(in);
            }
        });
    }

    QString host() const { return QStringLiteral("localhost:%1").arg(m_listener.serverPort()); }
    int connections() const { return m_connections; }

private:
    void relay(QTcpSocket *in)
    {
        auto *out = new QTcpSocket(in);
        connect(in, &QTcpSocket::readyRead, out, [in, out] { out->write(in->readAll()); });
        connect(out, &QTcpSocket::readyRead, in, [in, out] { in->write(out->readAll()); });
        connect(out, &QTcpSocket::disconnected, in, &QTcpSocket::disconnectFromHost);
        connect(in, &QTcpSocket::disconnected, out, &QTcpSocket::disconnectFromHost);
        out->connectToHost(QHostAddress::LocalHost, m_target);
        out->write(in->readAll());
    }

    QTcpServer m_listener;
    quint16 m_target;
    int m_connections = 0;
};

} // namespace testing_support
