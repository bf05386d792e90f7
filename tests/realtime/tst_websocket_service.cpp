// WebSocketService against the TLS test server, with a shortened schedule: one reconnection
// "second" is 20 ms and the heartbeat ticks every 100 ms.
#include "core/network/websocket_service.h"
#include "core/settings.h"
#include "core/storage/memory_backend.h"
#include "core/storage/secure_storage.h"
#include "support/await.h"
#include "support/log_capture.h"
#include "test_server.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace corvella;
using namespace std::chrono_literals;

namespace {
// A distinctive value that cleanup() searches for in every captured log line.
const QString kToken = QStringLiteral("s3cr3t-T0ken");
// One reconnection "second": a "reconnecting in 2s" line means a 40 ms wait.
constexpr auto kUnit = 20ms;

Timings shortTimings()
{
    Timings t;
    t.wsReconnectUnit = kUnit;
    t.wsHeartbeat = 100ms;
    return t;
}
} // namespace

// The server lives for the whole run; storage, log capture and service are rebuilt for each test
// in init().
class WebSocketServiceTest : public QObject {
    Q_OBJECT

    std::unique_ptr<server::TestServer> m_server;
    // A non-owning pointer to the backend that m_storage owns, so tests can put a token straight
    // into its values.
    MemoryBackend *m_backend = nullptr;
    std::unique_ptr<SecureStorage> m_storage;
    std::unique_ptr<WebSocketService> m_ws;
    std::unique_ptr<LogCapture> m_log;

    std::unique_ptr<WebSocketService> makeService(const QString &address)
    {
        return std::make_unique<WebSocketService>(*m_storage, address, shortTimings());
    }

    QStringList wsLines() const { return m_log->withPrefix(QStringLiteral("[WS] ")); }

