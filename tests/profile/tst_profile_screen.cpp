// The "我" page's state against the real chat server: the load, the nickname and bio edits,
// the password change and the logout.

#include "chat_server/chat_fixture.h"
#include "core/network/api_client.h"
#include "core/storage/memory_backend.h"
#include "core/storage/secure_storage.h"
#include "core/ui/transient_messages.h"
#include "features/auth/auth_bloc.h"
#include "features/auth/profile_screen_state.h"
#include "support/await.h"
#include "support/log_capture.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace corvella;
using chat_testing::Account;
using chat_testing::ChatFixture;
using testing_support::await;
using Dialog = ProfileScreenState::Dialog;

namespace {

// The same phone and password are used to register the user and, in passwordLogin, to test which
// password the server accepts.
const QString kPhone = QStringLiteral("13800138000");
const QString kPassword = QStringLiteral("secret-1");

// One signed-in user's client pieces around a profile page.
struct ProfileWorld {
    // Members are built in declaration order, so the chat server and storage exist before the
    // client objects that the constructor builds on them.
    ChatFixture server;
    Account me;
    // Storage is backed by memory only; each ProfileWorld starts with an empty store.
    SecureStorage storage{std::make_unique<MemoryBackend>()};
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<AuthBloc> bloc;
    // Constructed with a four-second duration, so a message shown during a test is still visible
    // when the test checks it.
    TransientMessages messages{std::chrono::seconds(4)};
    std::unique_ptr<ProfileScreenState> state;

    // Registers the user on the real chat server and always stores the token. The user id is
    // stored only when asked, and a non-empty apiHost points the client elsewhere while the server
    // helpers still reach the real server.
    explicit ProfileWorld(bool storeUserId = true, const QString &apiHost = {})
    {
        me = server.registerUser(kPhone, QStringLiteral("小明"), kPassword);
        await(storage.saveToken(me.token));
        if (storeUserId) {
            await(storage.saveUserId(me.id));
        }
        const QString host = apiHost.isEmpty() ? server.host() : apiHost;
        api = std::make_unique<ApiClient>(storage, QStringLiteral("https://") + host +
                                                       QStringLiteral("/api/v1"));
        bloc = std::make_unique<AuthBloc>(*api, storage);
        // The state is created unwired; the setters below connect it, and nothing loads until
        // start().
        state = std::make_unique<ProfileScreenState>();
        state->setApiClient(api.get());
        state->setSecureStorage(&storage);
        state->setAuthBloc(bloc.get());
        state->setMessages(&messages);
    }

    ~ProfileWorld()
    {
        // The state goes first, while the client, bloc and storage it points to still exist.
        state.reset();
        bloc->close();
        // The short wait lets queued events and pending answers run before the remaining members
        // are destroyed.
        QTest::qWait(20);
    }

    bool load()
    {
        // Returns false if loading has not ended within 10 seconds, so a QVERIFY on it fails
        // instead of hanging.
        state->start();
        return QTest::qWaitFor([this] { return !state->isLoading(); }, 10000);
    }

    bool settled()
    {
        // busy() covers a running edit, password change or logout request.
        return QTest::qWaitFor([this] { return !state->busy(); }, 10000);
    }

    QJsonObject serverProfile()
    {
        // Reads the profile straight from the server with the user's own token, bypassing the
        // client under test.
        return server.call("GET", QStringLiteral("/users/profile/") + me.id, {}, me.token)
            .data()
            .toObject();
    }

    int passwordLogin(const QString &password)
    {
        // No token is sent; only the returned status matters, 200 for an accepted password and 401
        // for a rejected one.
        return server
            .call("POST", QStringLiteral("/auth/login/password"),
                  {{"phone", kPhone},
                   {"password", password},
                   {"device_id", "d"},
                   {"platform", "web"}})
            .status;
    }
};

} // namespace

class ProfileScreenTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void loadShowsServerProfile();
    void failedLoadLeavesUsableEmptyProfile_data();
    void failedLoadLeavesUsableEmptyProfile();
    void editReachesServerAndScreen_data();
    void editReachesServerAndScreen();
    void blankNicknameIsNotSent();
    void editWhileRequestRunsIsIgnored();
    void failedEditClosesSilently();
    void pageGoneBeforeAnswerIsHarmless();
    void passwordCheckedBeforeSending_data();
    void passwordCheckedBeforeSending();
    void passwordChangeApplies();
    void passwordFailureKeepsDialog_data();
    void passwordFailureKeepsDialog();
    void passwordDialogOpensEmpty();
    void logoutAsksThenClearsStore();
};

