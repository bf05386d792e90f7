// The transport as the server sees it: credentials, the 401 reaction, the debug lines, the one
// retry after a connection time-out, and the time-outs themselves, over real TLS on loopback.

#include "core/network/api_client.h"
#include "core/settings.h"
#include "support/api_fixture.h"
#include "support/await.h"
#include "support/log_capture.h"
#include "test_server.h"

#include <QJsonArray>
#include <QTest>

#include <memory>

using namespace corvella;
using namespace std::chrono_literals;
using server::ScriptedResponse;
using server::TestServer;
using testing_support::ApiFixture;
using testing_support::await;
using testing_support::quickTimings;

namespace {

const QByteArray kConversations = R"({"data":[{"conversation_id":"c1"}]})";

// Awaits the call and hands back the ApiFailure it threw. Any other exception propagates
// unchanged, and a call that succeeds raises runtime_error, so a test built on this cannot pass
// when the request unexpectedly works.
ApiFailure failureOf(QCoro::Task<QJsonArray> task)
{
    try {
        await(std::move(task));
    } catch (const ApiFailure &f) {
        return f;
    }
    throw std::runtime_error("the call did not fail with ApiFailure");
}

} // namespace

// Every test here talks to one shared TestServer over TLS. It scripts routes with on() and then
// reads back the requests that actually arrived.
class TestHttpTransport : public QObject {
    Q_OBJECT

    std::unique_ptr<TestServer> m_server;

private Q_SLOTS:
    void initTestCase()
    {
        // The server lives for the whole run; the per-test reset is done in init() instead.
        m_server = std::make_unique<TestServer>();
        // An empty string back from trustExtraCaFile is taken as success; any other text is the
        // reason the server's CA could not be trusted, and it fails the run before any test
        // starts.
        QCOMPARE(trustExtraCaFile(m_server->caFile()), QString());
    }

    void init()
    {
        // This runs before each test function and each data row, so route tables and request
        // counts never leak from one test into the next.
        m_server->clearRoutes();
        m_server->clearRequests();
    }

    void credentialsHeaders_data()
    {
        // A null QVariant means the key is absent from the store, which differs from a stored
        // empty string; the "stored empty token" row relies on that difference.
        QTest::addColumn<QVariant>("token");    // null variant: nothing stored
        QTest::addColumn<QVariant>("deviceId"); // null variant: nothing stored
        QTest::newRow("fresh installation") << QVariant() << QVariant();
        QTest::newRow("device id only") << QVariant() << QVariant("dev-1");
        QTest::newRow("token and device id") << QVariant("tok-1") << QVariant("dev-1");
        // An empty token still counts as stored, so an authorization header of "Bearer " is
        // expected, compared after trimming.
        QTest::newRow("stored empty token") << QVariant("") << QVariant("dev-1");
    }

    void credentialsHeaders()
    {
        QFETCH(QVariant, token);
        QFETCH(QVariant, deviceId);
        ApiFixture f(m_server->host(), quickTimings());
        if (!token.isNull()) {
            f.backend->values.insert("auth_token", token.toString());
        }
        if (!deviceId.isNull()) {
            f.backend->values.insert("device_id", deviceId.toString());
        }
        m_server->on("GET", "/api/v1/chats/conversations",
                     ScriptedResponse::json(200, kConversations));

        const QJsonArray list = await(f.api.listConversations());
        QCOMPARE(list.size(), 1);

        // Exactly one request must arrive: the call needs no extra round trips and is not retried.
        const auto requests = m_server->requests();
        QCOMPARE(requests.size(), 1);
        const auto &r = requests.first();
        QCOMPARE(r.header("content-type"), QByteArray("application/json"));
        QCOMPARE(r.hasHeader("authorization"), !token.isNull());
        if (!token.isNull()) {
            // A header value's trailing space is optional white space on the wire.
            QCOMPARE(r.header("authorization").trimmed(),
                     ("Bearer " + token.toString().toUtf8()).trimmed());
        }
        QCOMPARE(r.hasHeader("x-device-id"), !deviceId.isNull());
        if (!deviceId.isNull()) {
            QCOMPARE(r.header("x-device-id"), deviceId.toString().toUtf8());
        }
        // Reading the device id never creates one.
        QCOMPARE(f.backend->values.contains("device_id"), !deviceId.isNull());
        // Besides not creating a device id, sending a request performs no store writes at all in
        // any row.
        QCOMPARE(f.backend->writes, 0);
    }

