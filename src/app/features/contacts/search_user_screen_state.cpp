/*
 * Backs the user-search screen. The text typed in QML is stored in `queryInput`; `search()` trims
 * it and sends it, and the answer replaces the rows of the results model. `isSearching` and
 * `hasSearched` change together through `setSearchState`, and `showsNotFound` is derived from them
 * and the row count. All three share `searchStateChanged`, which also fires whenever the model's
 * count changes. `addFriend` sends a request for the row's userId and reports success or failure
 * through the messages service. QPointers are copied before awaiting, and a generation counter
 * lets only the newest search land.
 */
#include "features/contacts/search_user_screen_state.h"

#include "core/network/api_client.h"
#include "core/ui/avatar_initials.h"
#include "core/ui/transient_messages.h"
#include "features/contacts/contact_records.h"
#include "router.h"

#include <QJsonArray>

namespace corvella {

SearchUserScreenState::SearchUserScreenState(QObject *parent)
    : QObject(parent),
      m_results(new ContactListModel({QStringLiteral("userId"), QStringLiteral("name"),
                                      QStringLiteral("letter"), QStringLiteral("phone")},
                                     this))
{
    // `showsNotFound` depends on the row count, so a count change must re-notify it even when the
    // flags did not move.
    connect(m_results, &ContactListModel::countChanged, this,
            &SearchUserScreenState::searchStateChanged);
}

void SearchUserScreenState::setApiClient(ApiClient *api)
{
    if (api != m_api) {
        m_api = api;
        Q_EMIT dependenciesChanged();
    }
}

void SearchUserScreenState::setRouter(AppRouter *router)
{
    if (router != m_router) {
        m_router = router;
        Q_EMIT dependenciesChanged();
    }
}

void SearchUserScreenState::setMessages(TransientMessages *messages)
{
    if (messages != m_messages) {
        m_messages = messages;
        Q_EMIT dependenciesChanged();
    }
}

void SearchUserScreenState::setQueryInput(const QString &text)
{
    if (text != m_queryInput) {
        m_queryInput = text;
        Q_EMIT queryInputChanged();
    }
}

bool SearchUserScreenState::showsNotFound() const
{
    // For example: while a search runs this is false; before any search `hasSearched` is false, so
    // this is false too; after a search that leaves zero rows it is true.
    return !m_isSearching && m_hasSearched && m_results->count() == 0;
}

void SearchUserScreenState::search()
{
    (void)_search();
}

void SearchUserScreenState::addFriend(int row)
{
    (void)_addFriend(row);
}

void SearchUserScreenState::back()
{
    if (m_router) {
        m_router->pop();
    }
}

void SearchUserScreenState::setSearchState(bool searching, bool searched)
{
    if (searching != m_isSearching || searched != m_hasSearched) {
        m_isSearching = searching;
        m_hasSearched = searched;
        Q_EMIT searchStateChanged();
    }
}

QCoro::Task<> SearchUserScreenState::_search()
{
    const QString query = m_queryInput.trimmed();
    QPointer<ApiClient> api = m_api;
    // A blank query or a missing API returns before any state changes, so the earlier results and
    // flags stay.
    if (query.isEmpty() || !api) {
        co_return;
    }
    QPointer<SearchUserScreenState> self(this);
    const quint64 generation = ++m_generation;
    // `hasSearched` is cleared while searching, so `showsNotFound` stays false until the answer
    // lands.
    setSearchState(true, false);
    std::optional<QJsonArray> found;
    try {
        found = co_await api->searchUsers(query);
    } catch (...) {
        // Silent: the results of the previous successful search stay.
    }
    // A superseded search returns without calling `setSearchState`, leaving `isSearching` true for
    // the newer search to clear.
    if (!self || generation != m_generation) {
        co_return;
    }
    if (found) {
        QList<QVariantMap> rows;
        rows.reserve(found->size());
        for (const QJsonValue &element : std::as_const(*found)) {
            const auto user = contact_records::FoundUser::fromJson(element);
            rows.append({{QStringLiteral("userId"), user.id},
                         {QStringLiteral("name"), user.name},
                         {QStringLiteral("letter"), AvatarInitials::letterOf(user.name)},
                         {QStringLiteral("phone"), user.phone}});
        }
        m_results->setRows(std::move(rows));
    }
    // This also runs after a failure, so `hasSearched` becomes true; with no earlier rows,
    // `showsNotFound` then turns true.
    setSearchState(false, true);
}

QCoro::Task<> SearchUserScreenState::_addFriend(int row)
{
    QPointer<ApiClient> api = m_api;
    QPointer<TransientMessages> messages = m_messages;
    // The row is checked against the current count because a later search may have replaced the
    // rows.
    if (!api || row < 0 || row >= m_results->count()) {
        co_return;
    }
    // The id is read before the await, so a search that replaces the rows meanwhile does not
    // change which user receives the request.
    const QString userId = m_results->value(row, QStringLiteral("userId")).toString();
    bool sent = false;
    try {
        co_await api->sendFriendRequest(userId);
        sent = true;
    } catch (...) {
    }
    // The outcome is worth reading even when the screen was closed meanwhile.
    if (messages) {
        if (sent) {
            messages->showSuccess(QStringLiteral("好友请求已发送！"));
        } else {
            messages->showError(QStringLiteral("发送失败"));
        }
    }
}

} // namespace corvella
