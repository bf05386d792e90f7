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

// User search: runs only when asked (button or Enter), shows the last successful results, and
// sends friend requests with the fixed greeting. Nothing is searched while typing.
class SearchUserScreenState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(
        corvella::ApiClient *apiClient READ apiClient WRITE setApiClient NOTIFY dependenciesChanged)
    Q_PROPERTY(corvella::AppRouter *router READ router WRITE setRouter NOTIFY dependenciesChanged)
    Q_PROPERTY(corvella::TransientMessages *messages READ messages WRITE setMessages NOTIFY
                   dependenciesChanged)
    Q_PROPERTY(QString queryInput READ queryInput WRITE setQueryInput NOTIFY queryInputChanged)
    // Rows: userId, name, letter, phone.
    Q_PROPERTY(corvella::ContactListModel *results READ results CONSTANT)
    Q_PROPERTY(bool isSearching READ isSearching NOTIFY searchStateChanged)
    Q_PROPERTY(bool hasSearched READ hasSearched NOTIFY searchStateChanged)
    // "未找到用户" is shown: a search ended and there is nothing to list.
    Q_PROPERTY(bool showsNotFound READ showsNotFound NOTIFY searchStateChanged)
public:
    explicit SearchUserScreenState(QObject *parent = nullptr);

    ApiClient *apiClient() const { return m_api; }
    void setApiClient(ApiClient *api);
    AppRouter *router() const { return m_router; }
    void setRouter(AppRouter *router);
    TransientMessages *messages() const { return m_messages; }
    void setMessages(TransientMessages *messages);

    QString queryInput() const { return m_queryInput; }
    void setQueryInput(const QString &text);
    ContactListModel *results() const { return m_results; }
    bool isSearching() const { return m_isSearching; }
    bool hasSearched() const { return m_hasSearched; }
    bool showsNotFound() const;

    Q_INVOKABLE void search();
    Q_INVOKABLE void addFriend(int row);
    Q_INVOKABLE void back();

    // The same as the invokables, awaitable: a search completes when its answer was applied or
    // dropped; a request completes after its message was shown.
    QCoro::Task<> _search();
    QCoro::Task<> _addFriend(int row);

Q_SIGNALS:
    void dependenciesChanged();
    void queryInputChanged();
    void searchStateChanged();

private:
    void setSearchState(bool searching, bool searched);

    QPointer<ApiClient> m_api;
    QPointer<AppRouter> m_router;
    QPointer<TransientMessages> m_messages;
    QString m_queryInput;
    ContactListModel *m_results;
    bool m_isSearching = false;
    bool m_hasSearched = false;
    // Only the answer to the latest search started may land: an earlier query that answers
    // late is no longer what the user asked for, and its results are dropped.
    quint64 m_generation = 0;
};

} // namespace corvella
