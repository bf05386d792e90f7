#pragma once

#include "core/network/api_client.h"
#include "core/ui/transient_messages.h"
#include "features/contacts/contact_list_model.h"
#include "router.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

namespace corvella {

// The friend requests waiting for the user's answer, with accept and reject. Every answer
// reloads the whole list from the server; the contacts tab reloads when this screen closes.
class FriendRequestsScreenState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(
        corvella::ApiClient *apiClient READ apiClient WRITE setApiClient NOTIFY dependenciesChanged)
    Q_PROPERTY(corvella::AppRouter *router READ router WRITE setRouter NOTIFY dependenciesChanged)
    Q_PROPERTY(corvella::TransientMessages *messages READ messages WRITE setMessages NOTIFY
                   dependenciesChanged)
    // Rows: requestId, answerable (the server sent a text id), name, letter.
    Q_PROPERTY(corvella::ContactListModel *requests READ requests CONSTANT)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
public:
    explicit FriendRequestsScreenState(QObject *parent = nullptr);

    ApiClient *apiClient() const { return m_api; }
    void setApiClient(ApiClient *api);
    AppRouter *router() const { return m_router; }
    void setRouter(AppRouter *router);
    TransientMessages *messages() const { return m_messages; }
    void setMessages(TransientMessages *messages);

    ContactListModel *requests() const { return m_requests; }
    bool isLoading() const { return m_isLoading; }

    // First display.
    Q_INVOKABLE void start();
    Q_INVOKABLE void accept(int row);
    Q_INVOKABLE void reject(int row);
    Q_INVOKABLE void back();

    // The answer to the request in `row`; completes when the list has been reloaded (or at
    // once when nothing could be sent). Failures end it without a reload.
    QCoro::Task<> answer(int row, QString action);

Q_SIGNALS:
    void dependenciesChanged();
    void isLoadingChanged();

private:
    QCoro::Task<> _load();

    QPointer<ApiClient> m_api;
    QPointer<AppRouter> m_router;
    QPointer<TransientMessages> m_messages;
    ContactListModel *m_requests;
    bool m_started = false;
    bool m_isLoading = true;
    // Answers given quickly one after the other each reload; only the latest reload started
    // may land, so a slow earlier one cannot bring back a request already answered.
    quint64 m_generation = 0;
};

} // namespace corvella