    void unauthorizedRemovesOnlyTheTokenAndStillFails()
    {
        ApiFixture f(m_server->host(), quickTimings());
        // Three stored values, so the test can show that the 401 removes only the token.
        f.backend->values = {
            {"auth_token", "secret-token-xyz"}, {"user_id", "u1"}, {"device_id", "d1"}};
        m_server->on("GET", "/api/v1/chats/conversations",
                     ScriptedResponse::json(401, QByteArray(R"({"msg":"token expired"})")));
        // Lines logged from here on are collected; the comparison below needs the request line and
        // the error line in order.
        LogCapture log;

        const ApiFailure failure = failureOf(f.api.listConversations());

        // Kinds are compared through toString so that a mismatch prints readable names.
        QCOMPARE(toString(failure.kind()), toString(ApiFailureKind::badResponse));
        QCOMPARE(failure.response()->statusCode, 401);
        // Kind first, then the message naming the status; never the body.
        QCOMPARE(
            failure.toString(),
            QStringLiteral("badResponse: The request returned an invalid status code of 401."));
        QVERIFY(!f.backend->values.contains("auth_token"));
        QCOMPARE(f.backend->values.value("user_id"), QStringLiteral("u1"));
        QCOMPARE(f.backend->values.value("device_id"), QStringLiteral("d1"));
        // The debug line gives the path relative to the /api/v1 base, and unlike
        // failure.toString() the error line appends the response body.
        QCOMPARE(log.lines,
                 QStringList({"[API] GET /chats/conversations",
                              "[API ERROR] The request returned an invalid status code of 401. "
                              R"({"msg":"token expired"})"}));
        // The failing request still carried the token; it is removed only after the 401 answer.
        QCOMPARE(m_server->requests().first().header("authorization"),
                 QByteArray("Bearer secret-token-xyz"));
        // The next request goes out without credentials.
        m_server->on("GET", "/api/v1/chats/conversations",
                     ScriptedResponse::json(200, kConversations));
        await(f.api.listConversations());
        QVERIFY(!m_server->requests().last().hasHeader("authorization"));
    }

    void connectTimeoutThenSuccessReturnsTheSecondAnswer()
    {
        // The relay's first connection never reaches the server, while a second one is passed
        // through; the counts below show this (two relay connections, one request at the server).
        testing_support::FirstConnectionBlackHole relay(m_server->port());
        // The 500ms here is the connect time-out that the first connection must run into.
        ApiFixture f(relay.host(), quickTimings(500ms));
        f.backend->values.insert("auth_token", "tok");
        m_server->on("GET", "/api/v1/chats/conversations",
                     ScriptedResponse::json(200, kConversations));
        LogCapture log;

        QJsonArray list;
        try {
            list = await(f.api.listConversations());
        } catch (const ApiFailure &e) {
            // The relay's connection count is added to the message so a failure shows whether the
            // retry happened.
            QFAIL(qPrintable(e.toString() + " relay connections " +
                             QString::number(relay.connections())));
        }

        QCOMPARE(list.first().toObject().value("conversation_id").toString(), QStringLiteral("c1"));
        QCOMPARE(relay.connections(), 2);
        QCOMPARE(m_server->requests().size(), 1);
        // The credentials were read again for the second attempt.
        QCOMPARE(m_server->requests().first().header("authorization"), QByteArray("Bearer tok"));
        // Two attempts each log a request line, but only the timed-out one logs an error.
        QCOMPARE(log.withPrefix("[API] ").size(), 2);
        QCOMPARE(log.withPrefix("[API ERROR] ").size(), 1);
        // A timed-out connect has no response, so "null" stands where an error line would carry
        // the body.
        QCOMPARE(log.withPrefix("[API ERROR] ").first(),
                 QStringLiteral("[API ERROR] The connection to the server could not be opened in "
                                "time. null"));
        // The token "tok" must not leak into any captured line, request or error.
        for (const QString &line : log.lines) {
            QVERIFY2(!line.contains("tok"), qPrintable(line));
        }
    }

