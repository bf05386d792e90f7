// AuthBloc end to end: events in, states out, against the TLS test server and an in-memory
// store.

#include "core/network/api_client.h"
#include "core/settings.h"
#include "features/auth/auth_bloc.h"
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
using testing_support::quickTimings;

namespace {

// The fallback text _parseError gives when nothing more specific matches; rows below expect it for
// unknown statuses, empty text and failures that are not API failures.
const QString kGeneric = QStringLiteral("请求失败，请稍后重试");

// One short text per state variant, so published sequences compare as plain string lists; the
// final branch covers the one variant not named before it, the code-sent state.
QString describe(const AuthState &state)
{
    return std::visit(
        [](const auto &s) -> QString {
            using S = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<S, AuthInitial>) {
                return "Initial";
            } else if constexpr (std::is_same_v<S, AuthLoading>) {
                return "Loading";
            } else if constexpr (std::is_same_v<S, AuthSuccess>) {
                return QString("Success(%1,%2)").arg(s.userId, s.token);
            } else if constexpr (std::is_same_v<S, AuthUnauthenticated>) {
                return "Unauthenticated";
            } else if constexpr (std::is_same_v<S, AuthError>) {
                return QString("Error(%1)").arg(s.message);
            } else {
                return QString("CodeSent(%1)").arg(s.code);
            }
        },
        state);
}

// A bloc over its own client and store, recording every published state.
struct BlocFixture {
    // The ApiFixture supplies both the client and the in-memory store that the bloc reads and
    // writes.
    explicit BlocFixture(const QString &host, Timings timings = quickTimings())
        : api(host, timings), bloc(api.api, api.storage)
    {
        // The bloc is also the connection's context, so the recording stops once the bloc is
        // destroyed.
        QObject::connect(&bloc, &BlocNotifier::stateChanged, &bloc,
                         [this] { published << describe(bloc.state()); });
    }

    // Waits until `count` states have been published (and a little longer for strays).
    bool waitFor(int count)
    {
        // Ten seconds at most for the count to be reached; the extra 50 ms lets a surplus state
        // arrive, so more than `count` states also fails the check.
        const bool reached = QTest::qWaitFor([&] { return published.size() >= count; }, 10000);
        QTest::qWait(50);
        return reached && published.size() == count;
    }

    ApiFixture api;
    AuthBloc bloc;
    QStringList published;
};

// Failure texts holding a quoted msg member (kept out of the test class: moc trips over raw
// strings with empty quotes in a class body).
struct MsgRow {
    const char *name;
    const char *text;
    const char *expected;
};
// Rows for parseErrorOnTexts: a quoted msg value comes before keyword and status matching, only
// its first occurrence counts, and an empty one falls through to the keywords.
const MsgRow kMsgRows[] = {
    {"quoted msg", R"(x {"code":1,"msg": "账号已冻结"} y)", "账号已冻结"},
    {"first msg wins", R"("msg":"one" "msg":"two")", "one"},
    {"empty msg falls to keywords", R"("msg":"" 401)", "手机号或密码错误"},
    {"msg with a keyword inside", R"("msg":"user not found")", "user not found"},
};

} // namespace

class TestAuthBloc : public QObject {
    Q_OBJECT

    std::unique_ptr<TestServer> m_server;

private Q_SLOTS:
    void initTestCase()
    {
        m_server = std::make_unique<TestServer>();
        // Every test talks TLS to this server, so its CA must be trusted before any client is
        // built; an empty result is the expected answer.
        QCOMPARE(trustExtraCaFile(m_server->caFile()), QString());
    }

    void init()
    {
        // Routes and recorded requests are reset for each test, so requests().first() in a test is
        // that test's own first request.
        m_server->clearRoutes();
        m_server->clearRequests();
    }

