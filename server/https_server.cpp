#include "https_server.h"

#include "http_connection.h"

#include <QSslSocket>
#include <QTcpServer>

namespace corvella::server {

// Takes the raw descriptor so the socket is a QSslSocket from its first byte.
class HttpsServer::Listener : public QTcpServer {
public:
    explicit Listener(HttpsServer *owner) : QTcpServer(owner), m_owner(owner) {}

protected:
    void incomingConnection(qintptr descriptor) override { m_owner->accept(descriptor); }

private:
    HttpsServer *m_owner;
};

HttpsServer::HttpsServer(const QSslConfiguration &tls, QObject *parent)
    : QObject(parent), m_tls(tls), m_listener(new Listener(this))
{
}

HttpsServer::~HttpsServer() = default;

void HttpsServer::setLimits(const HttpLimits &limits)
{
    m_limits = limits;
}

const HttpLimits &HttpsServer::limits() const
{
    return m_limits;
}

void HttpsServer::setRequestHandler(Handler handler)
{
    m_onRequest = std::move(handler);
}

void HttpsServer::setUpgradeHandler(Handler handler)
{
    m_onUpgrade = std::move(handler);
}

bool HttpsServer::listen(const QHostAddress &address, quint16 port)
{
    return m_listener->listen(address, port);
}

void HttpsServer::close()
{
    m_listener->close();
}

bool HttpsServer::isListening() const
{
    return m_listener->isListening();
}

quint16 HttpsServer::port() const
{
    return m_listener->serverPort();
}

QString HttpsServer::errorString() const
{
    return m_listener->errorString();
}

void HttpsServer::accept(qintptr descriptor)
{
    auto *socket = new QSslSocket;
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    socket->setSslConfiguration(m_tls);
    // While an answer is pending the connection reads nothing; this caps what a client can
    // pile up meanwhile. Room for one whole head is needed to find its end.
    socket->setReadBufferSize(qMax<qint64>(64 * 1024, m_limits.maxHeadBytes + 1024));
    // The handlers are looked up per request, so replacing one later still takes effect.
    auto onRequest = [this](HttpExchange *exchange) {
        if (m_onRequest) {
            m_onRequest(exchange);
        } else {
            exchange->respond(404, R"({"msg":"not found"})");
        }
    };
    auto onUpgrade = [this](HttpExchange *exchange) {
        if (m_onUpgrade) {
            m_onUpgrade(exchange);
        } else {
            exchange->respond(404, R"({"msg":"not found"})");
        }
    };
    new HttpConnection(socket, m_limits, onRequest,
                       m_onUpgrade ? onUpgrade : HttpConnection::Dispatch{}, this);
    socket->startServerEncryption();
}

} // namespace corvella::server