void ProfileScreenTest::loadShowsServerProfile()
{
    ProfileWorld w;
    // The bio is set on the server before start(), so the load must pick it up.
    w.server.call("PUT", QStringLiteral("/users/profile"), {{"bio", "热爱生活"}}, w.me.token);
    // The page reports loading before start() has been called.
    QVERIFY(w.state->isLoading());
    QVERIFY(w.load());
    QCOMPARE(w.state->headerName(), QStringLiteral("小明"));
    QCOMPARE(w.state->nickname(), QStringLiteral("小明"));
    QCOMPARE(w.state->phone(), kPhone);
    QCOMPARE(w.state->bioText(), QStringLiteral("热爱生活"));
    // No avatar was ever set, so the URL is empty.
    QCOMPARE(w.state->avatarUrl(), QString());

    // Loaded once: a second start asks nothing.
    LogCapture log;
    w.state->start();
    // This waits long enough for a request to be logged if start() had sent one.
    QTest::qWait(100);
    QVERIFY(log.withPrefix(QStringLiteral("[API] GET")).isEmpty());
}

void ProfileScreenTest::failedLoadLeavesUsableEmptyProfile_data()
{
    QTest::addColumn<bool>("storeUserId");
    QTest::addColumn<QString>("storedUserId");
    QTest::addColumn<bool>("serverReachable");
    QTest::newRow("no user id stored") << false << QString() << true;
    // An id the server does not know gets an error answer, and the page must treat it like the
    // other failures.
    QTest::newRow("unknown user") << true << QStringLiteral("u999999") << true;
    // An id containing a path must not turn the profile request into another route.
    QTest::newRow("id with a path inside") << true << QStringLiteral("../friends") << true;
    QTest::newRow("server unreachable") << true << QString() << false;
}

void ProfileScreenTest::failedLoadLeavesUsableEmptyProfile()
{
    QFETCH(bool, storeUserId);
    QFETCH(QString, storedUserId);
    QFETCH(bool, serverReachable);
    // Port 1 on loopback: nothing listens, the connection is refused at once.
    ProfileWorld w(storeUserId, serverReachable ? QString() : QStringLiteral("localhost:1"));
    // Overwrites the id saved in the constructor, so the load uses the row's value.
    if (!storedUserId.isEmpty()) {
        await(w.storage.saveUserId(storedUserId));
    }
    LogCapture log;
    QVERIFY(w.load());
    // With no user id stored, the load ends without sending any request.
    if (!storeUserId) {
        QVERIFY(log.withPrefix(QStringLiteral("[API] ")).isEmpty());
    }
    // Every failure leaves the same placeholder header and bio with an empty nickname and phone.
    QCOMPARE(w.state->headerName(), QStringLiteral("未知"));
    QCOMPARE(w.state->nickname(), QString());
    QCOMPARE(w.state->phone(), QString());
    QCOMPARE(w.state->bioText(), QStringLiteral("未设置"));
    // A failed load shows no message.
    QVERIFY(!w.messages.visible());

    // The page stays usable: the editors open on the empty values.
    w.state->editNickname();
    QCOMPARE(w.state->dialog(), Dialog::Nickname);
    QCOMPARE(w.state->editText(), QString());
}

void ProfileScreenTest::editReachesServerAndScreen_data()
{
    QTest::addColumn<bool>("nickname");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("message");
    QTest::newRow("nickname trimmed") << true << QStringLiteral("  大明 ") << QStringLiteral("大明")
                                      << QStringLiteral("昵称修改成功");
    QTest::newRow("bio trimmed") << false << QStringLiteral("\n 你好 世界 \n")
                                 << QStringLiteral("你好 世界") << QStringLiteral("签名修改成功");
    // Whitespace trims to empty; it is still sent, and it clears the stored bio.
    QTest::newRow("blank bio clears it")
        << false << QStringLiteral("   ") << QString() << QStringLiteral("签名修改成功");
}

