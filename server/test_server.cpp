/*
 * Scripts an HTTPS and WebSocket server for tests on top of HttpsServer and WebSocketHub.
 * Impl::onRequest records each request and emits requestRecorded. It then takes a queued answer, a
 * route handler or a 404, keyed by method and encoded path, and answer() writes it with any delay,
 * drop or stall. Upgrades to /api/ws count the attempt and note the token, then either get 401 or
 * pass their socket to the hub, while upgrades to other paths go through onRequest. A second
 * listener accepts TCP and never speaks, and the constructor throws when the TLS material or a
 * listener cannot be set up.
 */
#include "test_server.h"

#include "https_server.h"
#include "tls_material.h"
#include "websocket_hub.h"

#include <QHash>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrlQuery>
#include <QWebSocket>

#include <deque>
#include <stdexcept>

namespace corvella::server {

namespace {

// Compared with the still-encoded path, so "/api/%77s" does not reach the WebSocket branch.
const QByteArray kWsPath = QByteArrayLiteral("/api/ws");

QString pathOf(const QString &target)
{
    const auto mark = target.indexOf(QLatin1Char('?'));
    return mark < 0 ? target : target.left(mark);
}

// The target bytes are only converted from UTF-8; percent escapes stay as the client sent them.
RecordedRequest record(const HttpRequest &request)
{
    RecordedRequest r;
    r.method = request.method;
    r.target = QString::fromUtf8(request.target);
    r.headers = request.headers;
    r.body = request.body;
    return r;
}

// Writes one scripted answer, honouring its delay, stall and hang-up.
void answer(QPointer<HttpExchange> exchange, ScriptedResponse response)
{
    // A timer may fire after the exchange was destroyed or already completed, so every entry
    // checks first.
    if (!exchange || !exchange->isOpen()) {
        return;
    }
    // The delay is cleared in the copy before rescheduling, so the second call goes straight on to
    // drop, stall or respond. A 250 ms delay followed by a drop thus closes the connection 250 ms
    // after the request.
    if (response.delayBeforeHeaders > std::chrono::milliseconds::zero()) {
        const auto delay = response.delayBeforeHeaders;
        response.delayBeforeHeaders = std::chrono::milliseconds::zero();
        // With the exchange as the timer's context, the call is cancelled if the exchange is
        // destroyed first.
        QTimer::singleShot(delay, exchange, [exchange, response] { answer(exchange, response); });
        return;
    }
    if (response.dropConnection) {
        exchange->drop();
        return;
    }
    // Example: a 10-byte body with stallAfterBodyBytes 4 sends a head announcing 10 bytes plus 4
    // bytes, then the other 6 after stallFor. A value beyond the body size is clamped, so the
    // whole body goes out first and rest is empty.
    if (response.stallAfterBodyBytes >= 0) {
        const qsizetype first = qMin<qsizetype>(response.stallAfterBodyBytes, response.body.size());
        exchange->writeHead(response.status, response.body.size(), response.contentType);
        exchange->writeBody(response.body.left(first));
        const QByteArray rest = response.body.mid(first);
        QTimer::singleShot(response.stallFor, exchange, [exchange, rest] {
            if (exchange) {
                exchange->writeBody(rest);
            }
        });
        return;
    }
    exchange->respond(response.status, response.body, response.contentType);
}

} // namespace

QString RecordedRequest::path() const
{
    return pathOf(target);
}

QString RecordedRequest::query() const
{
    const auto mark = target.indexOf(QLatin1Char('?'));
    return mark < 0 ? QString() : target.mid(mark + 1);
}

bool RecordedRequest::hasHeader(const QByteArray &lowerName) const
{
    for (const auto &h : headers) {
        if (h.first == lowerName) {
            return true;
        }
    }
    return false;
}

QByteArray RecordedRequest::header(const QByteArray &lowerName) const
{
    for (const auto &h : headers) {
        if (h.first == lowerName) {
            return h.second;
        }
    }
    return {};
}

// Compact output keeps the body free of newlines and indentation; the content type stays the
// default application/json.
ScriptedResponse ScriptedResponse::json(int status, const QJsonObject &body)
{
    return json(status, QJsonDocument(body).toJson(QJsonDocument::Compact));
}

ScriptedResponse ScriptedResponse::json(int status, const QByteArray &rawBody)
{
    ScriptedResponse r;
    r.status = status;
    r.body = rawBody;
    return r;
}

// Holds all of the server's state; q points back to the public object so signals can be emitted
// from here. Routes and queues share one key of method and encoded path, so the query never
// selects an answer.
struct TestServer::Impl {
    TestServer *q;
    QTemporaryDir folder;
    TlsMaterial tls;
    HttpsServer *https = nullptr;
    WebSocketHub *hub = nullptr;
    QTcpServer *blackHole = nullptr;
    // Counts every socket the black hole accepted; it is never decreased.
    int blackHoleConnections = 0;

