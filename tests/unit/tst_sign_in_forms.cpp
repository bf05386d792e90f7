// The input rules of the login and register screens, checked on their state objects alone.

#include "core/ui/transient_messages.h"
#include "features/auth/login_screen_state.h"
#include "features/auth/phone_number.h"
#include "features/auth/register_screen_state.h"

#include <QSignalSpy>
#include <QTest>

using namespace corvella;

namespace {

// Returns the message a check produced, or an empty string when the check produced an event. An
// empty result therefore means the input was accepted.
QString messageOf(const InputCheck &check)
{
    const auto *message = std::get_if<QString>(&check);
    return message ? *message : QString();
}

// Unwraps the check's event as kind E. On any other outcome it records a test failure and returns
// a default E, so the caller's next comparison still runs.
template <typename E>
E eventOf(const InputCheck &check)
{
    if (const auto *event = std::get_if<AuthEvent>(&check)) {
        if (const auto *e = std::get_if<E>(event)) {
            return *e;
        }
    }
    QTest::qFail("no event of the expected kind", __FILE__, __LINE__);
    return E{};
}

} // namespace

class SignInFormsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void phoneNormalisation_data();
    void phoneNormalisation();
    void loginCodeRule_data();
    void loginCodeRule();
    void loginPasswordSentAsTyped();
    void tabsKeepSeparatePhones();
    void registerChecksInOrder_data();
    void registerChecksInOrder();
    void registerTrimsWhatItSends();
    void sendCodeNeedsValidPhoneAndStartsCountdown();
    void countdownLabelsOverTime();
    void codeDialogFillsAndCloses();
    void invalidInputShowsRedMessage();
};

void SignInFormsTest::phoneNormalisation_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("normalised");
    QTest::addColumn<bool>("valid");

    // Normalising removes every +86 and all white space, inner spaces and tabs included. Validity
    // only needs eleven or more characters of any kind: ten digits fail, while eleven letters and
    // sixteen digits pass.
    QTest::newRow("country code and groups") << "+86 138 0013 8000" << "13800138000" << true;
    QTest::newRow("surrounding white space") << "\t 13800138000 \n" << "13800138000" << true;
    // +86 is removed wherever it appears, not only at the start.
    QTest::newRow("every +86 removed") << "+8613800+86138000" << "13800138000" << true;
    QTest::newRow("ten digits") << "1380013800" << "1380013800" << false;
    QTest::newRow("ten digits padded by spaces") << "138 0013 800 " << "1380013800" << false;
    QTest::newRow("eleven letters") << "abcdefghijk" << "abcdefghijk" << true;
    QTest::newRow("no upper limit") << "1380013800012345" << "1380013800012345" << true;
    QTest::newRow("only the code") << "+86" << "" << false;
}

void SignInFormsTest::phoneNormalisation()
{
    QFETCH(QString, typed);
    QFETCH(QString, normalised);
    QFETCH(bool, valid);
    QCOMPARE(phone_number::normalise(typed), normalised);
    QCOMPARE(phone_number::isValid(phone_number::normalise(typed)), valid);

    // Both screens take their numbers through the same rule.
    LoginScreenState login;
    login.setCodeTabPhone(typed);
    login.setPasswordTabPhone(typed);
    QCOMPARE(login.phone(), normalised);
    QCOMPARE(login.phone2(), normalised);
    RegisterScreenState reg;
    reg.setPhoneInput(typed);
    QCOMPARE(reg.phone(), normalised);
}

void SignInFormsTest::loginCodeRule_data()
{
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message"); // empty: accepted
    QTest::addColumn<QString>("sentCode");

    // Each row gives the exact input accepted or refused. message is empty when the check yields
    // an event, and sentCode is then the code that event must carry.
    QTest::newRow("two digits and a trailing space") << "13800138000" << "12 " << "请输入验证码" << "";
    QTest::newRow("two digits between spaces") << "13800138000" << " 12 " << "" << "12";
    QTest::newRow("empty code") << "13800138000" << "" << "请输入验证码" << "";
    QTest::newRow("six digits") << "+86 138 0013 8000" << "123456" << "" << "123456";
    // The phone is checked before the code, so an empty code with a ten-digit phone reports the
    // phone message.
    QTest::newRow("bad phone wins over bad code") << "1380013800" << "" << "请输入正确的手机号" << "";
}

void SignInFormsTest::loginCodeRule()
{
    QFETCH(QString, phone);
    QFETCH(QString, code);
    QFETCH(QString, message);
    QFETCH(QString, sentCode);

    LoginScreenState state;
    state.setCodeTabPhone(phone);
    state.setCode(code);
    const InputCheck check = state.codeLoginCheck();
    QCOMPARE(messageOf(check), message);
    // Every accepted row uses the same number in some form, so the event's phone is the normalised
    // eleven digits.
    if (message.isEmpty()) {
        const auto event = eventOf<LoginByCodeEvent>(check);
        QCOMPARE(event.phone, QStringLiteral("13800138000"));
        QCOMPARE(event.code, sentCode);
    }
}

