#pragma once

#include "core/network/api_client.h"
#include "core/network/websocket_service.h"
#include "core/settings.h"
#include "core/storage/secure_storage.h"
#include "core/timings.h"
#include "core/ui/transient_messages.h"
#include "features/auth/auth_bloc.h"
#include "features/chat/chat_bloc.h"
#include "router.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace corvella {


// The composition root. Owns exactly one of each service and state manager, created on first
// lookup in dependency order and never replaced. QML reaches it as the singleton `AppScope`;
// screens read what they need from it and hand it to their C++ state objects.
class AppScope : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(corvella::AppRouter *router READ router CONSTANT)
    Q_PROPERTY(corvella::AuthBloc *authBloc READ authBloc CONSTANT)
    Q_PROPERTY(corvella::ApiClient *apiClient READ apiClient CONSTANT)
    Q_PROPERTY(corvella::SecureStorage *secureStorage READ secureStorage CONSTANT)
    Q_PROPERTY(corvella::WebSocketService *webSocketService READ webSocketService CONSTANT)
    Q_PROPERTY(corvella::ChatBloc *chatBloc READ chatBloc CONSTANT)
    Q_PROPERTY(corvella::TransientMessages *messages READ messages CONSTANT)
    Q_PROPERTY(int countdownTick READ countdownTick CONSTANT)
public:
    // `storage` is the process-wide store unless a test hands in its own (not owned then).
    explicit AppScope(Settings settings, Timings timings = {}, SecureStorage *storage = nullptr,
                      QObject *parent = nullptr);
    ~AppScope() override;

    // The instance QML sees; the entry installs it before loading ParlomoApp.
    static AppScope *create(QQmlEngine *, QJSEngine *);
    static void setInstance(AppScope *scope);

    SecureStorage *secureStorage();
    ApiClient *apiClient();
    WebSocketService *webSocketService();
    AuthBloc *authBloc();
    ChatBloc *chatBloc();
    AppRouter *router();
    TransientMessages *messages();

    int countdownTick() const { return int(m_timings.countdownTick.count()); }

    const Timings &timings() const { return m_timings; }
    const Settings &settings() const { return m_settings; }

    // Which lazily created members exist so far (tests check the creation order).
    QStringList created() const { return m_created; }

private:
    Settings m_settings;
    Timings m_timings;
    SecureStorage *m_storage = nullptr;
    ApiClient *m_api = nullptr;
    WebSocketService *m_ws = nullptr;
    AuthBloc *m_auth = nullptr;
    ChatBloc *m_chat = nullptr;
    AppRouter *m_router = nullptr;
    TransientMessages *m_messages = nullptr;
    QStringList m_created;
};

} // namespace corvella
