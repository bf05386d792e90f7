#pragma once

// The test double of the chat server: real TLS on loopback with a CA made for the run, so client
// code is tested exactly as it runs against a real server, certificate checks included.
// Built from the pieces the development server reuses (tls_material.h, https_server.h,
// websocket_hub.h); what it adds is scripting: canned and queued answers, timed faults written
// byte by byte, and a record of everything clients sent.

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>

namespace corvella::server {

// One HTTP request as it arrived on the wire.
struct RecordedRequest {
    QByteArray method; // "GET", "POST", ...
    QString target;    // path with query exactly as sent, e.g. "/api/v1/users/search?q=a%20b%26c"
    QList<QPair<QByteArray, QByteArray>> headers; // names lower-cased, in arrival order
    QByteArray body;

    QString path() const;  // target without the query, still percent-encoded
    QString query() const; // the part after '?', still percent-encoded ("" when none)
    bool hasHeader(const QByteArray &lowerName) const;
    QByteArray header(const QByteArray &lowerName) const; // empty when missing
    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
};

// What a scripted route answers.
struct ScriptedResponse {
    int status = 200;
    QByteArray body = "{}";
    QByteArray contentType = "application/json";
    // Wait this long after the request arrived before writing anything (status line included).
    std::chrono::milliseconds delayBeforeHeaders{0};
    // When >= 0: write the headers (with the full Content-Length) and this many body bytes,
    // then stop writing for `stallFor` (the rest is sent afterwards, unless the client gave up).
    int stallAfterBodyBytes = -1;
    std::chrono::milliseconds stallFor{0};
    // Close the connection without answering at all. Qt's network manager re-sends a request
    // once by itself when that happens, so a drop scripted with `enqueue` meets the retry with
    // the next answer; script it with `on` to make every attempt fail.
    bool dropConnection = false;

    static ScriptedResponse json(int status, const QJsonObject &body);
    static ScriptedResponse json(int status, const QByteArray &rawBody);
};

// A scriptable HTTPS + WSS server on 127.0.0.1 for tests, with its own CA generated at start
// (openssl, EC P-256, in a temporary folder removed on destruction).
//
// HTTP: routes are matched on method + exact path (query ignored, path compared still
// percent-encoded); an `enqueue`d answer is used once, in FIFO order, before a route installed
// with `on` (which answers every time). Anything unmatched gets 404 {"msg":"not found"}.
// Every request is recorded, in arrival order, before it is answered (WebSocket upgrade requests
// are counted by the WebSocket members below instead). A request head over 16 KiB gets 431, a
// body over the limit (16 MiB unless set) gets 413; the connection then closes.
//
// WebSocket at /api/ws on the same port: the "token" query value is checked with the token
// check (default: any non-empty token) BEFORE the upgrade completes; a refused handshake gets
// HTTP 401. Tests push frames, close connections and read what clients sent.
//
// Everything happens on the thread that created the server (tests run it in-process).
class TestServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<ScriptedResponse(const RecordedRequest &)>;

    explicit TestServer(QObject *parent = nullptr);
    ~TestServer() override;

    quint16 port() const;
    QString host() const;   // "localhost:<port>", for the client's server-host setting
    QString caFile() const; // PEM of the CA to trust (client: trustExtraCaFile)

    // A second listener on which TCP connects but TLS never completes (connect time-outs).
    QString blackHoleHost() const;
    // TCP connections the black hole accepted so far.
    int blackHoleConnections() const;
    // A "localhost:<port>" where nothing listens (refused connections).
    static QString refusingHost();

    // Bounds for connections opened afterwards.
    void setLimits(qint64 maxBodyBytes, qsizetype maxHeadBytes = 16 * 1024);

    void on(const QByteArray &method, const QString &path, Handler handler);
    void on(const QByteArray &method, const QString &path, ScriptedResponse response);
    void enqueue(const QByteArray &method, const QString &path, ScriptedResponse response);
    void clearRoutes();

    QList<RecordedRequest> requests() const;
    void clearRequests();

    // WebSocket
    void setTokenCheck(std::function<bool(const QString &token)> check);
    void setRefuseHandshakes(bool refuse); // every upgrade answered with 401
    int wsHandshakeAttempts() const;       // upgrade requests seen, accepted or not
    QStringList wsTokensSeen() const;      // the "token" values of those requests
    int openWsConnections() const;
    void pushText(const QByteArray &text); // to every open connection
    void pushFrame(const QJsonObject &frame);
    void pushBinary(const QByteArray &data);
    void closeWsConnections();
    QStringList wsReceived() const; // every text message received from clients, in order

Q_SIGNALS:
    void requestRecorded();
    void wsConnected();
    void wsTextReceived(const QString &text);
    void wsDisconnected();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace corvella::server
