/*
 * Builds the whole app scope over an in-memory store and the scripted TLS test server, then starts
 * the login-state listener. The tests check which services it creates, where the router lands, and
 * whether the real-time connection opens for no token, a stored token, a failed login and a
 * logout. Each test makes its own App, so stored keys and router state start fresh. The one server
 * is shared by all tests.
 */
#include "app_scope.h"
#include "login_state_listener.h"

#include "core/storage/memory_backend.h"
#include "support/await.h"
#include "support/log_capture.h"
#include "test_server.h"

#include <QSignalSpy>
#include <QTest>

using namespace corvella;
using corvella::server::ScriptedResponse;
using corvella::server::TestServer;

// The composition root and the login-state listener, against the TLS test server.
class TestAppScope : public QObject {
    Q_OBJECT

    std::unique_ptr<TestServer> m_server;

    // One app per test. backend points into the store that storage owns, so it stays valid while
    // this App lives and lets tests seed or inspect stored keys. It is declared before storage so
    // it is set when storage takes it.
    struct App {
        MemoryBackend *backend = new MemoryBackend;
        SecureStorage storage{std::unique_ptr<SecureStoreBackend>(backend)};
        std::unique_ptr<AppScope> scope;
        std::unique_ptr<LoginStateListener> listener;

        explicit App(const QString &host)
        {
            Settings settings;
            settings.serverHost = host;
            Timings timings;
            // Shrinks wsReconnectUnit to 20 ms so that any wait measured in that unit stays short
            // in these tests.
            timings.wsReconnectUnit = std::chrono::milliseconds(20);
            scope = std::make_unique<AppScope>(settings, timings, &storage);
        }
        // The listener is built apart from the scope, so a test can seed storage and attach spies
        // before anything reacts to the login state.
        void start() { listener = std::make_unique<LoginStateListener>(*scope); }
    };

private Q_SLOTS:
    void initTestCase()
    {
        m_server = std::make_unique<TestServer>();
        // The test server's CA file must be trusted before any HTTPS or WebSocket call. An empty
        // result from trustExtraCaFile counts as success.
        QVERIFY(trustExtraCaFile(m_server->caFile()).isEmpty());
    }

    void listenerCreatesTheServicesInOrderAndChecksOnce()
    {
        App app(m_server->host());
        app.start();
        QCOMPARE(app.scope->created(),
                 QStringList({"SecureStorage", "ApiClient", "AuthBloc"}));
        QTRY_VERIFY(std::holds_alternative<AuthUnauthenticated>(app.scope->authBloc()->state()));
        // Nothing asked the server, and nothing made the real-time connection live.
        QCOMPARE(m_server->requests().size(), 0);
        QCOMPARE(app.scope->webSocketService()->state(), WSConnectionState::disconnected);
        QCOMPARE(app.scope->router()->location(), QString("/login"));
        // Lazily created members are created once.
        QCOMPARE(app.scope->chatBloc(), app.scope->chatBloc());
        QCOMPARE(app.scope->created().count("ChatBloc"), 1);
    }

    void storedTokenLeadsToChatsAndConnects()
    {
        App app(m_server->host());
        app.backend->values.insert("auth_token", "tok-1");
        QSignalSpy connected(m_server.get(), &TestServer::wsConnected);
        app.start();
        QTRY_COMPARE(app.scope->router()->location(), QString("/chats"));
        // wait can miss a signal that fired before it began, so an emission already recorded also
        // counts.
        QVERIFY(connected.wait(5000) || connected.count() > 0);
        QVERIFY(m_server->wsTokensSeen().contains("tok-1"));
        // Closes the real-time connection this test opened before the next test uses the shared
        // server.
        app.scope->webSocketService()->disconnect();
    }

    void errorChangesNeitherScreenNorConnection()
    {
        App app(m_server->host());
        app.start();
        QTRY_VERIFY(std::holds_alternative<AuthUnauthenticated>(app.scope->authBloc()->state()));
        m_server->enqueue("POST", "/api/v1/auth/login/password",
                          ScriptedResponse::json(401, QByteArray(R"({"msg":"incorrect password"})")));
        app.scope->router()->go("/register");
        // The 401 scripted above answers this login. It must end in AuthError and leave the router
        // on /register, where the user was.
        app.scope->authBloc()->add(LoginByPasswordEvent{"13800000000", "x"});
        QTRY_VERIFY(std::holds_alternative<AuthError>(app.scope->authBloc()->state()));
        QCOMPARE(app.scope->router()->location(), QString("/register"));
        QCOMPARE(app.scope->webSocketService()->state(), WSConnectionState::disconnected);
    }

    void logoutWithAChatPushedLeavesOnlyLogin()
    {
        App app(m_server->host());
        app.backend->values.insert("auth_token", "tok-2");
        app.start();
        QTRY_COMPARE(app.scope->router()->location(), QString("/chats"));
        // Pushing a chat makes the stack two deep, so the logout must drop the pushed screen too
        // and not just replace the top one.
        app.scope->router()->push("/chat/c1", {{"recipientName", "Bob"}});
        QCOMPARE(app.scope->router()->depth(), 2);
        m_server->enqueue("POST", "/api/v1/auth/logout", ScriptedResponse::json(200, QByteArray("{}")));
        app.scope->authBloc()->add(LogoutEvent{});
        QTRY_COMPARE(app.scope->router()->location(), QString("/login"));
        QCOMPARE(app.scope->router()->depth(), 1);
        QVERIFY(app.scope->webSocketService()->state() != WSConnectionState::connected);
        QVERIFY(!app.backend->values.contains("auth_token"));
    }
};

QTEST_GUILESS_MAIN(TestAppScope)
#include "tst_app_scope.moc"