    using Key = QPair<QByteArray, QString>;
    QHash<Key, Handler> routes;
    QHash<Key, std::deque<ScriptedResponse>> queued;
    QList<RecordedRequest> requests;

    // Default check: any non-empty token passes.
    std::function<bool(const QString &)> tokenCheck = [](const QString &t) { return !t.isEmpty(); };
    bool refuseHandshakes = false;
    // Counts only upgrade requests to the WebSocket path, accepted or refused.
    int handshakeAttempts = 0;
    QStringList tokensSeen;
    QStringList received;

    // The request is recorded before requestRecorded is emitted. A listener on the same thread
    // runs inside the emit and may end the connection, which destroys the exchange; the guard then
    // stops the answer.
    void onRequest(HttpExchange *exchange)
    {
        const RecordedRequest recorded = record(exchange->request());
        requests.append(recorded);
        QPointer<HttpExchange> guard(exchange);
        Q_EMIT q->requestRecorded();
        if (!guard) {
            return;
        }
        const Key key{recorded.method, recorded.path()};
        ScriptedResponse response;
        // A non-empty queue wins over a route. A queue that has been emptied stays in the map and
        // falls through to the route on later requests.
        if (auto it = queued.find(key); it != queued.end() && !it->empty()) {
            response = std::move(it->front());
            it->pop_front();
        } else if (auto route = routes.constFind(key); route != routes.constEnd()) {
            const Handler handler = route.value(); // the handler may replace its own route
            response = handler(recorded);
        } else {
            response = ScriptedResponse::json(404, QByteArrayLiteral(R"({"msg":"not found"})"));
        }
        answer(guard, std::move(response));
    }

    // Reached for upgrade requests only. Paths other than the WebSocket path are recorded and
    // answered as ordinary requests.
    void onUpgrade(HttpExchange *exchange)
    {
        const HttpRequest &request = exchange->request();
        if (request.path() != kWsPath) {
            onRequest(exchange);
            return;
        }
        ++handshakeAttempts;
        // The request query is still percent-encoded, so FullyDecoded turns token=a%20b into "a b"
        // before it is recorded and checked.
        const QUrlQuery query(QString::fromUtf8(request.query()));
        const QString token = query.queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded);
        tokensSeen.append(token);
        // A null check refuses every token, just as refuseHandshakes does; the refusal is a plain
        // HTTP 401 written before any handshake reply.
        if (refuseHandshakes || !tokenCheck || !tokenCheck(token)) {
            exchange->respond(401, QByteArrayLiteral(R"({"msg":"unauthorized"})"));
            return;
        }
        // On success the hub receives the socket with the upgrade request still unread, so it can
        // complete the handshake.
        if (QTcpSocket *socket = exchange->takeSocket()) {
            hub->adopt(socket);
        }
    }
};

// Throws std::runtime_error when the temporary folder, the TLS material or either listener cannot
// be set up, with the reason from TlsMaterial or the listener in the message.
TestServer::TestServer(QObject *parent) : QObject(parent), d(std::make_unique<Impl>())
{
    d->q = this;
    QString error;
    if (!d->folder.isValid()) {
        throw std::runtime_error("TestServer: no temporary folder");
    }
    // The temporary folder starts empty, so ensure generates a fresh CA and leaf certificate for
    // each server.
    auto material = TlsMaterial::ensure(d->folder.path(), &error);
    if (!material) {
        throw std::runtime_error("TestServer: " + error.toStdString());
    }
    d->tls = *material;

    d->https = new HttpsServer(d->tls.serverConfiguration(), this);
    d->https->setRequestHandler([this](HttpExchange *e) { d->onRequest(e); });
    d->https->setUpgradeHandler([this](HttpExchange *e) { d->onUpgrade(e); });
    // Port 0 lets the system choose a free port; port() and host() report the one chosen.
    if (!d->https->listen(QHostAddress::LocalHost, 0)) {
        throw std::runtime_error("TestServer: cannot listen: " +
                                 d->https->errorString().toStdString());
    }

    d->hub = new WebSocketHub(this);
    connect(d->hub, &WebSocketHub::connected, this, &TestServer::wsConnected);
    connect(d->hub, &WebSocketHub::disconnected, this, &TestServer::wsDisconnected);
    connect(d->hub, &WebSocketHub::textReceived, this, [this](QWebSocket *, const QString &text) {
        d->received.append(text);
        Q_EMIT wsTextReceived(text);
    });

    // Accepts TCP and then says nothing, so a client's TLS handshake never completes.
    d->blackHole = new QTcpServer(this);
    connect(d->blackHole, &QTcpServer::newConnection, this, [this] {
        // Drains every pending socket on each signal. The sockets stay open and unread until the
        // black hole is destroyed.
        while (QTcpSocket *socket = d->blackHole->nextPendingConnection()) {
            ++d->blackHoleConnections;
            socket->setParent(d->blackHole);
        }
    });
    if (!d->blackHole->listen(QHostAddress::LocalHost, 0)) {
        throw std::runtime_error("TestServer: cannot listen for the black hole");
    }
}