    // Polls the server's count of open sockets for up to 5 s.
    void waitForOpen(int count)
    {
        QTRY_COMPARE_WITH_TIMEOUT(m_server->openWsConnections(), count, 5000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_server = std::make_unique<server::TestServer>();
        // An empty string from trustExtraCaFile means the CA was accepted.
        QCOMPARE(trustExtraCaFile(m_server->caFile()), QString());
    }

    void init()
    {
        // Resets the server settings that tests change: handshakes are accepted, and any non-empty
        // token passes.
        m_server->setRefuseHandshakes(false);
        m_server->setTokenCheck([](const QString &t) { return !t.isEmpty(); });
        // Leftover sockets from the previous test are closed and awaited, so connection counts
        // start from zero.
        m_server->closeWsConnections();
        QTRY_COMPARE(m_server->openWsConnections(), 0);
        auto backend = std::make_unique<MemoryBackend>();
        // The raw pointer is taken before the backend is moved into SecureStorage.
        m_backend = backend.get();
        m_storage = std::make_unique<SecureStorage>(std::move(backend));
        // The log capture exists before the service is built, so every line the service writes is
        // captured.
        m_log = std::make_unique<LogCapture>();
        m_ws = makeService(QStringLiteral("wss://") + m_server->host() + QStringLiteral("/api/ws"));
    }

    void cleanup()
    {
        if (QTest::currentTestFailed()) {
            // On failure, the first eight WS lines are printed to help diagnose it.
            qWarning().noquote() << wsLines().mid(0, 8).join(QLatin1Char('\n'));
        }
        // The service is destroyed before the scan, so any lines it logs while shutting down are
        // checked as well.
        m_ws.reset();
        // Whatever happened, the token never reached a log line (it is checked raw and encoded).
        for (const QString &line : std::as_const(m_log->lines)) {
            QVERIFY2(!line.contains(kToken), qPrintable(line));
        }
        m_log.reset();
        // Released after the service, because makeService hands the service a reference to
        // *m_storage.
        m_storage.reset();
    }

    void connectWithoutTokenStaysDisconnected()
    {
        const int attemptsBefore = m_server->wsHandshakeAttempts();
        testing_support::await(m_ws->connect());
        QCOMPARE(m_ws->state(), WSConnectionState::disconnected);
        QVERIFY(!m_ws->reconnectPending());
        QVERIFY(!m_ws->heartbeatRunning());
        // Ten units is 200 ms, five times the first reconnection delay, yet no handshake or log
        // line may appear.
        QTest::qWait(10 * kUnit.count());
        QCOMPARE(m_server->wsHandshakeAttempts(), attemptsBefore);
        QVERIFY(wsLines().isEmpty());
    }

    void tokenTravelsAsOneQueryValue_data()
    {
        QTest::addColumn<QString>("token");
        QTest::newRow("url-safe") << kToken;
        // The second row carries +, &, "token=", #, a space, a percent escape, a non-ASCII letter
        // and a slash, all of which must arrive unsplit and unaltered.
        QTest::newRow("query delimiters") << QStringLiteral("a+b&token=x#y %2F/é") + kToken;
    }

    void tokenTravelsAsOneQueryValue()
    {
        QFETCH(QString, token);
        m_backend->values.insert(SecureStorage::kTokenKey, token);
        const int before = m_server->wsTokensSeen().size();
        testing_support::await(m_ws->connect());
        QCOMPARE(m_ws->state(), WSConnectionState::connected);
        QCOMPARE(m_ws->attemptCount(), 0);
        QVERIFY(m_ws->heartbeatRunning());
        waitForOpen(1);
        // Only the tokens the server saw after the connect call are compared, and there must be
        // exactly one.
        QCOMPARE(m_server->wsTokensSeen().mid(before), QStringList{token});
    }

    void refusedHandshakeCyclesWithOnlyTheLastTimerInForce()
    {
        m_server->setRefuseHandshakes(true);
        m_backend->values.insert(SecureStorage::kTokenKey, kToken);
        const int before = m_server->wsHandshakeAttempts();
        QElapsedTimer clock;
        clock.start();
        testing_support::await(m_ws->connect());
        // Twelve lines make three cycles of four.
        QTRY_VERIFY_WITH_TIMEOUT(wsLines().size() >= 12, 5000);
        const qint64 elapsed = clock.elapsed();
        const QStringList lines = wsLines().mid(0, 12);
        for (int cycle = 0; cycle < 3; ++cycle) {
            const QStringList four = lines.mid(cycle * 4, 4);
            QVERIFY2(four[0].startsWith(QStringLiteral("[WS] error: ")), qPrintable(four[0]));
            QCOMPARE(four[1], QStringLiteral("[WS] reconnecting in 2s (attempt 1)"));
            QCOMPARE(four[2], QStringLiteral("[WS] connection closed"));
            // Each refused handshake logs an error followed by a close, and each schedules its own
            // attempt: attempt 1 at 2 s, then attempt 2 at 4 s.
            QCOMPARE(four[3], QStringLiteral("[WS] reconnecting in 4s (attempt 2)"));
        }
        // The refusal names the address: the token in it is masked.
        QVERIFY2(lines[0].contains(QStringLiteral("token=***")) || !lines[0].contains("token="),
                 qPrintable(lines[0]));
        // Two cycles lie between the first and the third attempt, each waiting the 4 s step only:
        // a surviving 2 s timer would have made extra attempts.
        QVERIFY2(elapsed >= 2 * 4 * kUnit.count() * 95 / 100, qPrintable(QString::number(elapsed)));
        // After another two units, handshakes made since the start must equal the number of
        // "(attempt 2)" lines, or exceed it by one when a new attempt is still in flight.
        QTest::qWait(2 * kUnit.count());
        const int attempts = m_server->wsHandshakeAttempts() - before;
        const int cycles = wsLines().filter(QStringLiteral("(attempt 2)")).size();
        QVERIFY2(attempts == cycles || attempts == cycles + 1,
                 qPrintable(QStringLiteral("%1 attempts, %2 cycles").arg(attempts).arg(cycles)));
        QCOMPARE(m_ws->state(), WSConnectionState::reconnecting);
        // While reconnecting, the heartbeat is stopped.
        QVERIFY(!m_ws->heartbeatRunning());
    }

    void connectionClosedByServerReopensAfterFirstDelay()
    {
        m_backend->values.insert(SecureStorage::kTokenKey, kToken);
        testing_support::await(m_ws->connect());
        waitForOpen(1);
        const int before = m_server->wsHandshakeAttempts();
        QElapsedTimer clock;
        m_server->closeWsConnections();
        clock.start();
        QTRY_COMPARE_WITH_TIMEOUT(m_server->wsHandshakeAttempts(), before + 1, 5000);
        // The first delay is 2 units, i.e. 40 ms; 95% of that (38 ms) allows for timer slack.
        QVERIFY2(clock.elapsed() >= 2 * kUnit.count() * 95 / 100,
                 qPrintable(QString::number(clock.elapsed())));
        waitForOpen(1);
        // A close initiated by the server produces exactly these two lines; the successful
        // reconnect logs nothing further.
        QCOMPARE(wsLines(), (QStringList{QStringLiteral("[WS] connection closed"),
                                         QStringLiteral("[WS] reconnecting in 2s (attempt 1)")}));
        QCOMPARE(m_ws->state(), WSConnectionState::connected);
        // A successful reconnection resets the attempt counter to 0.
        QCOMPARE(m_ws->attemptCount(), 0);
    }

    void failuresAtTheAddressStepLengthenTheDelay()
    {
        // A host containing a space fails before any socket is opened, which exercises the
        // address-step error path.
        m_ws = makeService(QStringLiteral("wss://bad host/api/ws"));
        m_backend->values.insert(SecureStorage::kTokenKey, kToken);
        testing_support::await(m_ws->connect());
        // Waiting for 14 lines makes sure the six pairs checked below are complete.
        QTRY_VERIFY_WITH_TIMEOUT(wsLines().size() >= 14, 5000);
        const QStringList lines = wsLines();
        QStringList reconnecting;
        for (int i = 0; i < 12; i += 2) {
            QVERIFY2(lines[i].startsWith(QStringLiteral("[WS] connect error: ")),
                     qPrintable(lines[i]));
            reconnecting << lines[i + 1];
        }
        // Delays grow by 2 s per attempt up to 10 s and then jump to 30 s; with 20 ms units the
        // sixth pair is logged about 600 ms after the start.
        QCOMPARE(reconnecting, (QStringList{
                                   QStringLiteral("[WS] reconnecting in 2s (attempt 1)"),
                                   QStringLiteral("[WS] reconnecting in 4s (attempt 2)"),
                                   QStringLiteral("[WS] reconnecting in 6s (attempt 3)"),
                                   QStringLiteral("[WS] reconnecting in 8s (attempt 4)"),
                                   QStringLiteral("[WS] reconnecting in 10s (attempt 5)"),
                                   QStringLiteral("[WS] reconnecting in 30s (attempt 6)"),
                               }));
        QCOMPARE(m_ws->state(), WSConnectionState::reconnecting);
    }

    void sendWhileReconnectingIsDroppedSilently()
    {
        m_backend->values.insert(SecureStorage::kTokenKey, kToken);
        testing_support::await(m_ws->connect());
        waitForOpen(1);
        m_server->closeWsConnections();
        QTRY_COMPARE(m_ws->state(), WSConnectionState::reconnecting);
        const int linesBefore = m_log->lines.size();
        // No new log lines at all: dropped frames are not even reported.
        m_ws->send(QJsonObject{{"type", "lost"}});
        m_ws->sendTyping(QStringLiteral("c1"));
        QCOMPARE(m_log->lines.size(), linesBefore);
        waitForOpen(1);
        m_ws->send(QJsonObject{{"type", "after"}});
        QTRY_VERIFY(m_server->wsReceived().contains(QStringLiteral(R"({"type":"after"})")));
        // Frames dropped during reconnection are never queued, so none of them reaches the server
        // after it reopens.
        for (const QString &text : m_server->wsReceived()) {
            QVERIFY2(!text.contains("lost") && !text.contains("typing"), qPrintable(text));
        }
    }

    void undecodableFramesAreDroppedAndTheNextArrives_data()
    {
        QTest::addColumn<QByteArray>("bad");
        QTest::addColumn<bool>("binary");
        QTest::newRow("array") << QByteArray("[1,2,3]") << false;
        QTest::newRow("invalid json") << QByteArray("{\"type\":") << false;
        QTest::newRow("string") << QByteArray("\"new_message\"") << false;
        // A valid JSON object sent as a binary frame must be rejected just like malformed text.
        QTest::newRow("binary") << QByteArray(R"({"type":"new_message"})") << true;
    }

    void undecodableFramesAreDroppedAndTheNextArrives()
    {
        QFETCH(QByteArray, bad);
        QFETCH(bool, binary);
        m_backend->values.insert(SecureStorage::kTokenKey, kToken);
        QSignalSpy frames(m_ws.get(), &WebSocketService::frameReceived);
        testing_support::await(m_ws->connect());
        waitForOpen(1);
        if (binary) {
            m_server->pushBinary(bad);
        } else {
            m_server->pushText(bad);
        }
        m_server->pushFrame(QJsonObject{{"type", "friend_request"}});
        // Only the good frame is emitted; the bad one produces a single parse-error line and the
        // connection stays up.
        QTRY_COMPARE(frames.size(), 1);
        QCOMPARE(frames[0][0].toJsonObject(), (QJsonObject{{"type", "friend_request"}}));
        const QStringList lines = wsLines();
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines[0].startsWith(QStringLiteral("[WS] parse error: ")), qPrintable(lines[0]));
        QCOMPARE(m_ws->state(), WSConnectionState::connected);
    }