    void parseErrorOnTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        for (const auto &[name, text, expected] : kMsgRows) {
            QTest::newRow(name) << QString::fromUtf8(text) << QString::fromUtf8(expected);
        }
        // Keyword rows: each English phrase maps to its own text, matching is case-sensitive, and
        // the order row shows the password keyword wins even when it comes later in the text.
        QTest::newRow("user not found") << "badResponse: user not found"
                                        << "手机号或密码错误";
        QTest::newRow("incorrect password") << "incorrect password"
                                            << "密码错误";
        QTest::newRow("missing token") << "missing token"
                                       << "请先登录";
        QTest::newRow("invalid code") << "invalid code"
                                      << "验证码错误";
        QTest::newRow("phone already registered") << "phone already registered"
                                                  << "该手机号已注册";
        QTest::newRow("please wait") << "please wait"
                                     << "请等待60秒后再获取验证码";
        QTest::newRow("keyword order") << "invalid code, incorrect password"
                                       << "密码错误";
        QTest::newRow("case-sensitive") << "User Not Found" << kGeneric;
        // Status rows: the number is found anywhere in the text, 401 wins over 500 when both
        // appear, and only 401, 429 and 500 have texts of their own.
        QTest::newRow("401") << "status code of 401."
                             << "手机号或密码错误";
        QTest::newRow("429") << "status code of 429."
                             << "请求过于频繁，请稍后再试";
        QTest::newRow("500") << "status code of 500."
                             << "服务器错误，请稍后重试";
        QTest::newRow("401 before 500") << "500 then 401"
                                        << "手机号或密码错误";
        QTest::newRow("502 is not 500") << "status code of 502." << kGeneric;
        QTest::newRow("503") << "status code of 503." << kGeneric;
        QTest::newRow("nothing") << "" << kGeneric;
    }

    void parseErrorOnTexts()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(AuthBloc::_parseError(text), expected);
    }

    void parseErrorOnFailures_data()
    {
        QTest::addColumn<std::exception_ptr>("failure");
        QTest::addColumn<QString>("expected");
        // Builds a bad-response failure whose message carries the status and whose body carries a
        // msg that would give the login-error text if it were read.
        auto status = [](int code) {
            return std::make_exception_ptr(ApiFailure(
                ApiFailureKind::badResponse,
                QStringLiteral("The request returned an invalid status code of %1.").arg(code),
                ApiRequestInfo{"POST", "/auth/login/password", {}},
                ApiResponseInfo{code, QJsonObject{{"msg", "user not found"}}}));
        };
        // The body never reaches the text: only the status code speaks.
        QTest::newRow("401 with a body") << status(401) << "手机号或密码错误";
        // A 400 with the same body stays generic, which shows the body's msg is not used for
        // failures.
        QTest::newRow("400 with a body") << status(400) << kGeneric;
        // Failures that are not API failures, down to a thrown int, all give the generic text.
        QTest::newRow("type error") << std::make_exception_ptr(ApiTypeError("shape")) << kGeneric;
        QTest::newRow("store failure")
            << std::make_exception_ptr(
                   StorageError("the system's protected store (keyring) is unavailable or locked"))
            << kGeneric;
        QTest::newRow("anything else") << std::make_exception_ptr(42) << kGeneric;
    }

    void parseErrorOnFailures()
    {
        QFETCH(std::exception_ptr, failure);
        QFETCH(QString, expected);
        QCOMPARE(AuthBloc::_parseError(failure), expected);
    }

    void check_data()
    {
        QTest::addColumn<QVariant>("token");
        QTest::addColumn<QVariant>("userId");
        QTest::addColumn<QString>("expected");
        // Rows for AuthCheckEvent: a missing or empty token means unauthenticated, and a token
        // alone is enough for success with an empty user id.
        QTest::newRow("nothing stored") << QVariant() << QVariant() << "Unauthenticated";
        QTest::newRow("empty token") << QVariant("") << QVariant("u1") << "Unauthenticated";
        QTest::newRow("token and user") << QVariant("t1") << QVariant("u1") << "Success(u1,t1)";
        QTest::newRow("token without user") << QVariant("t1") << QVariant() << "Success(,t1)";
    }

    void check()
    {
        QFETCH(QVariant, token);
        QFETCH(QVariant, userId);
        QFETCH(QString, expected);
        // A host that refuses connections, so the expected states come from the stored values
        // alone.
        BlocFixture f(TestServer::refusingHost());
        if (!token.isNull()) {
            f.api.backend->values.insert("auth_token", token.toString());
        }
        if (!userId.isNull()) {
            f.api.backend->values.insert("user_id", userId.toString());
        }
        // Nothing is published before the event; the initial state can only be read.
        QCOMPARE(describe(f.bloc.state()), QStringLiteral("Initial"));
        f.bloc.add(AuthCheckEvent{});
        QVERIFY(f.waitFor(1));
        QCOMPARE(f.published, QStringList{expected});
    }

    void checkWithABrokenStoreStaysInitial()
    {
        BlocFixture f(m_server->host());
        // With the store failing, a check publishes no state at all and only logs a line with the
        // [AUTH] prefix, which is what the wait below watches for.
        f.api.backend->brokenBecause = "the system's protected store (keyring) is unavailable";
        LogCapture log;
        f.bloc.add(AuthCheckEvent{});
        QVERIFY(QTest::qWaitFor([&] { return !log.withPrefix("[AUTH] ").isEmpty(); }, 5000));
        QCOMPARE(f.published, QStringList());
        QCOMPARE(describe(f.bloc.state()), QStringLiteral("Initial"));
        // A login afterwards proceeds as usual once the store works again.
        f.api.backend->brokenBecause.clear();
        m_server->on("POST", "/api/v1/auth/login/password",
                     ScriptedResponse::json(200, QByteArray(R"({"data":{"token":"t"}})")));
        f.bloc.add(LoginByPasswordEvent{"138", "pw"});
        QVERIFY(f.waitFor(2));
        // No user_id in the answer leaves the user id empty in the success state.
        QCOMPARE(f.published, QStringList({"Loading", "Success(,t)"}));
    }

    void sendCode_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("expected");
        // Rows for send-code: a missing data object or code gives an empty code, a code of the
        // wrong type or an answer that is not an object is a generic error, and 429 and 500 get
        // their own texts whatever msg the body holds.
        QTest::newRow("code echoed")
            << 200 << QByteArray(R"({"data":{"code":"123456"}})") << "CodeSent(123456)";
        QTest::newRow("no data") << 200 << QByteArray("{}") << "CodeSent()";
        QTest::newRow("data without code") << 200 << QByteArray(R"({"data":{}})") << "CodeSent()";
        QTest::newRow("code a number")
            << 200 << QByteArray(R"({"data":{"code":123456}})") << "Error(" + kGeneric + ")";
        QTest::newRow("answer a list") << 200 << QByteArray("[]") << "Error(" + kGeneric + ")";
        QTest::newRow("too many requests")
            << 429 << QByteArray(R"({"msg":"please wait"})") << "Error(请求过于频繁，请稍后再试)";
        QTest::newRow("server error") << 500 << QByteArray("{}") << "Error(服务器错误，请稍后重试)";
    }

    void sendCode()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(QString, expected);
        m_server->on("POST", "/api/v1/auth/send-code", ScriptedResponse::json(status, answer));
        BlocFixture f(m_server->host());
        f.bloc.add(SendCodeEvent{"13800000000", "register"});
        QVERIFY(f.waitFor(2));
        QCOMPARE(f.published, QStringList({"Loading", expected}));
        // The body is compared byte for byte, so key order matters, and the bloc adds the country
        // code itself.
        QCOMPARE(
            m_server->requests().first().body,
            QByteArray(R"({"phone":"13800000000","country_code":"+86","purpose":"register"})"));
        // A code request never creates a device id.
        QVERIFY(!f.api.backend->values.contains("device_id"));
    }

    void login_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("storedUserId"); // "(old)": the earlier values stay
        // A top-level user_id wins over user.id; the rows show user.id reaches the state only for
        // the code login, while the store receives it for every kind.
        const QByteArray withUserId = R"({"data":{"token":"t","user_id":"u1","user":{"id":"u7"}}})";
        const QByteArray userOnly = R"({"data":{"token":"t","user":{"id":"u7"}}})";
        const QByteArray tokenOnly = R"({"data":{"token":"t"}})";
        const QString err = "Error(" + kGeneric + ")";
        for (const char *kind : {"password", "code", "register"}) {
            const QString k = kind;
            QTest::addRow("%s: user_id", kind) << k << 200 << withUserId << "Success(u1,t)"
                                               << "u1";
            QTest::addRow("%s: only user.id", kind)
                << k << 200 << userOnly << (k == "code" ? "Success(u7,t)" : "Success(,t)") << "u7";
            QTest::addRow("%s: token only", kind) << k << 200 << tokenOnly << "Success(,t)"
                                                  << "";
        }
        // Failure rows: a missing token, any id of the wrong type or an unusable data member is a
        // generic error, and the stored token and user id are left as they were.
        QTest::newRow("password: no token")
            << "password" << 200 << QByteArray(R"({"data":{"user_id":"u1"}})") << err << "(old)";
        QTest::newRow("code: token a number")
            << "code" << 200 << QByteArray(R"({"data":{"token":5,"user_id":"u1"}})") << err
            << "(old)";
        QTest::newRow("code: user id a number, token fine")
            << "code" << 200 << QByteArray(R"({"data":{"token":"t","user_id":7}})") << err
            << "(old)";
        QTest::newRow("code: user.id a number")
            << "code" << 200 << QByteArray(R"({"data":{"token":"t","user":{"id":7}}})") << err
            << "(old)";
        QTest::newRow("register: no data")
            << "register" << 200 << QByteArray("{}") << err << "(old)";
        QTest::newRow("register: data a list")
            << "register" << 200 << QByteArray(R"({"data":[]})") << err << "(old)";
        // A 401 gets the login-error text and, as the checks below expect, removes the stored
        // token.
        QTest::newRow("password: 401")
            << "password" << 401 << QByteArray(R"({"msg":"x"})") << "Error(手机号或密码错误)"
            << "(old)";
        QTest::newRow("register: 502") << "register" << 502 << QByteArray("{}") << err << "(old)";
    }

    void login()
    {
        QFETCH(QString, kind);
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(QString, expected);
        QFETCH(QString, storedUserId);
        // Each kind posts to its own endpoint; any kind other than password or code means
        // register.
        const QString path = kind == "password" ? "/api/v1/auth/login/password"
                             : kind == "code"   ? "/api/v1/auth/login/code"
                                                : "/api/v1/auth/register";
        m_server->on("POST", path, ScriptedResponse::json(status, answer));
        BlocFixture f(m_server->host());
        // Earlier values let the checks tell which of them the login replaced.
        f.api.backend->values = {{"auth_token", "old-token"}, {"user_id", "old-user"}};

        if (kind == "password") {
            f.bloc.add(LoginByPasswordEvent{"138", "pw"});
        } else if (kind == "code") {
            f.bloc.add(LoginByCodeEvent{"138", "1234"});
        } else {
            f.bloc.add(RegisterEvent{"138", "1234", "Nick", "pw"});
        }
        QVERIFY(f.waitFor(2));
        QCOMPARE(f.published, QStringList({"Loading", expected}));

        const auto &values = f.api.backend->values;
        const QString device = values.value("device_id");
        QVERIFY(!device.isEmpty()); // made before the request, kept whatever followed
        const QByteArray d = device.toUtf8();
        // Expected bodies, with @ marking where the device id made during the test goes; code
        // login and register also send a device name.
        QByteArray body =
            kind == "password"
                ? R"({"phone":"138","password":"pw","device_id":"@","platform":"web"})"
            : kind == "code"
                ? R"({"phone":"138","code":"1234","device_id":"@","device_name":"Web Browser","platform":"web"})"
                : R"({"phone":"138","code":"1234","nickname":"Nick","password":"pw","device_id":"@","device_name":"Web Browser","platform":"web"})";
        body.replace("@", d);
        QCOMPARE(m_server->requests().first().body, body);
        // The same device id is sent in the x-device-id header.
        QCOMPARE(m_server->requests().first().header("x-device-id"), d);

        if (storedUserId == "(old)") {
            // Nothing written: the old values stay (a 401 has removed the token, nothing else).
            QCOMPARE(values.value("auth_token"),
                     status == 401 ? QString() : QStringLiteral("old-token"));
            QCOMPARE(values.value("user_id"), QStringLiteral("old-user"));
            // On failure the store sees exactly one write: the new device id.
            QCOMPARE(f.api.backend->writes, 1); // the device id only
        } else {
            // On success the token is always replaced, and the user id becomes whatever the row
            // expects, even empty.
            QCOMPARE(values.value("auth_token"), QStringLiteral("t"));
            QCOMPARE(values.value("user_id"), storedUserId);
        }
    }

    void storeFailureDuringLoginIsAGenericError()
    {
        BlocFixture f(m_server->host());
        f.api.backend->brokenBecause =
            "the system's protected store (keyring) is unavailable or locked";
        f.bloc.add(LoginByCodeEvent{"138", "1234"});
        QVERIFY(f.waitFor(2));
        QCOMPARE(f.published, QStringList({"Loading", "Error(" + kGeneric + ")"}));
        // The store fails before any request goes out, so the server sees none and the user sees
        // the generic text.
        QCOMPARE(m_server->requests().size(), 0);
    }

    void logoutWithAnUnreachableServerStillLogsOut()
    {
        BlocFixture f(TestServer::refusingHost());
        // With the server unreachable, logout still clears every stored value, the device id
        // included, and logs one [AUTH] line naming a connectionError.
        f.api.backend->values = {{"auth_token", "t"}, {"user_id", "u1"}, {"device_id", "d1"}};
        LogCapture log;
        f.bloc.add(LogoutEvent{});
        QVERIFY(f.waitFor(1));
        QCOMPARE(f.published, QStringList{"Unauthenticated"});
        QVERIFY(f.api.backend->values.isEmpty());
        QCOMPARE(log.withPrefix("[AUTH] ").size(), 1);
        QVERIFY(log.withPrefix("[AUTH] ").first().contains("connectionError"));
    }

    void logoutClearsTheDeviceIdSoTheNextLoginMakesANewOne()
    {
        m_server->on("POST", "/api/v1/auth/logout", ScriptedResponse::json(200, QByteArray("{}")));
        m_server->on("POST", "/api/v1/auth/login/password",
                     ScriptedResponse::json(200, QByteArray(R"({"data":{"token":"t2"}})")));
        BlocFixture f(m_server->host());
        f.api.backend->values = {{"auth_token", "t"}, {"user_id", "u1"}, {"device_id", "d1"}};
        f.bloc.add(LogoutEvent{});
        QVERIFY(f.waitFor(1));
        // The logout request carries the old token as a bearer token.
        QCOMPARE(m_server->requests().first().header("authorization"), QByteArray("Bearer t"));
        QVERIFY(f.api.backend->values.isEmpty());
        f.bloc.add(LoginByPasswordEvent{"138", "pw"});
        // Three states in all: Unauthenticated from logout, then Loading and Success from the
        // login.
        QVERIFY(f.waitFor(3));
        const QString device = f.api.backend->values.value("device_id");
        // A fresh device id is made because logout removed d1, and the login body carries it.
        QVERIFY(!device.isEmpty() && device != "d1");
        QVERIFY(m_server->requests().last().json().value("device_id").toString() == device);
    }

    // Handlers are not queued: a quick code request overtakes a slow login.
    void handlersRunConcurrently()
    {
        ScriptedResponse slow =
            ScriptedResponse::json(200, QByteArray(R"({"data":{"token":"t"}})"));
        // Holding back the headers keeps the login in flight while the code request runs.
        slow.delayBeforeHeaders = 400ms;
        m_server->on("POST", "/api/v1/auth/login/password", slow);
        m_server->on("POST", "/api/v1/auth/send-code",
                     ScriptedResponse::json(200, QByteArray(R"({"data":{"code":"9"}})")));
        BlocFixture f(m_server->host());
        f.bloc.add(LoginByPasswordEvent{"138", "pw"});
        // Waiting until the login reaches the server fixes the order of the two requests.
        QVERIFY(QTest::qWaitFor([&] { return m_server->requests().size() == 1; }, 5000));
        f.bloc.add(SendCodeEvent{"138", "login"});
        QVERIFY(f.waitFor(3));
        // The second Loading equals the current state and is not published again.
        QCOMPARE(f.published, QStringList({"Loading", "CodeSent(9)", "Success(,t)"}));
    }

    void closedBlocPublishesNothingMore()
    {
        ScriptedResponse slow =
            ScriptedResponse::json(200, QByteArray(R"({"data":{"token":"t"}})"));
        slow.delayBeforeHeaders = 200ms;
        m_server->on("POST", "/api/v1/auth/login/code", slow);
        BlocFixture f(m_server->host());
        f.bloc.add(LoginByCodeEvent{"138", "1"});
        QVERIFY(QTest::qWaitFor([&] { return m_server->requests().size() == 1; }, 5000));
        // Closed while the login's response is held back; the 400 ms wait outlasts the 200 ms
        // delay, so a late Success would have been recorded had closing not ended publication.
        f.bloc.close();
        QTest::qWait(400);
        QCOMPARE(f.published, QStringList{"Loading"});
    }
};

// Runs under a QCoreApplication, which gives the waits and sockets their event loop without any
// window system.
QTEST_GUILESS_MAIN(TestAuthBloc)
#include "tst_auth_bloc.moc"