void SignInFormsTest::loginPasswordSentAsTyped()
{
    LoginScreenState state;
    state.setPasswordTabPhone(QStringLiteral("13800138000"));
    QCOMPARE(messageOf(state.passwordLoginCheck()), QStringLiteral("请输入密码"));

    // The password is not trimmed. Three spaces pass the empty check and are sent as they are.
    state.setPassword(QStringLiteral("   "));
    QCOMPARE(eventOf<LoginByPasswordEvent>(state.passwordLoginCheck()).password,
             QStringLiteral("   "));
    state.setPassword(QStringLiteral(" secret "));
    QCOMPARE(eventOf<LoginByPasswordEvent>(state.passwordLoginCheck()).password,
             QStringLiteral(" secret "));

    // Setting a ten-digit phone after a valid one shows the phone is checked again on each call,
    // and the phone message wins over a filled password.
    state.setPasswordTabPhone(QStringLiteral("1380013800"));
    QCOMPARE(messageOf(state.passwordLoginCheck()), QStringLiteral("请输入正确的手机号"));
}

void SignInFormsTest::tabsKeepSeparatePhones()
{
    // A number typed on the code tab must not log in from the password tab.
    LoginScreenState state;
    state.setCodeTabPhone(QStringLiteral("13800138000"));
    state.setPassword(QStringLiteral("pw"));
    // Switching tabs does not copy the code tab's number into the password tab. That tab's phone
    // is still empty, so it fails the phone check.
    state.setTab(LoginScreenState::kPasswordTab);
    QCOMPARE(messageOf(state.passwordLoginCheck()), QStringLiteral("请输入正确的手机号"));
    state.setTab(LoginScreenState::kCodeTab);
    QCOMPARE(state.codeTabPhone(), QStringLiteral("13800138000"));
    QCOMPARE(state.password(), QStringLiteral("pw"));
}

void SignInFormsTest::registerChecksInOrder_data()
{
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("nickname");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");

    // The register check runs phone, nickname, password and code in that order and reports only
    // the first failure, as the all-empty row shows.
    QTest::newRow("all empty: phone first") << "" << "" << "" << "" << "请输入正确的手机号";
    QTest::newRow("nickname of spaces") << "13800138000" << "   " << "pw" << "1" << "请输入昵称";
    QTest::newRow("password empty") << "13800138000" << "Ann" << "" << "" << "请输入密码";
    QTest::newRow("code of spaces") << "13800138000" << "Ann" << "pw" << "  " << "请先获取验证码并输入";
    // Nickname and code are trimmed before their empty checks, but the password is not, so a
    // password of spaces passes.
    QTest::newRow("one-character code passes") << "13800138000" << "Ann" << "pw" << "7" << "";
    QTest::newRow("password of spaces passes") << "13800138000" << "Ann" << "   " << "7" << "";
}

void SignInFormsTest::registerChecksInOrder()
{
    QFETCH(QString, phone);
    QFETCH(QString, nickname);
    QFETCH(QString, password);
    QFETCH(QString, code);
    QFETCH(QString, message);

    RegisterScreenState state;
    state.setPhoneInput(phone);
    state.setNickname(nickname);
    state.setPassword(password);
    state.setCode(code);
    const InputCheck check = state.registerCheck();
    QCOMPARE(messageOf(check), message);
    if (message.isEmpty()) {
        QVERIFY(std::holds_alternative<AuthEvent>(check));
    }
}

void SignInFormsTest::registerTrimsWhatItSends()
{
    RegisterScreenState state;
    state.setPhoneInput(QStringLiteral(" +86 138 0013 8000"));
    state.setNickname(QStringLiteral("  Ann Lee "));
    state.setPassword(QStringLiteral(" pass word "));
    state.setCode(QStringLiteral(" 42 "));
    const auto event = eventOf<RegisterEvent>(state.registerCheck());
    // The sent event carries the normalised phone and the trimmed code, nickname and password.
    // Inner spaces stay.
    QCOMPARE(event, (RegisterEvent{QStringLiteral("13800138000"), QStringLiteral("42"),
                                   QStringLiteral("Ann Lee"), QStringLiteral("pass word")}));

    // A password of spaces passes the check yet is sent trimmed to an empty string.
    state.setPassword(QStringLiteral("   "));
    QCOMPARE(eventOf<RegisterEvent>(state.registerCheck()).password, QString());
}