    void connectTimeoutTwiceGivesTheFirstFailure()
    {
        // Every connection to the black-hole host hangs, so both the attempt and its single retry
        // time out.
        ApiFixture f(m_server->blackHoleHost(), quickTimings(300ms));
        LogCapture log;
        // The black-hole counter is shared across tests, so only the difference over this call is
        // checked.
        const int before = m_server->blackHoleConnections();
        const ApiFailure failure = failureOf(f.api.listConversations());
        QCOMPARE(toString(failure.kind()), toString(ApiFailureKind::connectionTimeout));
        QVERIFY(failure.toString().startsWith("connectionTimeout: "));
        QCOMPARE(log.withPrefix("[API] "),
                 QStringList({"[API] GET /chats/conversations", "[API] GET /chats/conversations"}));
        QCOMPARE(log.withPrefix("[API ERROR] ").size(), 2);
        // Two connections means exactly one retry, and no third attempt follows the second
        // time-out.
        QCOMPARE(m_server->blackHoleConnections() - before, 2);
    }

    void otherFailuresAreNotRetried_data()
    {
        QTest::addColumn<bool>("refusing");
        QTest::addColumn<ScriptedResponse>("response");
        QTest::addColumn<ApiFailureKind>("kind");
        // arrivals is how many requests the server records; it is 0 when the connection is
        // refused.
        QTest::addColumn<int>("arrivals");

        ScriptedResponse delayed = ScriptedResponse::json(200, kConversations);
        // 1500ms before the headers is well past the 400ms receive time-out used below.
        delayed.delayBeforeHeaders = 1500ms;
        ScriptedResponse stalled = ScriptedResponse::json(200, kConversations);
        stalled.stallAfterBodyBytes = 5;
        // The answer stops after 5 body bytes for 1500ms, so the time-out fires in the middle of
        // the body.
        stalled.stallFor = 1500ms;

        QTest::newRow("refused connection")
            << true << ScriptedResponse() << ApiFailureKind::connectionError << 0;
        QTest::newRow("error status 500") << false << ScriptedResponse::json(500, QByteArray("{}"))
                                          << ApiFailureKind::badResponse << 1;
        QTest::newRow("error status 503")
            << false << ScriptedResponse::json(503, QByteArray("oops"))
            << ApiFailureKind::badResponse << 1;
        QTest::newRow("headers late") << false << delayed << ApiFailureKind::receiveTimeout << 1;
        QTest::newRow("body stalls") << false << stalled << ApiFailureKind::receiveTimeout << 1;
    }

    void otherFailuresAreNotRetried()
    {
        QFETCH(bool, refusing);
        QFETCH(ScriptedResponse, response);
        QFETCH(ApiFailureKind, kind);
        QFETCH(int, arrivals);
        // A long 2s connect time-out with a short 400ms receive time-out, so only the receive
        // clock can expire in the server rows.
        ApiFixture f(refusing ? TestServer::refusingHost() : m_server->host(),
                     quickTimings(2s, 400ms));
        m_server->on("GET", "/api/v1/chats/conversations", response);
        LogCapture log;

        const ApiFailure failure = failureOf(f.api.listConversations());

        QCOMPARE(toString(failure.kind()), toString(kind));
        // One request line and one error line per row show that none of these failures triggers a
        // retry.
        QCOMPARE(log.withPrefix("[API] ").size(), 1);
        QCOMPARE(log.withPrefix("[API ERROR] ").size(), 1);
        QCOMPARE(m_server->requests().size(), arrivals);
        if (kind == ApiFailureKind::badResponse) {
            // For error statuses the failure text names the status, e.g. 500 or 503.
            QVERIFY(failure.toString().contains(QString::number(response.status)));
        }
    }

