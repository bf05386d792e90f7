// How the login and register screens react to the states AuthBloc publishes, with the real
// AuthBloc talking to the TLS test server.

#include "features/auth/login_screen_state.h"
#include "features/auth/register_screen_state.h"
#include "router.h"
#include "sign_in_fixture.h"

#include <QSignalSpy>
#include <QTest>

using namespace corvella;
using corvella::server::ScriptedResponse;

namespace {
// Paths that the tests script answers for, and that they use to pick recorded requests out with
// requestsTo.
const QString kSendCode = QStringLiteral("/api/v1/auth/send-code");
const QString kLoginCode = QStringLiteral("/api/v1/auth/login/code");
const QString kLoginPassword = QStringLiteral("/api/v1/auth/login/password");
const QString kRegister = QStringLiteral("/api/v1/auth/register");

// A successful answer with a token and a user id. Both the login routes and the register route are
// given this body.
QJsonObject loginAnswer()
{
    return QJsonObject{{"data", QJsonObject{{"token", "tok"}, {"user_id", "u1"}}}};
}
} // namespace

class SignInReactionsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void codeLoginSendsTrimmedCodeAndSpinsWhileLoading();
    void passwordLoginSendsPasswordAsTyped();
    void invalidInputSendsNothing();
    void codeDialogForEveryPublishedCodeEvenEmpty();
    void failureShowsMessageAndKeepsCountdown();
    void onlyPublishedStatesCount();
    void registerSendsTrimmedFieldsAndGoesToChats();
};

void SignInReactionsTest::codeLoginSendsTrimmedCodeAndSpinsWhileLoading()
{
    SignInFixture f;
    ScriptedResponse slow = ScriptedResponse::json(200, loginAnswer());
    // Holding back the headers for 300 ms keeps the first request in flight, so loading can be
    // seen as true and a second press can land during it.
    slow.delayBeforeHeaders = std::chrono::milliseconds(300);
    f.server.enqueue("POST", kLoginCode, slow);

    LoginScreenState state;
    state.setAuthBloc(f.bloc.get());
    state.setMessages(&f.messages);
    // Loading should change twice: to true on the first press and back to false when the answer
    // comes. A count of exactly 2 shows the second press changed nothing.
    QSignalSpy loading(&state, &AuthScreenState::loadingChanged);
    state.setCodeTabPhone(QStringLiteral("+86 138 0013 8000"));
    // The padded code arrives as "12" and the phone "+86 138 0013 8000" arrives as "13800138000",
    // so the code is trimmed and the phone is reduced to its national digits.
    state.setCode(QStringLiteral(" 12 "));
    state.loginWithCode();
    QVERIFY(state.loading());

    // A second press while the first is under way sends nothing more.
    state.loginWithCode();
    QTRY_VERIFY(!state.loading());
    QCOMPARE(loading.size(), 2);
    const auto requests = f.requestsTo(kLoginCode);
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().json().value("phone").toString(), QStringLiteral("13800138000"));
    QCOMPARE(requests.first().json().value("code").toString(), QStringLiteral("12"));
    QVERIFY(std::holds_alternative<AuthSuccess>(f.bloc->state()));
    // A successful login puts up no message.
    QVERIFY(!f.messages.visible());
}

void SignInReactionsTest::passwordLoginSendsPasswordAsTyped()
{
    SignInFixture f;
    f.server.enqueue("POST", kLoginPassword, ScriptedResponse::json(200, loginAnswer()));
    LoginScreenState state;
    state.setAuthBloc(f.bloc.get());
    state.setTab(LoginScreenState::kPasswordTab);
    state.setPasswordTabPhone(QStringLiteral("13800138000"));
    // A password made only of spaces reaches the server as it was typed, unlike the trimmed code
    // and the trimmed register fields.
    state.setPassword(QStringLiteral("  "));
    state.loginWithPassword();
    QTRY_COMPARE(f.requestsTo(kLoginPassword).size(), 1);
    QCOMPARE(f.requestsTo(kLoginPassword).first().json().value("password").toString(),
             QStringLiteral("  "));
}

void SignInReactionsTest::invalidInputSendsNothing()
{
    SignInFixture f;
    LoginScreenState state;
    state.setAuthBloc(f.bloc.get());
    state.setMessages(&f.messages);
    // Ten digits, one fewer than the valid numbers used elsewhere, so validation stops both
    // actions before anything is sent.
    state.setCodeTabPhone(QStringLiteral("1380013800"));
    state.setCode(QStringLiteral("1234"));
    state.loginWithCode();
    QCOMPARE(f.messages.text(), QStringLiteral("请输入正确的手机号"));
    state.sendCode();
    // The countdown stays ready, so a send that is refused for bad input does not start the wait.
    QVERIFY(state.countdown()->ready());
    QTest::qWait(100);
    QVERIFY(f.server.requests().isEmpty());
    // The bloc never leaves its initial state, which shows no event was added.
    QVERIFY(std::holds_alternative<AuthInitial>(f.bloc->state()));
}

