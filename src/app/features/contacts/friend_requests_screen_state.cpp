/*
 * Backs the QML screen that lists pending friend requests. `start()` triggers a single load, which
 * asks the API for the "pending" list and fills the model with requestId, answerable, name and
 * letter rows. `accept` and `reject` both go through `answer()`, which sends the choice for that
 * row's id and then reloads the whole list. The services are held as QPointers and copied into
 * locals before each await, so a service or screen deleted meanwhile reads as null. `m_generation`
 * lets only the newest load write the model. `isLoading` starts true and turns false once a load
 * that is still the newest finishes, whether it succeeded or failed.
 */
#include "features/contacts/friend_requests_screen_state.h"

#include "core/log.h"
#include "core/network/api_client.h"
#include "core/ui/avatar_initials.h"
#include "core/ui/transient_messages.h"
#include "features/contacts/contact_records.h"
#include "router.h"

#include <QJsonArray>

namespace corvella {

namespace {
const QString kAccept = QStringLiteral("accept");
const QString kReject = QStringLiteral("reject");
} // namespace

// The four role names fix the model's columns; the maps built in `_load` must use exactly these
// keys or those columns stay empty.
FriendRequestsScreenState::FriendRequestsScreenState(QObject *parent)
    : QObject(parent),
      m_requests(new ContactListModel({QStringLiteral("requestId"), QStringLiteral("answerable"),
                                       QStringLiteral("name"), QStringLiteral("letter")},
                                      this))
{
}

void FriendRequestsScreenState::setApiClient(ApiClient *api)
{
    if (api != m_api) {
        m_api = api;
        Q_EMIT dependenciesChanged();
    }
}

void FriendRequestsScreenState::setRouter(AppRouter *router)
{
    if (router != m_router) {
        m_router = router;
        Q_EMIT dependenciesChanged();
    }
}

void FriendRequestsScreenState::setMessages(TransientMessages *messages)
{
    if (messages != m_messages) {
        m_messages = messages;
        Q_EMIT dependenciesChanged();
    }
}

void FriendRequestsScreenState::start()
{
    // A repeated call from QML does not start a second load; later reloads come only from
    // `answer()`.
    if (m_started) {
        return;
    }
    m_started = true;
    (void)_load();
}

void FriendRequestsScreenState::accept(int row)
{
    (void)answer(row, kAccept);
}

void FriendRequestsScreenState::reject(int row)
{
    (void)answer(row, kReject);
}

void FriendRequestsScreenState::back()
{
    if (m_router) {
        m_router->pop();
    }
}

QCoro::Task<> FriendRequestsScreenState::answer(int row, QString action)
{
    // The row is checked against the current count because the list may have been reloaded between
    // display and tap; an out-of-range row does nothing.
    if (row < 0 || row >= m_requests->count()) {
        co_return;
    }
    const QVariantMap request = m_requests->get(row);
    if (!request.value(QStringLiteral("answerable")).toBool()) {
        // Without a text id there is nothing to address the answer to; the server is not asked.
        log::line(
            QStringLiteral("[CONTACTS] friend request without an id: %1 not sent").arg(action));
        co_return;
    }
    // Copied before the await: once suspended, this object or the services may be destroyed, and
    // the QPointers then read as null instead of dangling.
    QPointer<ApiClient> api = m_api;
    QPointer<TransientMessages> messages = m_messages;
    QPointer<FriendRequestsScreenState> self(this);
    if (!api) {
        co_return;
    }
    try {
        co_await api->handleFriendRequest(request.value(QStringLiteral("requestId")).toString(),
                                          action);
    } catch (...) {
        // The transport has logged the failure; the list stays as it is, so the user can try
        // again.
        co_return;
    }
    // The answer took effect even if the screen was closed meanwhile: still say so.
    if (action == kAccept && messages) {
        messages->showSuccess(QStringLiteral("已接受好友请求"));
    }
    // `_load` reads and writes members, so it must not run once the screen object has been
    // destroyed during the request.
    if (!self) {
        co_return;
    }
    co_await _load();
}

QCoro::Task<> FriendRequestsScreenState::_load()
{
    QPointer<ApiClient> api = m_api;
    QPointer<FriendRequestsScreenState> self(this);
    // Incremented before awaiting. For example, two quick answers start loads 1 and 2; if load 1
    // finishes last, `m_generation` is already 2, so load 1 returns without touching the rows.
    const quint64 generation = ++m_generation;
    std::optional<QJsonArray> result;
    if (api) {
        try {
            result = co_await api->listFriends(QStringLiteral("pending"));
        } catch (...) {
            // Silent: the list keeps what it showed.
        }
    }
    // A failed or skipped request leaves `result` empty, so the rows stay as they were, but
    // `isLoading` below is still cleared.
    if (!self || generation != m_generation) {
        co_return;
    }
    if (result) {
        QList<QVariantMap> rows;
        rows.reserve(result->size());
        for (const QJsonValue &element : std::as_const(*result)) {
            const auto r = contact_records::FriendRequest::fromJson(element);
            // A request without an id gets an empty requestId and answerable false, which
            // `answer()` then refuses to send.
            rows.append({{QStringLiteral("requestId"), r.id.value_or(QString())},
                         {QStringLiteral("answerable"), r.id.has_value()},
                         {QStringLiteral("name"), r.name},
                         {QStringLiteral("letter"), AvatarInitials::letterOf(r.name)}});
        }
        m_requests->setRows(std::move(rows));
    }
    if (m_isLoading) {
        m_isLoading = false;
        Q_EMIT isLoadingChanged();
    }
}

} // namespace corvella