void SignInFormsTest::sendCodeNeedsValidPhoneAndStartsCountdown()
{
    TransientMessages messages(std::chrono::seconds(4));
    LoginScreenState login;
    login.setMessages(&messages);
    login.setCodeTabPhone(QStringLiteral("1380013800"));
    // An invalid phone shows the phone message through the attached messages object and leaves the
    // countdown idle.
    login.sendCode();
    QCOMPARE(messages.text(), QStringLiteral("请输入正确的手机号"));
    QVERIFY(login.countdown()->ready());

    login.setCodeTabPhone(QStringLiteral("+86 138 0013 8000"));
    // For the login screen, sendCodeCheck builds an event with purpose login. sendCode then starts
    // a 60-second countdown.
    const auto event = std::get<SendCodeEvent>(std::get<AuthEvent>(login.sendCodeCheck()));
    QCOMPARE(event.phone, QStringLiteral("13800138000"));
    QCOMPARE(event.purpose, QStringLiteral("login"));
    login.sendCode();
    QCOMPARE(login.countdown()->remaining(), 60);
    QVERIFY(!login.countdown()->ready());

    RegisterScreenState reg;
    reg.setPhoneInput(QStringLiteral("13800138000"));
    QCOMPARE(std::get<SendCodeEvent>(std::get<AuthEvent>(reg.sendCodeCheck())).purpose,
             QStringLiteral("register"));
    // Each screen has its own countdown.
    QVERIFY(reg.countdown()->ready());
}

void SignInFormsTest::countdownLabelsOverTime()
{
    LoginScreenState state;
    // Shortens each countdown step so all 60 steps finish inside the 5000 ms wait below.
    state.setCountdownTick(10);
    state.setCodeTabPhone(QStringLiteral("13800138000"));
    CodeCountdown *countdown = state.countdown();
    QCOMPARE(countdown->label(), QStringLiteral("获取验证码"));

    QStringList labels;
    connect(countdown, &CodeCountdown::changed, this,
            [&] { labels << countdown->label(); });
    state.sendCode();
    // Starting the countdown emits changed once and moves the label straight to its 60-second
    // form.
    QCOMPARE(countdown->label(), QStringLiteral("60秒后重新获取"));

    // A second press while counting changes nothing.
    state.sendCode();
    QCOMPARE(labels.size(), 1);

    QTRY_VERIFY_WITH_TIMEOUT(countdown->ready(), 5000);
    // There are 61 labels: one from starting at 60, one per step from 59 down to 1, and the ready
    // label at the end.
    QCOMPARE(labels.size(), 61);
    QCOMPARE(labels.at(1), QStringLiteral("59秒后重新获取"));
    QCOMPARE(labels.at(59), QStringLiteral("1秒后重新获取"));
    QCOMPARE(labels.last(), QStringLiteral("获取验证码"));

    // Ready again: the next press starts a new full wait.
    state.sendCode();
    QCOMPARE(countdown->remaining(), 60);
}

void SignInFormsTest::codeDialogFillsAndCloses()
{
    LoginScreenState state;
    QSignalSpy dialog(&state, &AuthScreenState::codeDialogChanged);
    // Filling later copies the dialog's code over what was typed here and closes the dialog.
    state.setCode(QStringLiteral("typed"));
    state.showCodeDialog(QStringLiteral("654321"));
    QVERIFY(state.codeDialogOpen());
    QCOMPARE(state.dialogCode(), QStringLiteral("654321"));
    state.fillCodeAndCloseDialog();
    QVERIFY(!state.codeDialogOpen());
    QCOMPARE(state.code(), QStringLiteral("654321"));

    // An empty code still opens the dialog, and filling empties the field.
    state.showCodeDialog(QString());
    QVERIFY(state.codeDialogOpen());
    state.fillCodeAndCloseDialog();
    QCOMPARE(state.code(), QString());
    // Four emissions, one for each call: open, close, open, close.
    QCOMPARE(dialog.size(), 4);
}

void SignInFormsTest::invalidInputShowsRedMessage()
{
    TransientMessages messages(std::chrono::milliseconds(50));
    RegisterScreenState state;
    state.setMessages(&messages);
    state.setPhoneInput(QStringLiteral("13800138000"));
    // register_ runs the same ordered check. With only a valid phone set, the nickname message
    // comes first and is shown as an error.
    state.register_();
    QVERIFY(messages.visible());
    QVERIFY(!messages.success());
    QCOMPARE(messages.text(), QStringLiteral("请输入昵称"));
    // The 50 ms duration lets the message hide on its own within the 2 s retry window.
    QTRY_VERIFY_WITH_TIMEOUT(!messages.visible(), 2000);
}

QTEST_GUILESS_MAIN(SignInFormsTest)
#include "tst_sign_in_forms.moc"