void SignInReactionsTest::codeDialogForEveryPublishedCodeEvenEmpty()
{
    SignInFixture f;
    f.server.enqueue("POST", kSendCode,
                     ScriptedResponse::json(200, QJsonObject{{"data", QJsonObject{{"code", "8642"}}}}));
    // The second answer is an empty object with no data.code, and it drives the empty-dialog case
    // below.
    f.server.enqueue("POST", kSendCode, ScriptedResponse::json(200, QJsonObject{}));

    LoginScreenState state;
    state.setAuthBloc(f.bloc.get());
    // A tick of 1 lets the countdown finish within the QTRY timeout, so the second sendCode
    // further down is allowed.
    state.setCountdownTick(1);
    state.setCodeTabPhone(QStringLiteral("13800138000"));
    state.sendCode();
    QTRY_VERIFY(state.codeDialogOpen());
    QCOMPARE(state.dialogCode(), QStringLiteral("8642"));
    QCOMPARE(f.requestsTo(kSendCode).first().json().value("purpose").toString(),
             QStringLiteral("login"));
    // Copies the code shown in the dialog into the code field and closes the dialog.
    state.fillCodeAndCloseDialog();
    QCOMPARE(state.code(), QStringLiteral("8642"));

    // Once the wait is over, a second request whose answer carries no code opens the dialog
    // again with an empty box, and filling empties the field.
    QTRY_VERIFY(state.countdown()->ready());
    state.sendCode();
    QTRY_VERIFY(state.codeDialogOpen());
    QCOMPARE(state.dialogCode(), QString());
    state.fillCodeAndCloseDialog();
    QCOMPARE(state.code(), QString());
}

void SignInReactionsTest::failureShowsMessageAndKeepsCountdown()
{
    SignInFixture f;
    f.server.enqueue("POST", kSendCode,
                     ScriptedResponse::json(429, QJsonObject{{"error", "too many"}}));
    RegisterScreenState state;
    state.setAuthBloc(f.bloc.get());
    state.setMessages(&f.messages);
    state.setPhoneInput(QStringLiteral("13800138000"));
    state.sendCode();
    QTRY_VERIFY(f.messages.visible());
    QVERIFY(!f.messages.success());
    // std::get throws if the bloc is not in AuthError, which fails the test as well.
    QCOMPARE(f.messages.text(), std::get<AuthError>(f.bloc->state()).message);
    QCOMPARE(f.requestsTo(kSendCode).first().json().value("purpose").toString(),
             QStringLiteral("register"));
    // The failure does not end the wait.
    QVERIFY(!state.countdown()->ready());
    // Time still remains, so the wait that started at sendCode was not reset when the request
    // failed.
    QVERIFY(state.countdown()->remaining() > 50);
    QVERIFY(!state.codeDialogOpen());
}

void SignInReactionsTest::onlyPublishedStatesCount()
{
    SignInFixture f;
    f.server.enqueue("POST", kSendCode, ScriptedResponse::json(500, QJsonObject{}));
    // The bloc is driven straight into AuthError before any screen exists.
    f.bloc->add(SendCodeEvent{QStringLiteral("13800138000"), QStringLiteral("login")});
    QTRY_VERIFY(std::holds_alternative<AuthError>(f.bloc->state()));

    // A screen created while an error is current does not show it: it was not published to it.
    LoginScreenState state;
    // Messages are attached before the bloc on purpose. If attaching the bloc replayed the current
    // error, it would show up here.
    state.setMessages(&f.messages);
    state.setAuthBloc(f.bloc.get());
    QTest::qWait(50);
    QVERIFY(!f.messages.visible());
    QVERIFY(!state.loading());
}

void SignInReactionsTest::registerSendsTrimmedFieldsAndGoesToChats()
{
    SignInFixture f;
    f.server.enqueue("POST", kRegister, ScriptedResponse::json(200, loginAnswer()));
    AppRouter router;
    // The router starts at /register, so the move to /chats after success can be seen.
    router.go(QStringLiteral("/register"));
    RegisterScreenState state;
    state.setAuthBloc(f.bloc.get());
    state.setRouter(&router);
    state.setPhoneInput(QStringLiteral("138 0013 8000"));
    state.setNickname(QStringLiteral(" Ann "));
    state.setPassword(QStringLiteral(" pw "));
    state.setCode(QStringLiteral(" 5 "));
    state.register_();
    QTRY_COMPARE(router.location(), QStringLiteral("/chats"));
    const QJsonObject body = f.requestsTo(kRegister).first().json();
    QCOMPARE(body.value("phone").toString(), QStringLiteral("13800138000"));
    QCOMPARE(body.value("nickname").toString(), QStringLiteral("Ann"));
    // Unlike password login, register trims the password: " pw " is sent as "pw".
    QCOMPARE(body.value("password").toString(), QStringLiteral("pw"));
    QCOMPARE(body.value("code").toString(), QStringLiteral("5"));
}

QTEST_GUILESS_MAIN(SignInReactionsTest)
#include "tst_sign_in_reactions.moc"