void ProfileScreenTest::editReachesServerAndScreen()
{
    QFETCH(bool, nickname);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QFETCH(QString, message);
    ProfileWorld w;
    // An old bio is put on the server first so the bio editor has something to prefill.
    w.server.call("PUT", QStringLiteral("/users/profile"), {{"bio", "旧签名"}}, w.me.token);
    QVERIFY(w.load());

    nickname ? w.state->editNickname() : w.state->editBio();
    // Each editor opens on the current loaded value.
    QCOMPARE(w.state->editText(), nickname ? QStringLiteral("小明") : QStringLiteral("旧签名"));
    // The spy is attached after the load, so it counts only the change made by this edit.
    QSignalSpy shown(w.state.get(), &ProfileScreenState::profileChanged);
    w.state->setEditText(typed);
    w.state->submit();
    // busy turns true at once on submit, before the server answers.
    QVERIFY(w.state->busy());
    QVERIFY(w.settled());

    QCOMPARE(w.state->dialog(), Dialog::None);
    QCOMPARE(w.messages.text(), message);
    QVERIFY(w.messages.success());
    // A successful edit signals the change once.
    QCOMPARE(shown.count(), 1);
    const QJsonObject onServer = w.serverProfile();
    if (nickname) {
        // The server holds the trimmed value, and the screen matches it.
        QCOMPARE(onServer.value(QStringLiteral("nickname")).toString(), stored);
        QCOMPARE(w.state->nickname(), stored);
        QCOMPARE(w.state->headerName(), stored);
    } else {
        QCOMPARE(onServer.value(QStringLiteral("bio")).toString(), stored);
        // A cleared bio shows as empty, not as "未设置", until the next load.
        QCOMPARE(w.state->bioText(), stored);
    }
}

void ProfileScreenTest::blankNicknameIsNotSent()
{
    ProfileWorld w;
    QVERIFY(w.load());
    w.state->editNickname();
    // Spaces and a tab trim to an empty nickname.
    w.state->setEditText(QStringLiteral(" \t "));
    LogCapture log;
    w.state->submit();
    QTest::qWait(100);
    // The nickname dialog stays open and the request is never sent.
    QCOMPARE(w.state->dialog(), Dialog::Nickname);
    QVERIFY(!w.state->busy());
    QVERIFY(log.withPrefix(QStringLiteral("[API] ")).isEmpty());
    QCOMPARE(w.state->nickname(), QStringLiteral("小明"));
}

void ProfileScreenTest::editWhileRequestRunsIsIgnored()
{
    ProfileWorld w;
    QVERIFY(w.load());
    w.state->editNickname();
    w.state->setEditText(QStringLiteral("大明"));
    LogCapture log;
    // The first submit starts the request; the calls below arrive while it is still running.
    w.state->submit();
    // A second "确定" and a click outside while the request runs: neither sends nor closes.
    w.state->submit();
    w.state->dismissDialog();
    QCOMPARE(w.state->dialog(), Dialog::Nickname);
    // Nor does another dialog open over it.
    w.state->changePassword();
    QCOMPARE(w.state->dialog(), Dialog::Nickname);
    QVERIFY(w.settled());
    // Once the request ends, the dialog closes as on any successful edit.
    QCOMPARE(w.state->dialog(), Dialog::None);
    // Only one update was sent despite the second submit.
    QCOMPARE(log.withPrefix(QStringLiteral("[API] PUT /users/profile")).size(), 1);
}

void ProfileScreenTest::failedEditClosesSilently()
{
    ProfileWorld w;
    QVERIFY(w.load());
    // The session ends on the server: the update is refused.
    w.server.call("POST", QStringLiteral("/auth/logout"), {}, w.me.token);
    w.state->editBio();
    w.state->setEditText(QStringLiteral("新签名"));
    w.state->submit();
    QVERIFY(w.settled());
    // Even when the update fails, the dialog closes and no message is shown.
    QCOMPARE(w.state->dialog(), Dialog::None);
    QCOMPARE(w.state->bioText(), QString());
    QVERIFY(!w.messages.visible());
}

void ProfileScreenTest::pageGoneBeforeAnswerIsHarmless()
{
    ProfileWorld w;
    // The page is destroyed while its load request is still in flight.
    w.state->start();
    w.state.reset();
    // The wait gives the orphaned answer time to arrive with no page left to receive it.
    QTest::qWait(300);

    // A fresh page built without an auth bloc still loads and edits.
    w.state = std::make_unique<ProfileScreenState>();
    w.state->setApiClient(w.api.get());
    w.state->setSecureStorage(&w.storage);
    w.state->setMessages(&w.messages);
    QVERIFY(w.load());
    w.state->editNickname();
    w.state->setEditText(QStringLiteral("大明"));
    w.state->submit();
    // Destroyed again, this time while the update is in flight.
    w.state.reset();
    QTest::qWait(300);
    // The answer for the destroyed page shows no message.
    QVERIFY(!w.messages.visible());
    // The server applied the change all the same.
    QCOMPARE(w.serverProfile().value(QStringLiteral("nickname")).toString(),
             QStringLiteral("大明"));
}

