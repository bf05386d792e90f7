#include "app_scope.h"

#include <QQmlEngine>

namespace corvella {

namespace {
QPointer<AppScope> &current()
{
    static QPointer<AppScope> scope;
    return scope;
}
} // namespace

AppScope::AppScope(Settings settings, Timings timings, SecureStorage *storage, QObject *parent)
    : QObject(parent), m_settings(std::move(settings)), m_timings(timings), m_storage(storage)
{
}

AppScope::~AppScope()
{
    // State managers first: their running handlers see isClosed() and stop before the services
    // they use go away.
    if (m_chat) {
        m_chat->close();
    }
    if (m_auth) {
        m_auth->close();
    }
    delete m_chat;
    delete m_auth;
    delete m_ws;
    delete m_api;
    delete m_router;
}

AppScope *AppScope::create(QQmlEngine *engine, QJSEngine *)
{
    // The entry installs the scope before loading QML. An engine that loads the module without
    // it (a tool, a test harness) still gets exactly one scope, built from the environment.
    if (!current()) {
        current() = new AppScope(Settings::fromEnvironment(), Timings{}, nullptr, engine);
    }
    QQmlEngine::setObjectOwnership(current(), QQmlEngine::CppOwnership);
    return current();
}

void AppScope::setInstance(AppScope *scope)
{
    current() = scope;
}

SecureStorage *AppScope::secureStorage()
{
    if (!m_storage) {
        m_storage = &SecureStorage::instance();
    }
    if (!m_created.contains(QStringLiteral("SecureStorage"))) {
        m_created << QStringLiteral("SecureStorage");
    }
    return m_storage;
}

ApiClient *AppScope::apiClient()
{
    if (!m_api) {
        SecureStorage *storage = secureStorage();
        m_api = new ApiClient(*storage, m_settings.restBase(), m_timings);
        m_created << QStringLiteral("ApiClient");
    }
    return m_api;
}

WebSocketService *AppScope::webSocketService()
{
    if (!m_ws) {
        SecureStorage *storage = secureStorage();
        m_ws = new WebSocketService(*storage, m_settings.wsAddress(), m_timings);
        m_created << QStringLiteral("WebSocketService");
    }
    return m_ws;
}

AuthBloc *AppScope::authBloc()
{
    if (!m_auth) {
        ApiClient *api = apiClient();
        m_auth = new AuthBloc(*api, *secureStorage());
        m_created << QStringLiteral("AuthBloc");
        // Sent from the event loop rather than from inside this getter, so that whoever looked
        // the bloc up (the login-state listener) is subscribed before the first state appears,
        // even with a store that answers without waiting.
        QMetaObject::invokeMethod(
            m_auth, [bloc = m_auth] { bloc->add(AuthCheckEvent{}); }, Qt::QueuedConnection);
    }
    return m_auth;
}

ChatBloc *AppScope::chatBloc()
{
    if (!m_chat) {
        ApiClient *api = apiClient();
        WebSocketService *ws = webSocketService();
        m_chat = new ChatBloc(*api, *ws, m_timings);
        m_created << QStringLiteral("ChatBloc");
    }
    return m_chat;
}

TransientMessages *AppScope::messages()
{
    if (!m_messages) {
        m_messages = new TransientMessages(m_timings.toastDuration, this);
    }
    return m_messages;
}

AppRouter *AppScope::router()
{
    if (!m_router) {
        m_router = new AppRouter(this);
    }
    return m_router;
}

} // namespace corvella
