// The test server seen from Qt's own client classes: what the client code under test will meet.

#include "core/settings.h"
#include "test_server.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QSslSocket>
#include <QTest>
#include <QWebSocket>

#include <memory>

using namespace std::chrono_literals;
using corvella::server::RecordedRequest;
using corvella::server::ScriptedResponse;
using corvella::server::TestServer;

namespace {

// Timers may fire a little early (coarse timers) and loopback adds almost nothing.
constexpr qint64 kSlackMs = 40;

// What a raw socket exchange produced: every byte received, and whether the server closed the
// connection before the time limit.
struct Raw {
    QByteArray received;
    bool closedByServer = false;
};

} // namespace

class TestServerTest : public QObject {
    Q_OBJECT

private:
    // Created in init and destroyed in cleanup for each test function, so routes, queues, limits
    // and recorded requests never carry over from one test to the next.
    std::unique_ptr<TestServer> m_server;
    std::unique_ptr<QNetworkAccessManager> m_nam;

    // Uses the server's own host unless another host is given. fromEncoded keeps percent-escapes
    // such as %2F and %20 exactly as written, so targets reach the server byte for byte. Strict
    // mode makes a malformed target an invalid URL instead of one that has been silently repaired.
    QUrl url(const QString &target, const QString &host = {}) const
    {
        return QUrl::fromEncoded(
            ("https://" + (host.isEmpty() ? m_server->host() : host) + target).toUtf8(),
            QUrl::StrictMode);
    }

    // Takes the request by value so callers can preset headers. The JSON content type is added
    // only when there is a body, and sendCustomRequest lets any method be sent, including DELETE
    // and PUT.
    QNetworkReply *send(const QByteArray &method, const QString &target,
                        const QByteArray &body = {}, QNetworkRequest request = {})
    {
        request.setUrl(url(target));
        if (!body.isEmpty()) {
            request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        }
        return m_nam->sendCustomRequest(request, method, body);
    }

    // The spy is made only while the reply is unfinished, because an earlier finished signal would
    // never reach it. The function returns whether the reply finished within the limit instead of
    // failing on its own, so callers wrap it in QVERIFY.
    static bool finish(QNetworkReply *reply, int limitMs = 5000)
    {
        if (!reply->isFinished()) {
            QSignalSpy done(reply, &QNetworkReply::finished);
            done.wait(limitMs);
        }
        return reply->isFinished();
    }

    static int status(QNetworkReply *reply)
    {
        // Gives 0 when the reply has no status line, because an invalid variant converts to 0.
        return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    }

    // Opens a WebSocket and waits until it is open or has failed.
    std::unique_ptr<QWebSocket> openWs(const QString &query, bool *opened)
    {
        // The wait ends on whichever comes first, connected or disconnected. opened is true only
        // if the socket connected exactly once and is still connected, so a refused handshake
        // reports false.
        auto ws = std::make_unique<QWebSocket>();
        QSignalSpy connected(ws.get(), &QWebSocket::connected);
        QSignalSpy disconnected(ws.get(), &QWebSocket::disconnected);
        ws->open(QUrl::fromEncoded(("wss://" + m_server->host() + "/api/ws" + query).toUtf8()));
        (void)QTest::qWaitFor([&] { return connected.size() + disconnected.size() > 0; }, 5000);
        *opened = connected.size() == 1 && ws->state() == QAbstractSocket::ConnectedState;
        return ws;
    }