    void framesReachEverySubscriberInOrder()
    {
        m_backend->values.insert(SecureStorage::kTokenKey, kToken);
        QSignalSpy first(m_ws.get(), &WebSocketService::frameReceived);
        testing_support::await(m_ws->connect());
        waitForOpen(1);
        m_server->pushFrame(QJsonObject{{"type", "a"}});
        QTRY_COMPARE(first.size(), 1);
        // A spy connected after the first frame receives only later frames; nothing is replayed.
        QSignalSpy late(m_ws.get(), &WebSocketService::frameReceived);
        m_server->pushFrame(QJsonObject{{"type", "b"}, {"payload", QJsonObject{{"n", 1}}}});
        QTRY_COMPARE(first.size(), 2);
        QCOMPARE(late.size(), 1); // joined later: no earlier frames
        QCOMPARE(late[0][0].toJsonObject().value("type").toString(), QStringLiteral("b"));
    }

    void logoutMakesOneAttemptThatFindsNoToken()
    {
        m_backend->values.insert(SecureStorage::kTokenKey, kToken);
        testing_support::await(m_ws->connect());
        waitForOpen(1);
        const int attempts = m_server->wsHandshakeAttempts();
        // The token is removed before disconnecting, so the attempt scheduled by the close finds
        // no token.
        testing_support::await(m_storage->removeToken());
        m_ws->disconnect();
        QCOMPARE(m_ws->state(), WSConnectionState::disconnected);
        QVERIFY(!m_ws->heartbeatRunning());
        // disconnect() still logs a close and schedules attempt 1; when that timer fires, it ends
        // the pending reconnect without a handshake.
        QTRY_VERIFY(wsLines().contains(QStringLiteral("[WS] reconnecting in 2s (attempt 1)")));
        QTRY_VERIFY(!m_ws->reconnectPending());
        QCOMPARE(m_ws->state(), WSConnectionState::disconnected);
        QTest::qWait(10 * kUnit.count());
        QCOMPARE(wsLines(), (QStringList{QStringLiteral("[WS] connection closed"),
                                         QStringLiteral("[WS] reconnecting in 2s (attempt 1)")}));
        QCOMPARE(m_server->wsHandshakeAttempts(), attempts);
        QCOMPARE(m_server->openWsConnections(), 0);
    }