void ProfileScreenTest::passwordCheckedBeforeSending_data()
{
    QTest::addColumn<QString>("oldPassword");
    QTest::addColumn<QString>("newPassword");
    QTest::addColumn<QString>("expected");
    QTest::newRow("old missing") << QString() << QStringLiteral("newpass-2")
                                 << QStringLiteral("请输入旧密码");
    // Missing fields are checked before length, whitespace or equality.
    QTest::newRow("new missing") << kPassword << QString() << QStringLiteral("请输入新密码");
    // "abc12" has five characters, one short of the six required.
    QTest::newRow("new too short")
        << kPassword << QStringLiteral("abc12") << QStringLiteral("新密码至少需要6位");
    // Only the trailing space is wrong here; the password is otherwise long enough.
    QTest::newRow("new with trailing space")
        << kPassword << QStringLiteral("newpass-2 ") << QStringLiteral("新密码首尾不能有空格");
    QTest::newRow("new equals old")
        << kPassword << kPassword << QStringLiteral("新密码不能与旧密码相同");
}

void ProfileScreenTest::passwordCheckedBeforeSending()
{
    QFETCH(QString, oldPassword);
    QFETCH(QString, newPassword);
    QFETCH(QString, expected);
    ProfileWorld w;
    QVERIFY(w.load());
    w.state->changePassword();
    w.state->setOldPassword(oldPassword);
    w.state->setNewPassword(newPassword);
    LogCapture log;
    // Validation is local: no request is logged, the dialog stays open and both typed fields are
    // kept.
    w.state->submit();
    QTest::qWait(50);
    QVERIFY(log.withPrefix(QStringLiteral("[API] ")).isEmpty());
    QCOMPARE(w.state->passwordError(), expected);
    QCOMPARE(w.state->dialog(), Dialog::Password);
    QCOMPARE(w.state->oldPassword(), oldPassword);
    QCOMPARE(w.state->newPassword(), newPassword);
    QVERIFY(!w.messages.visible());
}

void ProfileScreenTest::passwordChangeApplies()
{
    ProfileWorld w;
    QVERIFY(w.load());
    w.state->changePassword();
    w.state->setOldPassword(kPassword);
    w.state->setNewPassword(QStringLiteral("newpass-2"));
    LogCapture log;
    w.state->submit();
    // busy is true while the change request runs.
    QVERIFY(w.state->busy());
    QVERIFY(w.settled());

    QCOMPARE(w.state->dialog(), Dialog::None);
    QCOMPARE(w.state->passwordError(), QString());
    QCOMPARE(w.messages.text(), QStringLiteral("密码修改成功"));
    QVERIFY(w.messages.success());
    // Afterwards the server accepts only the new password.
    QCOMPARE(w.passwordLogin(QStringLiteral("newpass-2")), 200);
    QCOMPARE(w.passwordLogin(kPassword), 401);
    // This session goes on; neither password reached a log line.
    QCOMPARE(await(w.storage.getToken()), std::optional<QString>(w.me.token));
    for (const QString &line : std::as_const(log.lines)) {
        QVERIFY2(!line.contains(QStringLiteral("newpass-2")) && !line.contains(kPassword),
                 qPrintable(line));
    }
}

void ProfileScreenTest::passwordFailureKeepsDialog_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("expected");
    // The row key chooses how the attempt fails: a wrong old password, a session ended on the
    // server, or an unreachable API host.
    QTest::newRow("wrong old password") << "wrong" << QStringLiteral("旧密码错误");
    QTest::newRow("session ended") << "session" << QStringLiteral("登录已失效，请重新登录");
    QTest::newRow("server unreachable")
        << "unreachable" << QStringLiteral("网络连接失败，请检查网络后重试");
}