    // Writes bytes on a fresh TLS connection and collects everything until the server closes
    // it or `limitMs` passed.
    Raw raw(const QByteArray &bytes, int limitMs = 3000)
    {
        Raw result;
        QSslSocket socket;
        // The bytes are written only after the TLS handshake completes, so they travel as
        // application data on the encrypted channel.
        connect(&socket, &QSslSocket::encrypted, &socket, [&] { socket.write(bytes); });
        connect(&socket, &QSslSocket::readyRead, &socket,
                [&] { result.received += socket.readAll(); });
        socket.connectToHostEncrypted(QStringLiteral("localhost"), m_server->port());
        QSignalSpy closed(&socket, &QSslSocket::disconnected);
        closed.wait(limitMs);
        // Picks up bytes that arrived while no readyRead was handled, for example when the time
        // limit ran out.
        result.received += socket.readAll();
        // False means the limit passed with the connection still open, which the pipelined case
        // expects.
        result.closedByServer = closed.size() > 0;
        return result;
    }

private Q_SLOTS:
    void init()
    {
        m_server = std::make_unique<TestServer>();
        // Adds this run's CA to the trusted roots; verification itself stays on.
        QCOMPARE(corvella::trustExtraCaFile(m_server->caFile()), QString());
        m_nam = std::make_unique<QNetworkAccessManager>();
    }

    void cleanup()
    {
        // The manager goes first, so its open connections close while the server still exists.
        m_nam.reset();
        m_server.reset();
    }

    void tlsIsVerifiedAgainstTheGeneratedCa()
    {
        // on() installs a route that answers every matching request, unlike enqueue, whose answers
        // are used once each.
        m_server->on("GET", "/ping", ScriptedResponse::json(200, QJsonObject{{"ok", true}}));

        QNetworkReply *trusted = send("GET", "/ping");
        QVERIFY(finish(trusted));
        QCOMPARE(trusted->error(), QNetworkReply::NoError);
        QCOMPARE(trusted->readAll(), QByteArray(R"({"ok":true})"));

        // The same request with only the system's roots: the server's certificate must fail.
        // A manager of its own, so no connection of the first request is reused.
        QNetworkRequest request(url("/ping"));
        auto config = QSslConfiguration::defaultConfiguration();
        config.setCaCertificates(QSslConfiguration::systemCaCertificates());
        request.setSslConfiguration(config);
        QNetworkAccessManager separate;
        QNetworkReply *untrusted = separate.get(request);
        QVERIFY(finish(untrusted));
        QCOMPARE(untrusted->error(), QNetworkReply::SslHandshakeFailedError);
        // Only one request was recorded, because the failed handshake stops the second request
        // before any HTTP reaches the server.
        QCOMPARE(m_server->requests().size(), 1);
    }

    void recordsRequestsAsSent_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("query");

