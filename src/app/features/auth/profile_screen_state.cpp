#include "features/auth/profile_screen_state.h"

#include "core/log.h"

namespace corvella {

namespace {

const QString kNicknameKey = QStringLiteral("nickname");
const QString kBioKey = QStringLiteral("bio");

[[noreturn]] void missingDependency()
{
    throw std::runtime_error("the profile page was not handed its services");
}

QString tooShortText()
{
    return QStringLiteral("新密码至少需要6位");
}

QString changeFailedText()
{
    return QStringLiteral("密码修改失败，请稍后重试");
}

// Failures the page does not show still leave a trace for whoever debugs it.
void logFailure(const char *what, const std::exception &error)
{
    log::line(QStringLiteral("[PROFILE] ") + QLatin1String(what) + QStringLiteral(" failed: ") +
              log::maskTokens(QString::fromUtf8(error.what())));
}

} // namespace

ProfileScreenState::ProfileScreenState(QObject *parent) : QObject(parent)
{
}

ProfileScreenState::~ProfileScreenState() = default;

void ProfileScreenState::setApiClient(ApiClient *api)
{
    if (api != m_api) {
        m_api = api;
        Q_EMIT dependenciesChanged();
    }
}

void ProfileScreenState::setSecureStorage(SecureStorage *storage)
{
    if (storage != m_storage) {
        m_storage = storage;
        Q_EMIT dependenciesChanged();
    }
}

void ProfileScreenState::setAuthBloc(AuthBloc *bloc)
{
    if (bloc != m_authBloc) {
        m_authBloc = bloc;
        Q_EMIT dependenciesChanged();
    }
}

void ProfileScreenState::setMessages(TransientMessages *messages)
{
    if (messages != m_messages) {
        m_messages = messages;
        Q_EMIT dependenciesChanged();
    }
}

// ---- what the page shows ----

QString ProfileScreenState::text(const char *key) const
{
    return m_profile.value(QLatin1String(key)).toString();
}

QString ProfileScreenState::headerName() const
{
    const QJsonValue nickname = m_profile.value(kNicknameKey);
    return nickname.isString() ? nickname.toString() : QStringLiteral("未知");
}

QString ProfileScreenState::nickname() const
{
    return text("nickname");
}

QString ProfileScreenState::phone() const
{
    return text("phone");
}

QString ProfileScreenState::bioText() const
{
    const QJsonValue bio = m_profile.value(kBioKey);
    return bio.isString() ? bio.toString() : QStringLiteral("未设置");
}

QString ProfileScreenState::avatarUrl() const
{
    return text("avatar_url");
}

// ---- load ----

void ProfileScreenState::start()
{
    if (m_started) {
        return;
    }
    m_started = true;
    _loadProfile();
}

QCoro::Task<> ProfileScreenState::_loadProfile()
{
    QPointer<ProfileScreenState> self(this);
    QJsonObject loaded;
    try {
        if (!m_storage || !m_api) {
            missingDependency();
        }
        QPointer<ApiClient> api = m_api;
        const std::optional<QString> userId = co_await m_storage->getUserId();
        // A token stored without a user id: there is nobody to ask about, so the page shows
        // the empty profile, as after a failed load.
        if (self && api && userId && !userId->isEmpty()) {
            loaded = co_await api->getUserProfile(*userId);
        }
    } catch (const std::exception &error) {
        // Not shown to the user: the page stays usable with the empty profile.
        logFailure("load", error);
    }
    if (!self) {
        co_return;
    }
    m_profile = loaded;
    m_isLoading = false;
    Q_EMIT profileChanged();
    Q_EMIT isLoadingChanged();
}

// ---- dialogs ----

void ProfileScreenState::openDialog(Dialog dialog)
{
    if (m_dialog != Dialog::None) {
        return; // one dialog at a time; the open one is modal
    }
    ++m_dialogGeneration;
    m_dialog = dialog;
    Q_EMIT dialogChanged();
}

void ProfileScreenState::closeDialog()
{
    if (m_dialog == Dialog::None) {
        return;
    }
    m_dialog = Dialog::None;
    setBusy(false);
    Q_EMIT dialogChanged();
}

void ProfileScreenState::dismissDialog()
{
    if (m_busy) {
        return;
    }
    closeDialog();
}

void ProfileScreenState::setBusy(bool busy)
{
    if (busy != m_busy) {
        m_busy = busy;
        Q_EMIT busyChanged();
    }
}

void ProfileScreenState::editNickname()
{
    if (m_dialog != Dialog::None) {
        return;
    }
    // The server allows longer texts than this field; one set elsewhere starts cut to fit.
    setEditText(nickname().left(kNicknameMaxLength));
    openDialog(Dialog::Nickname);
}

void ProfileScreenState::editBio()
{
    if (m_dialog != Dialog::None) {
        return;
    }
    setEditText(text("bio").left(kBioMaxLength));
    openDialog(Dialog::Bio);
}

void ProfileScreenState::changePassword()
{
    if (m_dialog != Dialog::None) {
        return;
    }
    setOldPassword({});
    setNewPassword({});
    setPasswordError({});
    openDialog(Dialog::Password);
}

void ProfileScreenState::logout()
{
    openDialog(Dialog::Logout);
}

void ProfileScreenState::setEditText(const QString &text)
{
    if (text != m_editText) {
        m_editText = text;
        Q_EMIT editTextChanged();
    }
}

void ProfileScreenState::setOldPassword(const QString &text)
{
    if (text != m_oldPassword) {
        m_oldPassword = text;
        Q_EMIT oldPasswordChanged();
    }
}

void ProfileScreenState::setNewPassword(const QString &text)
{
    if (text != m_newPassword) {
        m_newPassword = text;
        Q_EMIT newPasswordChanged();
    }
}

void ProfileScreenState::setPasswordError(const QString &text)
{
    if (text != m_passwordError) {
        m_passwordError = text;
        Q_EMIT passwordErrorChanged();
    }
}

void ProfileScreenState::submit()
{
    if (m_busy) {
        return; // a second press while the request runs sends nothing more
    }
    switch (m_dialog) {
    case Dialog::None:
        return;
    case Dialog::Nickname:
        submitEdit(kNicknameKey);
        return;
    case Dialog::Bio:
        submitEdit(kBioKey);
        return;
    case Dialog::Password:
        submitPassword();
        return;
    case Dialog::Logout:
        closeDialog();
        if (m_authBloc) {
            m_authBloc->add(LogoutEvent{});
        }
        return;
    }
}

// ---- nickname and bio ----

void ProfileScreenState::submitEdit(const QString &key)
{
    const bool isNickname = key == kNicknameKey;
    const QString value = m_editText.trimmed();
    if (isNickname && value.isEmpty()) {
        return; // nothing to send; the dialog stays open
    }
    // The field refuses longer input; this only guards a caller that bypasses it.
    if (value.size() > (isNickname ? kNicknameMaxLength : kBioMaxLength)) {
        return;
    }
    setBusy(true);
    _updateProfile(key, value,
                   isNickname ? QStringLiteral("昵称修改成功") : QStringLiteral("签名修改成功"));
}

QCoro::Task<> ProfileScreenState::_updateProfile(QString key, QString value, QString successText)
{
    QPointer<ProfileScreenState> self(this);
    const quint64 generation = m_dialogGeneration;
    bool ok = false;
    try {
        if (!m_api) {
            missingDependency();
        }
        // Built apart: g++ 12 rejects a braced QJsonObject inside a co_await expression.
        QJsonObject body;
        body.insert(key, value);
        co_await m_api->updateProfile(body);
        ok = true;
    } catch (const std::exception &error) {
        logFailure("update", error);
    }
    if (!self) {
        co_return;
    }
    if (ok) {
        // The server holds the new value whatever became of the dialog meanwhile.
        m_profile.insert(key, value);
        Q_EMIT profileChanged();
    }
    if (generation != m_dialogGeneration) {
        co_return;
    }
    closeDialog();
    if (ok && m_messages) {
        m_messages->showSuccess(successText);
    }
}

// ---- password ----

QString ProfileScreenState::passwordChangedText()
{
    return QStringLiteral("密码修改成功");
}

QString ProfileScreenState::passwordCheck() const
{
    // Both as typed: spaces may be part of a password, and logging in sends it as typed.
    if (m_oldPassword.isEmpty()) {
        return QStringLiteral("请输入旧密码");
    }
    if (m_newPassword.isEmpty()) {
        return QStringLiteral("请输入新密码");
    }
    if (m_newPassword.size() < kPasswordMinLength) {
        return tooShortText();
    }
    // Hidden as dots, a space at either end goes unseen and would make the next login fail.
    if (m_newPassword.trimmed() != m_newPassword) {
        return QStringLiteral("新密码首尾不能有空格");
    }
    if (m_newPassword == m_oldPassword) {
        return QStringLiteral("新密码不能与旧密码相同");
    }
    return {};
}

void ProfileScreenState::submitPassword()
{
    const QString problem = passwordCheck();
    setPasswordError(problem);
    if (!problem.isEmpty()) {
        return;
    }
    setBusy(true);
    _changePassword(m_oldPassword, m_newPassword);
}

QString ProfileScreenState::passwordFailureText(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiFailure &error) {
        switch (error.kind()) {
        case ApiFailureKind::connectionTimeout:
        case ApiFailureKind::sendTimeout:
        case ApiFailureKind::receiveTimeout:
        case ApiFailureKind::connectionError:
        case ApiFailureKind::badCertificate:
            return QStringLiteral("网络连接失败，请检查网络后重试");
        case ApiFailureKind::badResponse:
            break;
        default:
            return changeFailedText();
        }
        const int status = error.response() ? error.response()->statusCode : 0;
        const QString msg =
            error.response()
                ? error.response()->data.toObject().value(QLatin1String("msg")).toString()
                : QString();
        if (msg == QLatin1String("incorrect password") || status == 403) {
            return QStringLiteral("旧密码错误");
        }
        if (msg == QLatin1String("password too short")) {
            return tooShortText();
        }
        if (status == 401) {
            return QStringLiteral("登录已失效，请重新登录");
        }
        if (status == 429) {
            return QStringLiteral("请求过于频繁，请稍后再试");
        }
        return changeFailedText();
    } catch (...) {
        return changeFailedText();
    }
}

QCoro::Task<> ProfileScreenState::_changePassword(QString oldPassword, QString newPassword)
{
    QPointer<ProfileScreenState> self(this);
    const quint64 generation = m_dialogGeneration;
    QString failure;
    try {
        if (!m_api) {
            missingDependency();
        }
        co_await m_api->changePassword(oldPassword, newPassword);
    } catch (const std::exception &error) {
        // The failure's text names the status and path, never a body: no password reaches it.
        logFailure("password change", error);
        failure = passwordFailureText(std::current_exception());
    }
    if (!self || generation != m_dialogGeneration) {
        co_return;
    }
    setBusy(false);
    if (!failure.isEmpty()) {
        // The dialog stays open with what was typed, so the user can correct and retry.
        setPasswordError(failure);
        co_return;
    }
    setOldPassword({});
    setNewPassword({});
    setPasswordError({});
    closeDialog();
    if (m_messages) {
        m_messages->showSuccess(passwordChangedText());
    }
}

} // namespace corvella
