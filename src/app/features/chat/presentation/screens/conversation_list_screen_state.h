#pragma once

#include "core/network/api_client.h"
#include "core/network/websocket_service.h"
#include "core/ui/transient_messages.h"
#include "features/chat/presentation/screens/conversation_list_model.h"
#include "features/chat/presentation/screens/create_group_form.h"
#include "router.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace corvella {

// The "消息" tab: every conversation of the signed-in user in server order, kept current by
// reloading the whole list on the real-time frames that can change it and on the way back
// from a chat; the new-chat menu's actions and the create-group dialog.
class ConversationListScreenState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(corvella::ApiClient *apiClient READ apiClient WRITE setApiClient NOTIFY
                   dependenciesChanged)
    Q_PROPERTY(corvella::WebSocketService *webSocketService READ webSocketService WRITE
                   setWebSocketService NOTIFY dependenciesChanged)
    Q_PROPERTY(corvella::AppRouter *router READ router WRITE setRouter NOTIFY dependenciesChanged)
    Q_PROPERTY(corvella::TransientMessages *messages READ messages WRITE setMessages NOTIFY
                   dependenciesChanged)
    Q_PROPERTY(corvella::ConversationListModel *conversations READ conversations CONSTANT)
    Q_PROPERTY(corvella::CreateGroupForm *createGroup READ createGroup CONSTANT)
    // Set until the first load ends, whatever its outcome; never set again.
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    // A pull-to-refresh (or F5) load is running.
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshingChanged)
public:
    static QString createGroupFailedMessage() { return QStringLiteral("创建群聊失败"); }

    explicit ConversationListScreenState(QObject *parent = nullptr);
    ~ConversationListScreenState() override;

    ApiClient *apiClient() const { return m_api; }
    void setApiClient(ApiClient *api);
    WebSocketService *webSocketService() const { return m_ws; }
    void setWebSocketService(WebSocketService *ws);
    AppRouter *router() const { return m_router; }
    void setRouter(AppRouter *router);
    TransientMessages *messages() const { return m_messages; }
    void setMessages(TransientMessages *messages);

    ConversationListModel *conversations() { return &m_conversations; }
    CreateGroupForm *createGroup() { return &m_createGroup; }
    bool isLoading() const { return m_isLoading; }
    bool refreshing() const { return m_refreshSerial != 0; }

    // First display: the first load, then the frame subscription. QML calls it once the
    // screen's properties are set; a test calls it by hand. Runs once.
    void start();

    // The whole list again from the server. Loads may overlap; an answer older than one
    // already shown is dropped, so a slow early answer never replaces a newer list.
    QCoro::Task<> loadConversations();
    Q_INVOKABLE void reload();
    Q_INVOKABLE void refresh();

    // Pushes the chat of that row and reloads once the chat is closed.
    Q_INVOKABLE void openConversation(int row);
    QCoro::Task<> openConversationAndWait(int row);
    Q_INVOKABLE void openUserSearch();

    // "/chat/" + the id as exactly one path segment ("a/b?c" must not become a path and a query).
    static QString chatLocation(const QString &conversationId);
    // The four extra arguments the chat screen receives from this list.
    static QVariantMap chatExtra(const ConversationRow &row);

    void classBegin() override {}
    void componentComplete() override { start(); }

Q_SIGNALS:
    void dependenciesChanged();
    void isLoadingChanged();
    void refreshingChanged();

private:
    void onFrame(const QJsonObject &frame);
    void subscribe();
    QCoro::Task<> load(quint64 serial);

    QPointer<ApiClient> m_api;
    QPointer<WebSocketService> m_ws;
    QPointer<AppRouter> m_router;
    QPointer<TransientMessages> m_messages;
    QMetaObject::Connection m_frameSubscription;
    ConversationListModel m_conversations;
    CreateGroupForm m_createGroup;
    bool m_started = false;
    bool m_isLoading = true;
    quint64 m_lastStarted = 0; // serial of the newest load started
    quint64 m_lastApplied = 0; // serial of the load whose list is shown
    quint64 m_refreshSerial = 0; // the load the refresh indicator waits for, 0 for none
};

} // namespace corvella
