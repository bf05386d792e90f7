#pragma once

#include "core/network/api_client.h"
#include "core/network/websocket_service.h"
#include "features/contacts/contact_list_model.h"
#include "router.h"

#include <QJsonObject>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

namespace corvella {

// The contacts tab: the accepted friends, the number of waiting friend requests (from the
// server, then kept up by "friend_request" frames), and the ways out to the requests screen,
// the user search and a one-to-one chat. Lives as long as the home screen.
class ContactsScreenState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(
        corvella::ApiClient *apiClient READ apiClient WRITE setApiClient NOTIFY dependenciesChanged)
    Q_PROPERTY(corvella::WebSocketService *webSocketService READ webSocketService WRITE
                   setWebSocketService NOTIFY dependenciesChanged)
    Q_PROPERTY(corvella::AppRouter *router READ router WRITE setRouter NOTIFY dependenciesChanged)
    // Rows: friendId, name, letter, phone, avatar (picture address text), hasAvatar,
    // avatarColor (by position).
    Q_PROPERTY(corvella::ContactListModel *friends READ friends CONSTANT)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(int pendingCount READ pendingCount NOTIFY pendingCountChanged)
public:
    explicit ContactsScreenState(QObject *parent = nullptr);
    ~ContactsScreenState() override;

    ApiClient *apiClient() const { return m_api; }
    void setApiClient(ApiClient *api);
    WebSocketService *webSocketService() const { return m_ws; }
    void setWebSocketService(WebSocketService *ws);
    AppRouter *router() const { return m_router; }
    void setRouter(AppRouter *router);

    ContactListModel *friends() const { return m_friends; }
    bool isLoading() const { return m_isLoading; }
    int pendingCount() const { return m_pendingCount; }

    // First display: both loads, then the frame subscription. Later calls do nothing.
    Q_INVOKABLE void start();
    // Pull-to-refresh: the friends only.
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void openFriendRequests();
    Q_INVOKABLE void openSearch();
    Q_INVOKABLE void openChat(int row);

    // The location and extra arguments that open a chat with the friend in `row`.
    QString chatLocation(int row) const;
    QVariantMap chatExtra(int row) const;

Q_SIGNALS:
    void dependenciesChanged();
    void isLoadingChanged();
    void pendingCountChanged();

private:
    QCoro::Task<> _loadFriends();
    QCoro::Task<> _loadPendingCount();
    QCoro::Task<> _openFriendRequests();
    void _onFrame(const QJsonObject &frame);
    void setPendingCount(int count);
    void finishFirstLoad();

    QPointer<ApiClient> m_api;
    QPointer<WebSocketService> m_ws;
    QPointer<AppRouter> m_router;
    ContactListModel *m_friends;
    QMetaObject::Connection m_frameSubscription;
    bool m_started = false;
    bool m_isLoading = true;
    int m_pendingCount = 0;
    // Loads overlap (frames, pull-to-refresh, the return from the requests screen): only the
    // answer of the latest one started may land, so an older, slower answer never replaces a
    // newer list.
    quint64 m_friendsGeneration = 0;
    quint64 m_pendingGeneration = 0;
};

} // namespace corvella