    // Each pause is shorter than the receive time-out, together they are longer: the clock
    // restarts with every piece of the answer.
    void shortPausesAddingUpPastTheReceiveTimeoutSucceed()
    {
        // With the receive time-out at 600ms, each 350ms pause fits, while the two together
        // (700ms) would not.
        ApiFixture f(m_server->host(), quickTimings(2s, 600ms));
        ScriptedResponse slow = ScriptedResponse::json(200, kConversations);
        slow.delayBeforeHeaders = 350ms;
        slow.stallAfterBodyBytes = 5;
        slow.stallFor = 350ms;
        m_server->on("GET", "/api/v1/chats/conversations", slow);
        QCOMPARE(await(f.api.listConversations()).size(), 1);
    }

    // A kept-alive connection shows no TLS handshake; the connect clock must still stop.
    void reusedConnectionIsNotTakenForATimeout()
    {
        // Connect time-out 300ms, receive 2s; the second request waits 500ms for headers over the
        // kept-alive connection, so a connect clock left running would fire at 300ms.
        ApiFixture f(m_server->host(), quickTimings(300ms, 2s));
        ScriptedResponse slow = ScriptedResponse::json(200, kConversations);
        slow.delayBeforeHeaders = 500ms;
        m_server->on("GET", "/api/v1/chats/conversations",
                     ScriptedResponse::json(200, kConversations));
        m_server->on("GET", "/api/v1/chats/conversations/c1/messages", slow);
        // The first call opens the connection that the second call reuses.
        await(f.api.listConversations());
        await(f.api.getMessages("c1"));
        // Both requests reached the server, and the second did not fail or get retried.
        QCOMPARE(m_server->requests().size(), 2);
    }

    // Bodies that are valid JSON but not an object, plus an empty body and non-JSON text, each
    // with status 200.
    void objectPrimitivesRejectOtherBodies_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("list") << QByteArray("[{\"data\":{}}]");
        QTest::newRow("bare number") << QByteArray("42");
        QTest::newRow("bare text") << QByteArray("\"ok\"");
        QTest::newRow("no body") << QByteArray();
        QTest::newRow("not JSON") << QByteArray("<html>");
    }

    void objectPrimitivesRejectOtherBodies()
    {
        QFETCH(QByteArray, body);
        ApiFixture f(m_server->host(), quickTimings());
        m_server->on("GET", "/api/v1/users/profile/u1", ScriptedResponse::json(200, body));
        m_server->on("POST", "/api/v1/auth/logout", ScriptedResponse::json(200, body));
        m_server->on("PUT", "/api/v1/users/profile", ScriptedResponse::json(200, body));
        m_server->on("DELETE", "/api/v1/chats/groups/g1", ScriptedResponse::json(200, body));

        // A 200 status with a non-object body raises ApiTypeError, not ApiFailure, for GET, POST
        // and PUT alike.
        QVERIFY_THROWS_EXCEPTION(ApiTypeError, await(f.api.getUserProfile("u1")));
        QVERIFY_THROWS_EXCEPTION(ApiTypeError, await(f.api.logout()));
        QVERIFY_THROWS_EXCEPTION(ApiTypeError, await(f.api.updateProfile({{"bio", "x"}})));
        // A delete does not read the body at all.
        await(f.api.deleteGroup("g1"));
    }

    void deleteFailsOnAnErrorStatus()
    {
        ApiFixture f(m_server->host(), quickTimings());
        // The empty body does not matter here; the 403 status alone makes the delete fail.
        m_server->on("DELETE", "/api/v1/chats/groups/g1/members/u2",
                     ScriptedResponse::json(403, QByteArray()));
        QVERIFY_THROWS_EXCEPTION(ApiFailure, await(f.api.removeGroupMember("g1", "u2")));
    }

    void storeFailureFailsTheRequestBeforeItIsSent()
    {
        ApiFixture f(m_server->host(), quickTimings());
        // Setting a reason makes the in-memory backend fail its operations.
        f.backend->brokenBecause =
            "the system's protected store (keyring) is unavailable or locked";
        // Reading credentials fails first, so the error is StorageError and no request is sent.
        QVERIFY_THROWS_EXCEPTION(StorageError, await(f.api.listConversations()));
        QCOMPARE(m_server->requests().size(), 0);
    }
};

// Runs on QCoreApplication; nothing here needs a GUI.
QTEST_GUILESS_MAIN(TestHttpTransport)
#include "tst_http_transport.moc"
