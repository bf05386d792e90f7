#include "features/auth/auth_bloc.h"

#include "core/log.h"
#include "core/network/api_client.h"
#include "core/network/api_failure.h"
#include "core/storage/secure_storage.h"

#include <QPointer>
#include <QRegularExpression>

#include <stdexcept>

namespace corvella {

namespace {

const QString kPlatform = QStringLiteral("web");
const QString kDeviceName = QStringLiteral("Web Browser");

// The shape checks of a login answer. Their texts must match none of _parseError's rules, so
// they carry no digits, no keywords and no quoted members.
[[noreturn]] void shapeFailure(const char *what)
{
    throw ApiTypeError(what);
}

bool missing(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull();
}

QJsonObject loginData(const QJsonObject &response)
{
    const QJsonValue data = response.value(QLatin1String("data"));
    if (!data.isObject()) {
        shapeFailure("The login answer holds no data object.");
    }
    return data.toObject();
}

QString tokenOf(const QJsonObject &data)
{
    const QJsonValue token = data.value(QLatin1String("token"));
    if (!token.isString()) {
        shapeFailure("The login answer holds no token text.");
    }
    return token.toString();
}

// "user_id", else "user"."id" when allowed, else the empty text; whatever is found must be text.
QString userIdOf(const QJsonObject &data, bool fallBackToUser)
{
    QJsonValue id = data.value(QLatin1String("user_id"));
    if (missing(id) && fallBackToUser) {
        const QJsonValue user = data.value(QLatin1String("user"));
        if (!missing(user)) {
            if (!user.isObject()) {
                shapeFailure("The login answer holds a user that is not an object.");
            }
            id = user.toObject().value(QLatin1String("id"));
        }
    }
    if (missing(id)) {
        return QString();
    }
    if (!id.isString()) {
        shapeFailure("The login answer holds a user id that is not text.");
    }
    return id.toString();
}

QString describe(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiFailure &f) {
        return f.toString();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QString();
}

// The error report for failures that do not become a state. The descriptions hold no token:
// transport failures never carry bodies or headers, store failures never carry values.
void report(const char *handler, const std::exception_ptr &failure)
{
    log::line(
        QStringLiteral("[AUTH] %1 failed: %2").arg(QLatin1String(handler), describe(failure)));
}

} // namespace

AuthBloc::AuthBloc(ApiClient &api, SecureStorage &storage, QObject *parent)
    : Bloc(AuthInitial{}, parent), m_api(api), m_storage(storage)
{
    on<AuthCheckEvent>([this](AuthCheckEvent e) { return _onCheck(e); });
    on<SendCodeEvent>([this](SendCodeEvent e) { return _onSendCode(std::move(e)); });
    on<RegisterEvent>([this](RegisterEvent e) { return _onRegister(std::move(e)); });
    on<LoginByCodeEvent>([this](LoginByCodeEvent e) { return _onLoginByCode(std::move(e)); });
    on<LoginByPasswordEvent>(
        [this](LoginByPasswordEvent e) { return _onLoginByPassword(std::move(e)); });
    on<LogoutEvent>([this](LogoutEvent e) { return _onLogout(e); });
}

QCoro::Task<> AuthBloc::_onCheck(AuthCheckEvent)
{
    QPointer<AuthBloc> self(this);
    SecureStorage &storage = m_storage;
    try {
        const bool loggedIn = co_await storage.isLoggedIn();
        if (!self || isClosed()) {
            co_return;
        }
        if (!loggedIn) {
            publish(AuthUnauthenticated{});
            co_return;
        }
        const auto userId = co_await storage.getUserId();
        if (!self || isClosed()) {
            co_return;
        }
        const auto token = co_await storage.getToken();
        if (!self || isClosed()) {
            co_return;
        }
        publish(AuthSuccess{userId.value_or(QString()), token.value_or(QString())});
    } catch (...) {
        // The login screen is shown from the start and stays usable; only the report remains.
        report("check", std::current_exception());
    }
}

QCoro::Task<> AuthBloc::_onSendCode(SendCodeEvent event)
{
    QPointer<AuthBloc> self(this);
    ApiClient &api = m_api;
    publish(AuthLoading{});
    QString message;
    try {
        const QJsonObject response = co_await api.sendCode(event.phone, event.purpose);
        if (!self || isClosed()) {
            co_return;
        }
        const QJsonValue data = response.value(QLatin1String("data"));
        QJsonValue code;
        if (data.isObject()) {
            code = data.toObject().value(QLatin1String("code"));
        } else if (!missing(data)) {
            shapeFailure("The code answer holds data that is not an object.");
        }
        if (!missing(code) && !code.isString()) {
            shapeFailure("The code answer holds a code that is not text.");
        }
        publish(AuthCodeSentWithCode{code.toString()});
        co_return;
    } catch (...) {
        message = _parseError(std::current_exception());
    }
    if (self && !isClosed()) {
        publish(AuthError{message});
    }
}

QCoro::Task<> AuthBloc::_onRegister(RegisterEvent event)
{
    return _login(LoginKind::registration, QJsonObject{{"phone", event.phone},
                                                       {"code", event.code},
                                                       {"nickname", event.nickname},
                                                       {"password", event.password}});
}

QCoro::Task<> AuthBloc::_onLoginByCode(LoginByCodeEvent event)
{
    return _login(LoginKind::code, QJsonObject{{"phone", event.phone}, {"code", event.code}});
}

QCoro::Task<> AuthBloc::_onLoginByPassword(LoginByPasswordEvent event)
{
    return _login(LoginKind::password,
                  QJsonObject{{"phone", event.phone}, {"password", event.password}});
}

QCoro::Task<> AuthBloc::_login(LoginKind kind, QJsonObject body)
{
    QPointer<AuthBloc> self(this);
    ApiClient &api = m_api;
    SecureStorage &storage = m_storage;
    publish(AuthLoading{});
    QString message;
    try {
        const QString deviceId = co_await storage.getOrCreateDeviceId();
        if (!self || isClosed()) {
            co_return;
        }
        // The ApiClient writes the members in the order the server documents.
        body.insert(QStringLiteral("device_id"), deviceId);
        if (kind != LoginKind::password) {
            body.insert(QStringLiteral("device_name"), kDeviceName);
        }
        body.insert(QStringLiteral("platform"), kPlatform);

        QJsonObject response;
        switch (kind) {
        case LoginKind::password:
            response = co_await api.loginByPassword(body);
            break;
        case LoginKind::code:
            response = co_await api.loginByCode(body);
            break;
        case LoginKind::registration:
            response = co_await api.register_(body);
            break;
        }
        if (!self || isClosed()) {
            co_return;
        }
        const QJsonObject data = loginData(response);
        co_await _saveLoginResult(data);
        if (!self || isClosed()) {
            co_return;
        }
        // Only the code login publishes the "user"."id" stand-in; the other two store it but
        // publish an empty user id. The rest of the client reads the id from the store.
        publish(AuthSuccess{userIdOf(data, kind == LoginKind::code), tokenOf(data)});
        co_return;
    } catch (...) {
        message = _parseError(std::current_exception());
    }
    if (self && !isClosed()) {
        publish(AuthError{message});
    }
}

QCoro::Task<> AuthBloc::_saveLoginResult(QJsonObject data)
{
    // Both checks come before the first write: an answer that fails them stores nothing.
    const QString token = tokenOf(data);
    const QString userId = userIdOf(data, true);
    // Once the token is written the user id follows even if the bloc closes meanwhile: a
    // token stored without its user id would be worse than either.
    SecureStorage &storage = m_storage;
    co_await storage.saveToken(token);
    co_await storage.saveUserId(userId);
}

QCoro::Task<> AuthBloc::_onLogout(LogoutEvent)
{
    QPointer<AuthBloc> self(this);
    ApiClient &api = m_api;
    SecureStorage &storage = m_storage;
    std::exception_ptr serverFailure;
    try {
        co_await api.logout();
    } catch (...) {
        serverFailure = std::current_exception();
    }
    // The local logout happens whatever the server said, also when the bloc closed meanwhile:
    // the user asked for it.
    try {
        co_await storage.clearAll();
    } catch (...) {
        // The token may still be stored: saying "logged out" would be untrue.
        report("logout", std::current_exception());
        co_return;
    }
    if (self && !isClosed()) {
        publish(AuthUnauthenticated{});
    }
    if (serverFailure) {
        report("logout", serverFailure);
    }
}

QString AuthBloc::_parseError(const std::exception_ptr &failure)
{
    return _parseError(describe(failure));
}

QString AuthBloc::_parseError(const QString &failureText)
{
    static const QRegularExpression msg(QStringLiteral("\"msg\":\\s*\"([^\"]+)\""));
    if (const auto match = msg.match(failureText); match.hasMatch()) {
        return match.captured(1);
    }
    struct Rule {
        QString contains;
        QString result;
    };
    static const Rule rules[] = {
        {QStringLiteral("user not found"), QStringLiteral("手机号或密码错误")},
        {QStringLiteral("incorrect password"), QStringLiteral("密码错误")},
        {QStringLiteral("missing token"), QStringLiteral("请先登录")},
        {QStringLiteral("invalid code"), QStringLiteral("验证码错误")},
        {QStringLiteral("phone already registered"), QStringLiteral("该手机号已注册")},
        {QStringLiteral("please wait"), QStringLiteral("请等待60秒后再获取验证码")},
        {QStringLiteral("401"), QStringLiteral("手机号或密码错误")},
        {QStringLiteral("429"), QStringLiteral("请求过于频繁，请稍后再试")},
        {QStringLiteral("500"), QStringLiteral("服务器错误，请稍后重试")},
    };
    for (const Rule &rule : rules) {
        if (failureText.contains(rule.contains, Qt::CaseSensitive)) {
            return rule.result;
        }
    }
    return QStringLiteral("请求失败，请稍后重试");
}

} // namespace corvella