void ProfileScreenTest::passwordFailureKeepsDialog()
{
    QFETCH(QString, failure);
    QFETCH(QString, expected);
    // Only the unreachable row points the client at port 1, so its profile load already fails;
    // load() still returns true because loading ends.
    ProfileWorld w(true, failure == QLatin1String("unreachable") ? QStringLiteral("localhost:1")
                                                                 : QString());
    QVERIFY(w.load());
    if (failure == QLatin1String("session")) {
        // The token is invalidated after the load, so only the password request runs into the
        // ended session.
        w.server.call("POST", QStringLiteral("/auth/logout"), {}, w.me.token);
    }
    const QString typedOld =
        failure == QLatin1String("wrong") ? QStringLiteral("not-my-password") : kPassword;
    w.state->changePassword();
    w.state->setOldPassword(typedOld);
    w.state->setNewPassword(QStringLiteral("newpass-2"));
    w.state->submit();
    QVERIFY(w.settled());

    // Each failure shows its own error inside the dialog, and both typed passwords stay in place.
    QCOMPARE(w.state->passwordError(), expected);
    QCOMPARE(w.state->dialog(), Dialog::Password);
    QCOMPARE(w.state->oldPassword(), typedOld);
    QCOMPARE(w.state->newPassword(), QStringLiteral("newpass-2"));
    // A message may be visible, but it must not be a success message.
    QVERIFY(!(w.messages.visible() && w.messages.success()));
    if (failure != QLatin1String("unreachable")) {
        // The password is unchanged on the server. The unreachable row is skipped because there
        // the client never reached it.
        QCOMPARE(w.passwordLogin(kPassword), 200);
    }
    if (failure == QLatin1String("wrong")) {
        // A wrong old password is not a lost session: the token stays.
        QCOMPARE(await(w.storage.getToken()), std::optional<QString>(w.me.token));
    }

    // Corrected and sent again from the same dialog, the change goes through.
    if (failure == QLatin1String("wrong")) {
        // Only the old password is corrected; the new one is still in the dialog from the first
        // attempt.
        w.state->setOldPassword(kPassword);
        w.state->submit();
        QVERIFY(w.settled());
        QCOMPARE(w.state->dialog(), Dialog::None);
        QCOMPARE(w.messages.text(), QStringLiteral("密码修改成功"));
    }
}

void ProfileScreenTest::passwordDialogOpensEmpty()
{
    ProfileWorld w;
    QVERIFY(w.load());
    w.state->changePassword();
    w.state->setOldPassword(QStringLiteral("typed"));
    w.state->setNewPassword(QStringLiteral("x"));
    // "x" fails the length check, so an error is set without any request.
    w.state->submit();
    QVERIFY(!w.state->passwordError().isEmpty());
    w.state->dismissDialog();
    QCOMPARE(w.state->dialog(), Dialog::None);

    // Reopening after dismissal clears both fields and the previous error.
    w.state->changePassword();
    QCOMPARE(w.state->dialog(), Dialog::Password);
    QCOMPARE(w.state->oldPassword(), QString());
    QCOMPARE(w.state->newPassword(), QString());
    QCOMPARE(w.state->passwordError(), QString());
}

void ProfileScreenTest::logoutAsksThenClearsStore()
{
    ProfileWorld w;
    QVERIFY(w.load());
    // Makes sure a device id exists, so the test can show that logout removes it too.
    await(w.storage.getOrCreateDeviceId());

    // Cancelled: nothing happens.
    w.state->logout();
    QCOMPARE(w.state->dialog(), Dialog::Logout);
    w.state->dismissDialog();
    QTest::qWait(50);
    // Dismissing the confirmation leaves the session in place.
    QVERIFY(await(w.storage.isLoggedIn()));

    w.state->logout();
    // Submitting the confirmation closes the dialog at once, before the logout completes.
    w.state->submit();
    QCOMPARE(w.state->dialog(), Dialog::None);
    // The logout completes through the bloc, which ends in the unauthenticated state.
    QVERIFY(QTest::qWaitFor(
        [&] { return std::holds_alternative<AuthUnauthenticated>(w.bloc->state()); }, 10000));
    // Token, user id and device id are all removed from the store.
    QCOMPARE(await(w.storage.getToken()), std::nullopt);
    QCOMPARE(await(w.storage.getUserId()), std::nullopt);
    QCOMPARE(await(w.storage.getDeviceId()), std::nullopt);
    // The server ended the session too.
    QCOMPARE(
        w.server.call("GET", QStringLiteral("/users/profile/") + w.me.id, {}, w.me.token).status,
        401);
}

// A full application object, unlike the transport test's GUI-less main.
QTEST_MAIN(ProfileScreenTest)
#include "tst_profile_screen.moc"