    void reconnectRightAfterDisconnectIsNotTornDownByTheOldConnection()
    {
        m_backend->values.insert(SecureStorage::kTokenKey, kToken);
        testing_support::await(m_ws->connect());
        waitForOpen(1);
        const int before = m_server->wsHandshakeAttempts();
        m_ws->disconnect();
        // The old connection's close must not log, schedule a reconnect or tear down the new one.
        testing_support::await(m_ws->connect()); // a quick sign-in again
        QTRY_COMPARE(m_server->wsHandshakeAttempts(), before + 1);
        QTest::qWait(10 * kUnit.count());
        QCOMPARE(m_ws->state(), WSConnectionState::connected);
        QVERIFY(!m_ws->reconnectPending());
        QVERIFY(m_ws->heartbeatRunning());
        QVERIFY2(wsLines().isEmpty(), qPrintable(wsLines().join('\n')));
        // Exactly one socket remains open on the server.
        QCOMPARE(m_server->openWsConnections(), 1);
    }

    void loginWhileReconnectPendingConnectsOnceAndTheTimerFindsItConnected()
    {
        m_backend->values.insert(SecureStorage::kTokenKey, kToken);
        testing_support::await(m_ws->connect());
        waitForOpen(1);
        const int before = m_server->wsHandshakeAttempts();
        m_server->closeWsConnections();
        QTRY_COMPARE(m_ws->state(), WSConnectionState::reconnecting);
        // Connecting while a reconnect is pending connects immediately.
        testing_support::await(m_ws->connect());
        QCOMPARE(m_ws->state(), WSConnectionState::connected);
        QTest::qWait(6 * kUnit.count()); // the 2 s timer fires meanwhile
        // The pending 40 ms timer fires within the 120 ms wait but makes no further handshake,
        // because the service is already connected.
        QCOMPARE(m_server->wsHandshakeAttempts(), before + 1);
        QCOMPARE(m_ws->state(), WSConnectionState::connected);
    }