TestServer::~TestServer() = default;

quint16 TestServer::port() const
{
    return d->https->port();
}

QString TestServer::host() const
{
    // Uses the name localhost, which the leaf certificate lists as its DNS name.
    return QStringLiteral("localhost:%1").arg(port());
}

QString TestServer::caFile() const
{
    return d->tls.caFile;
}

QString TestServer::blackHoleHost() const
{
    return QStringLiteral("localhost:%1").arg(d->blackHole->serverPort());
}

int TestServer::blackHoleConnections() const
{
    return d->blackHoleConnections;
}

QString TestServer::refusingHost()
{
    // A port the system just handed out and took back: nothing listens there, and the system
    // does not hand it out again soon.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("localhost:%1").arg(port);
}

void TestServer::setLimits(qint64 maxBodyBytes, qsizetype maxHeadBytes)
{
    // Starts from the current limits so the idle timeout and header line count keep their values.
    HttpLimits limits = d->https->limits();
    limits.maxBodyBytes = maxBodyBytes;
    limits.maxHeadBytes = maxHeadBytes;
    d->https->setLimits(limits);
}

void TestServer::on(const QByteArray &method, const QString &path, Handler handler)
{
    // insert replaces any existing route for the same method and path.
    d->routes.insert({method, path}, std::move(handler));
}

void TestServer::on(const QByteArray &method, const QString &path, ScriptedResponse response)
{
    // The response is copied into the handler and returned unchanged on every matching request.
    on(method, path, [response](const RecordedRequest &) { return response; });
}

void TestServer::enqueue(const QByteArray &method, const QString &path, ScriptedResponse response)
{
    // operator[] creates the queue on first use; answers leave it in the order they were pushed.
    d->queued[{method, path}].push_back(std::move(response));
}

void TestServer::clearRoutes()
{
    d->routes.clear();
    // Recorded requests and WebSocket counters are left as they are.
    d->queued.clear();
}

QList<RecordedRequest> TestServer::requests() const
{
    return d->requests;
}

void TestServer::clearRequests()
{
    d->requests.clear();
}

void TestServer::setTokenCheck(std::function<bool(const QString &)> check)
{
    d->tokenCheck = std::move(check);
}

void TestServer::setRefuseHandshakes(bool refuse)
{
    d->refuseHandshakes = refuse;
}

int TestServer::wsHandshakeAttempts() const
{
    return d->handshakeAttempts;
}

QStringList TestServer::wsTokensSeen() const
{
    return d->tokensSeen;
}

int TestServer::openWsConnections() const
{
    int open = 0;
    // Only sockets in ConnectedState are counted; sockets the hub lists in any other state are
    // left out.
    for (QWebSocket *socket : d->hub->connections()) {
        open += socket->state() == QAbstractSocket::ConnectedState ? 1 : 0;
    }
    return open;
}

void TestServer::pushText(const QByteArray &text)
{
    // The bytes are read as UTF-8 and sent as a text frame.
    d->hub->sendTextToAll(QString::fromUtf8(text));
}

void TestServer::pushFrame(const QJsonObject &frame)
{
    pushText(QJsonDocument(frame).toJson(QJsonDocument::Compact));
}

void TestServer::pushBinary(const QByteArray &data)
{
    d->hub->sendBinaryToAll(data);
}

void TestServer::closeWsConnections()
{
    d->hub->closeAll();
}

QStringList TestServer::wsReceived() const
{
    return d->received;
}

} // namespace corvella::server