        // The query stays percent-encoded in both the target and query(), and path() excludes it.
        QTest::newRow("query kept encoded")
            << QByteArray("GET") << "/api/v1/users/search?q=a%20b%26c" << QByteArray()
            << "/api/v1/users/search"
            << "q=a%20b%26c";
        // The encoded slash is not decoded into a separator, so the path keeps it as part of one
        // segment.
        QTest::newRow("encoded slash in a segment")
            << QByteArray("DELETE") << "/api/v1/friends/a%2Fb" << QByteArray()
            << "/api/v1/friends/a%2Fb"
            << "";
        QTest::newRow("json body")
            << QByteArray("POST") << "/api/v1/auth/login"
            << QByteArray(R"({"phone":"13800000000"})") << "/api/v1/auth/login"
            << "";
        // The body is UTF-8 bytes and is compared byte for byte with what the server recorded.
        QTest::newRow("non-ascii body")
            << QByteArray("PUT") << "/api/v1/users/me" << QString(R"({"nickname":"小明"})").toUtf8()
            << "/api/v1/users/me"
            << "";
    }

    void recordsRequestsAsSent()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, target);
        QFETCH(QByteArray, body);
        QFETCH(QString, path);
        QFETCH(QString, query);

        QSignalSpy recorded(m_server.get(), &TestServer::requestRecorded);
        QNetworkRequest request;
        request.setRawHeader("X-Device-ID", "device-1");
        request.setRawHeader("Authorization", "Bearer t0k");
        QNetworkReply *reply = send(method, target, body, request);
        QVERIFY(finish(reply));
        // With nothing scripted, the server answers 404 with a msg body.
        QCOMPARE(status(reply), 404); // nothing scripted
        QCOMPARE(reply->readAll(), QByteArray(R"({"msg":"not found"})"));

        QCOMPARE(recorded.size(), 1);
        const QList<RecordedRequest> requests = m_server->requests();
        QCOMPARE(requests.size(), 1);
        const RecordedRequest &r = requests.first();
        QCOMPARE(r.method, method);
        QCOMPARE(r.target, target);
        QCOMPARE(r.path(), path);
        QCOMPARE(r.query(), query);
        QCOMPARE(r.body, body);
        // Lookups use lower-case names. The mixed-case hasHeader check below fails because the
        // names are stored lower-cased.
        QCOMPARE(r.header("x-device-id"), QByteArray("device-1"));
        QCOMPARE(r.header("authorization"), QByteArray("Bearer t0k"));
        // Host is added by Qt's client, not by this test.
        QVERIFY(r.hasHeader("host"));
        QVERIFY(!r.hasHeader("X-Device-ID")); // names are stored lower-cased only
        for (const auto &h : r.headers) {
            QCOMPARE(h.first, h.first.toLower());
        }
        if (!body.isEmpty()) {
            QCOMPARE(r.json(), QJsonDocument::fromJson(body).object());
        }

        m_server->clearRequests();
        QVERIFY(m_server->requests().isEmpty());
    }

    void queuedAnswersComeFirstThenTheRoute()
    {
        int routeCalls = 0;
        // The route handler receives the recorded request. It counts its calls and echoes the
        // query back.
        m_server->on("GET", "/api/v1/items", [&](const RecordedRequest &r) {
            ++routeCalls;
            return ScriptedResponse::json(200, QJsonObject{{"q", r.query()}});
        });
        m_server->enqueue("GET", "/api/v1/items", ScriptedResponse::json(500, QByteArray("{}")));
        m_server->enqueue("GET", "/api/v1/items", ScriptedResponse::json(401, QByteArray("{}")));
        // This POST answer stays queued through the GET loop because the method is part of the
        // match. It is used later by the POST.
        m_server->enqueue("POST", "/api/v1/items", ScriptedResponse::json(201, QByteArray("{}")));

        // The queued GET answers are used first and in order: page 0 gets 500 and page 1 gets 401.
        // Pages 2 and 3 then fall through to the route and get 200.
        const QList<int> expected = {500, 401, 200, 200};
        for (int i = 0; i < expected.size(); ++i) {
            QNetworkReply *reply = send("GET", QStringLiteral("/api/v1/items?page=%1").arg(i));
            QVERIFY(finish(reply));
            QCOMPARE(status(reply), expected[i]);
            if (expected[i] == 200) {
                // The route echoes the query, so the reply for page 2 carries "page=2". This shows
                // the route saw the actual request.
                QCOMPARE(QJsonDocument::fromJson(reply->readAll()).object().value("q"),
                         QStringLiteral("page=%1").arg(i));
            }
        }
        // Exactly two calls, for pages 2 and 3, so the route was not consulted while queued
        // answers remained.
        QCOMPARE(routeCalls, 2);

        // Method is part of the match; other paths are not found.
        QNetworkReply *post = send("POST", "/api/v1/items", "{}");
        QNetworkReply *other = send("GET", "/api/v1/items/1");
        QVERIFY(finish(post) && finish(other));
        QCOMPARE(status(post), 201);
        // A longer path under the route's path is not matched, so it gets 404.
        QCOMPARE(status(other), 404);

        m_server->clearRoutes();
        QNetworkReply *cleared = send("GET", "/api/v1/items");
        QVERIFY(finish(cleared));
        // With the routes cleared and the queue for GET already used up, nothing answers, so the
        // request gets 404.
        QCOMPARE(status(cleared), 404);
    }

    void bodylessStatusesCarryNoBody()
    {
        // The default body "{}" must not leak after a 204 and corrupt the next answer.
        m_server->on("DELETE", "/x", ScriptedResponse::json(204, QByteArray("{}")));
        m_server->on("GET", "/y", ScriptedResponse::json(200, QByteArray(R"({"y":1})")));
        QNetworkReply *gone = send("DELETE", "/x");
        QVERIFY(finish(gone));
        QCOMPARE(status(gone), 204);
        QCOMPARE(gone->readAll(), QByteArray());
        QNetworkReply *next = send("GET", "/y");
        QVERIFY(finish(next));
        // Had the "{}" been sent after the 204, the client would read those bytes as the start of
        // this answer and this comparison would fail.
        QCOMPARE(next->readAll(), QByteArray(R"({"y":1})"));
    }

    void delayHoldsBackTheStatusLine()
    {
        ScriptedResponse slow = ScriptedResponse::json(200, QByteArray("{}"));
        slow.delayBeforeHeaders = 300ms;
        m_server->on("GET", "/slow", slow);

        QElapsedTimer clock;
        clock.start();
        QNetworkReply *reply = send("GET", "/slow");
        qint64 headersAt = -1;
        // metaDataChanged fires once the headers are parsed. The conditional keeps only the first
        // time it fires.
        connect(reply, &QNetworkReply::metaDataChanged, reply,
                [&] { headersAt = headersAt < 0 ? clock.elapsed() : headersAt; });
        QVERIFY(finish(reply));
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        // Expects at least 300 ms less the slack, so a timer that fires a little early does not
        // fail the test.
        QVERIFY2(headersAt >= 300 - kSlackMs, qPrintable(QString::number(headersAt)));
        // The request itself was recorded on arrival, not after the delay.
        QCOMPARE(m_server->requests().size(), 1);
    }

    void stallHoldsBackTheRestOfTheBody()
    {
        // 200 bytes of 'x', served with a text/plain type in place of the JSON default.
        ScriptedResponse stalled = ScriptedResponse::json(200, QByteArray(200, 'x'));
        stalled.contentType = "text/plain";
        // The server sends the first 10 body bytes, pauses 300 ms, then sends the remaining 190.
        stalled.stallAfterBodyBytes = 10;
        stalled.stallFor = 300ms;
        m_server->on("GET", "/stall", stalled);

        QNetworkReply *reply = send("GET", "/stall");
        QElapsedTimer sinceFirstBytes;
        qint64 firstAvailable = -1;
        connect(reply, &QNetworkReply::readyRead, reply, [&] {
            if (firstAvailable < 0) {
                firstAvailable = reply->bytesAvailable();
                sinceFirstBytes.start();
            }
        });
        QVERIFY(finish(reply));
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        // The first readyRead finds exactly the 10 bytes sent before the stall.
        QCOMPARE(firstAvailable, 10);
        QVERIFY2(sinceFirstBytes.elapsed() >= 300 - kSlackMs,
                 qPrintable(QString::number(sinceFirstBytes.elapsed())));
        // Content-Length announces all 200 bytes, even though they arrive in two parts.
        QCOMPARE(reply->header(QNetworkRequest::ContentLengthHeader).toInt(), 200);
        QCOMPARE(reply->readAll(), QByteArray(200, 'x'));
    }

    void dropClosesWithoutAnswer()
    {
        ScriptedResponse drop;
        // A default response with only dropConnection set: the server closes the connection
        // instead of answering.
        drop.dropConnection = true;
        m_server->on("POST", "/drop", drop);
        QNetworkReply *reply = send("POST", "/drop", "{}");
        QVERIFY(finish(reply));
        QCOMPARE(reply->error(), QNetworkReply::RemoteHostClosedError);
        // There is no status attribute, because no status line ever arrived.
        QVERIFY(!reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid());
        // Qt's network manager sends a request once more by itself when the connection closes
        // before any answer: client tests that script a drop must expect two arrivals.
        QCOMPARE(m_server->requests().size(), 2);

        // The server itself is unharmed.
        m_server->on("GET", "/after", ScriptedResponse::json(200, QByteArray("{}")));
        QNetworkReply *after = send("GET", "/after");
        QVERIFY(finish(after));
        QCOMPARE(status(after), 200);
    }

    void blackHoleNeverCompletesTls()
    {
        // The black-hole host takes connections (counted below) but never lets the request
        // through. Only the 300 ms transfer timeout ends the reply.
        QNetworkRequest request(url("/api/v1/x", m_server->blackHoleHost()));
        request.setTransferTimeout(300);
        QElapsedTimer clock;
        clock.start();
        QNetworkReply *reply = m_nam->get(request);
        QVERIFY(finish(reply));
        QVERIFY2(clock.elapsed() >= 300 - kSlackMs, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(reply->error(), QNetworkReply::OperationCanceledError); // the transfer time-out
        QVERIFY(m_server->blackHoleConnections() >= 1);
        // Nothing is recorded, because no HTTP request got past the connection.
        QVERIFY(m_server->requests().isEmpty());
    }

    void refusingHostRefuses()
    {
        QNetworkReply *reply = m_nam->get(QNetworkRequest(url("/x", TestServer::refusingHost())));
        QVERIFY(finish(reply));
        QCOMPARE(reply->error(), QNetworkReply::ConnectionRefusedError);
    }

    void oversizedInputIsRefusedAndTheServerStaysUp_data()
    {
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("headerValue");
        QTest::addColumn<int>("expected");
        QTest::newRow("body over the limit")
            << qint64(4096) << QByteArray(64 * 1024, 'b') << QByteArray("x") << 413;
        QTest::newRow("big body over the limit")
            << qint64(4096) << QByteArray(8 * 1024 * 1024, 'b') << QByteArray("x") << 413;
        QTest::newRow("head over the limit")
            << qint64(4096) << QByteArray() << QByteArray(20 * 1024, 'h') << 431;
        QTest::newRow("body at the limit")
            << qint64(4096) << QByteArray(4096, 'b') << QByteArray("x") << 200;
        QTest::newRow("large body within the limit")
            << qint64(4 << 20) << QByteArray(3 << 20, 'b') << QByteArray("x") << 200;
    }

    void oversizedInputIsRefusedAndTheServerStaysUp()
    {
        QFETCH(qint64, limit);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, headerValue);
        QFETCH(int, expected);
        m_server->setLimits(limit);
        m_server->on("POST", "/upload", [](const RecordedRequest &r) {
            return ScriptedResponse::json(200, QJsonObject{{"size", r.body.size()}});
        });

        QNetworkRequest request;
        request.setRawHeader("X-Filler", headerValue);
        QNetworkReply *reply = send("POST", "/upload", body, request);
        QVERIFY(finish(reply));
        QCOMPARE(status(reply), expected);
        // Refused requests are not recorded; only an accepted one is.
        QCOMPARE(m_server->requests().size(), expected == 200 ? 1 : 0);
        if (expected == 200) {
            QCOMPARE(QJsonDocument::fromJson(reply->readAll()).object().value("size").toInt(),
                     body.size());
        }

        // A follow-up request after every case shows the server is still up and answering after a
        // refusal.
        QNetworkReply *next = send("POST", "/upload", "{}");
        QVERIFY(finish(next));
        QCOMPARE(status(next), 200);
    }

    void malformedAndPipelinedRequestsOnTheWire_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QList<QByteArray>>("statusLines");
        QTest::addColumn<bool>("closes");

        QTest::newRow("two requests in one write, answered in order")
            << QByteArray("GET /a HTTP/1.1\r\nHost: x\r\n\r\nGET /b HTTP/1.1\r\nHost: x\r\n\r\n")
            << QList<QByteArray>{"HTTP/1.1 200 OK", "HTTP/1.1 404 Not Found"} << false;
        QTest::newRow("connection close honoured")
            << QByteArray("GET /a HTTP/1.1\r\nConnection: close\r\n\r\n")
            << QList<QByteArray>{"HTTP/1.1 200 OK"} << true;
        QTest::newRow("garbage request line")
            << QByteArray("HELLO\r\n\r\n") << QList<QByteArray>{"HTTP/1.1 400 Bad Request"} << true;
        QTest::newRow("folded header") << QByteArray("GET /a HTTP/1.1\r\nX: a\r\n b\r\n\r\n")
                                       << QList<QByteArray>{"HTTP/1.1 400 Bad Request"} << true;
        QTest::newRow("bad content-length")
            << QByteArray("POST /a HTTP/1.1\r\nContent-Length: -5\r\n\r\n")
            << QList<QByteArray>{"HTTP/1.1 400 Bad Request"} << true;
        QTest::newRow("chunked body")
            << QByteArray("POST /a HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n")
            << QList<QByteArray>{"HTTP/1.1 501 Not Implemented"} << true;
        QTest::newRow("other HTTP version")
            << QByteArray("GET /a HTTP/2.0\r\n\r\n")
            << QList<QByteArray>{"HTTP/1.1 505 HTTP Version Not Supported"} << true;
    }

    void malformedAndPipelinedRequestsOnTheWire()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QList<QByteArray>, statusLines);
        QFETCH(bool, closes);
        m_server->on("GET", "/a", ScriptedResponse::json(200, QByteArray("{}")));

        // Where the server keeps the connection open, raw returns only when the limit runs out, so
        // a short limit keeps those cases quick.
        const Raw answer = raw(bytes, closes ? 3000 : 500);
        QList<QByteArray> seen;
        // Bodies here never contain "HTTP/1.1 ", so each occurrence starts a status line.
        for (auto at = answer.received.indexOf("HTTP/1.1 "); at >= 0;
             at = answer.received.indexOf("HTTP/1.1 ", at + 1)) {
            // Takes the text from "HTTP/1.1 " up to the next CRLF, which is one status line.
            seen.append(answer.received.mid(at, answer.received.indexOf("\r\n", at) - at));
        }
        // On failure, the message shows all the bytes received.
        QVERIFY2(seen == statusLines, answer.received.constData());
        QCOMPARE(answer.closedByServer, closes);
    }

    void webSocketAcceptsATokenAndCarriesFramesBothWays()
    {
        QSignalSpy serverConnected(m_server.get(), &TestServer::wsConnected);
        bool opened = false;
        auto ws = openWs("?token=abc-123", &opened);
        QVERIFY(opened);
        QTRY_COMPARE(serverConnected.size(), 1);
        QCOMPARE(m_server->openWsConnections(), 1);
        QCOMPARE(m_server->wsHandshakeAttempts(), 1);
        QCOMPARE(m_server->wsTokensSeen(), QStringList{"abc-123"});
        // The upgrade request is not recorded as an HTTP request.
        QVERIFY(m_server->requests().isEmpty());

        QStringList texts;
        QList<QByteArray> binaries;
        connect(ws.get(), &QWebSocket::textMessageReceived, this,
                [&](const QString &t) { texts.append(t); });
        connect(ws.get(), &QWebSocket::binaryMessageReceived, this,
                [&](const QByteArray &b) { binaries.append(b); });
        m_server->pushText("[1,2]");
        // pushFrame serialises the object and sends it as a text message, so it arrives as the
        // second text.
        m_server->pushFrame(QJsonObject{{"type", "new_message"}, {"payload", QJsonObject{}}});
        // The length is given explicitly because the literal starts with a NUL byte. Without it,
        // the byte array would stop there and be empty.
        m_server->pushBinary(QByteArray("\x00\x01", 2));
        QTRY_COMPARE(texts.size(), 2);
        QCOMPARE(texts[0], "[1,2]");
        QCOMPARE(QJsonDocument::fromJson(texts[1].toUtf8()).object().value("type"), "new_message");
        QTRY_COMPARE(binaries, QList<QByteArray>{QByteArray("\x00\x01", 2)});

        QSignalSpy serverGot(m_server.get(), &TestServer::wsTextReceived);
        ws->sendTextMessage(R"({"type":"ping"})");
        ws->sendTextMessage(QStringLiteral("第二"));
        QTRY_COMPARE(serverGot.size(), 2);
        // The server keeps the received texts in order, non-ASCII text included.
        QCOMPARE(m_server->wsReceived(), (QStringList{R"({"type":"ping"})", "第二"}));

        QSignalSpy clientClosed(ws.get(), &QWebSocket::disconnected);
        QSignalSpy serverClosed(m_server.get(), &TestServer::wsDisconnected);
        // Closing from the server side delivers disconnected at both ends and brings the count of
        // open connections back to 0.
        m_server->closeWsConnections();
        QTRY_COMPARE(clientClosed.size(), 1);
        QTRY_COMPARE(serverClosed.size(), 1);
        QCOMPARE(m_server->openWsConnections(), 0);
    }

    void webSocketRefusals_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("onlyGoodToken");
        QTest::addColumn<bool>("refuseAll");
        QTest::addColumn<QString>("tokenSeen");
        QTest::newRow("no token") << "" << false << false << "";
        // A missing token and an empty token are refused even without a token check. The empty
        // case is recorded as one empty token.
        QTest::newRow("empty token") << "?token=" << false << false << "";
        QTest::newRow("rejected token") << "?token=bad" << true << false << "bad";
        // Refusing all handshakes overrides a token that the default setup would accept.
        QTest::newRow("all refused") << "?token=good" << false << true << "good";
    }

    void webSocketRefusals()
    {
        QFETCH(QString, query);
        QFETCH(bool, onlyGoodToken);
        QFETCH(bool, refuseAll);
        QFETCH(QString, tokenSeen);
        if (onlyGoodToken) {
            m_server->setTokenCheck([](const QString &t) { return t == "good"; });
        }
        m_server->setRefuseHandshakes(refuseAll);

        // opened starts true, so the check below proves that openWs actually set it to false.
        bool opened = true;
        auto ws = openWs(query, &opened);
        QVERIFY(!opened);
        QCOMPARE(m_server->wsHandshakeAttempts(), 1);
        QCOMPARE(m_server->wsTokensSeen(), QStringList{tokenSeen});
        QCOMPARE(m_server->openWsConnections(), 0);

        // On the wire: a plain 401 answer, no switch of protocols.
        const Raw answer = raw("GET /api/ws" + query.toUtf8() +
                               " HTTP/1.1\r\nHost: localhost\r\nUpgrade: websocket\r\n"
                               "Connection: Upgrade\r\nSec-WebSocket-Version: 13\r\n"
                               "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n");
        QVERIFY2(answer.received.startsWith("HTTP/1.1 401 "), answer.received.constData());
        QVERIFY(answer.closedByServer);
        QCOMPARE(m_server->wsHandshakeAttempts(), 2);
    }

    void acceptedUpgradeSwitchesProtocolsOnTheWire()
    {
        // An accepted connection stays open, so a 500 ms limit ends the read.
        const Raw answer = raw("GET /api/ws?token=t HTTP/1.1\r\nHost: localhost\r\n"
                               "Upgrade: websocket\r\nConnection: Upgrade\r\n"
                               "Sec-WebSocket-Version: 13\r\n"
                               "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n",
                               500);
        QVERIFY2(answer.received.startsWith("HTTP/1.1 101 "), answer.received.constData());
        // The accept header must carry the value that the WebSocket handshake derives from the
        // fixed key sent above.
        QVERIFY(answer.received.contains("s3pPLMBiTxaQ9kYGzzhZRbK+xOo="));
    }
};

QTEST_MAIN(TestServerTest)
#include "tst_test_server.moc"