    void heartbeatAndTypingFramesOnTheWire()
    {
        m_backend->values.insert(SecureStorage::kTokenKey, kToken);
        const qsizetype before = m_server->wsReceived().size();
        testing_support::await(m_ws->connect());
        // Handed over during the handshake: held until the connection is open.
        m_ws->sendTyping(QStringLiteral("conv-1"));
        waitForOpen(1);
        const QString ping = QStringLiteral(R"({"type":"ping"})");
        // With a 100 ms heartbeat, two pings arrive within a few hundred milliseconds of opening.
        QTRY_VERIFY_WITH_TIMEOUT(m_server->wsReceived().mid(before).count(ping) >= 2, 5000);
        // The typing frame sent during the handshake is the first frame the server receives.
        QCOMPARE(m_server->wsReceived().mid(before).first(),
                 QStringLiteral(R"({"type":"typing","payload":{"conversation_id":"conv-1"}})"));
        testing_support::await(m_storage->removeToken());
        m_ws->disconnect();
        QTest::qWait(100); // pings already on their way
        const int pings = m_server->wsReceived().count(ping);
        // Three more heartbeat periods pass without a new ping, which shows that disconnect()
        // stopped the heartbeat.
        QTest::qWait(300);
        QCOMPARE(m_server->wsReceived().count(ping), pings);
    }
};

// No GUI application is needed: the service uses only networking and timers.
QTEST_GUILESS_MAIN(WebSocketServiceTest)
#include "tst_websocket_service.moc"
