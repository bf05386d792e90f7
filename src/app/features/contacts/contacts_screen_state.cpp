/*
 * Drives the contacts tab. start() launches the friends load and the pending count and, when a
 * WebSocket service is set, subscribes to its frames, which bump the count or reload the friends.
 * Each load is a coroutine holding QPointer copies of the client and of itself, so a state
 * destroyed mid-request is never touched. A generation counter drops answers overtaken by a later
 * load, and the built rows replace the whole model at once.
 */
#include "features/contacts/contacts_screen_state.h"

#include "core/network/api_client.h"
#include "core/network/websocket_service.h"
#include "core/ui/avatar_initials.h"
#include "features/contacts/contact_records.h"
#include "router.h"

#include <QJsonArray>
#include <QUrl>

namespace corvella {

namespace {
// The position picks the fallback avatar colour, so a friend's colour follows its place in the
// latest list.
QVariantMap friendRow(const contact_records::Friend &f, int position)
{
    return {
        {QStringLiteral("friendId"), f.id},
        {QStringLiteral("name"), f.name},
        {QStringLiteral("letter"), AvatarInitials::letterOf(f.name)},
        {QStringLiteral("phone"), f.phone},
        {QStringLiteral("avatar"), f.avatar.isString() ? f.avatar.toString() : QString()},
        {QStringLiteral("hasAvatar"), f.hasAvatar()},
        {QStringLiteral("avatarColor"), AvatarInitials::colorAt(position)},
        // Handed on unchanged to the chat screen, null included.
        {QStringLiteral("rawAvatar"), f.avatar.toVariant()},
    };
}
} // namespace

ContactsScreenState::ContactsScreenState(QObject *parent)
    : QObject(parent),
      m_friends(new ContactListModel({QStringLiteral("friendId"), QStringLiteral("name"),
                                      QStringLiteral("letter"), QStringLiteral("phone"),
                                      QStringLiteral("avatar"), QStringLiteral("hasAvatar"),
                                      QStringLiteral("avatarColor"), QStringLiteral("rawAvatar")},
                                     this))
{
}

ContactsScreenState::~ContactsScreenState()
{
    // Ends frame delivery as soon as destruction begins, before any member is torn down.
    QObject::disconnect(m_frameSubscription);
}

void ContactsScreenState::setApiClient(ApiClient *api)
{
    if (api != m_api) {
        m_api = api;
        Q_EMIT dependenciesChanged();
    }
}

void ContactsScreenState::setWebSocketService(WebSocketService *ws)
{
    if (ws != m_ws) {
        m_ws = ws;
        Q_EMIT dependenciesChanged();
    }
}

void ContactsScreenState::setRouter(AppRouter *router)
{
    if (router != m_router) {
        m_router = router;
        Q_EMIT dependenciesChanged();
    }
}

void ContactsScreenState::start()
{
    if (m_started) {
        return;
    }
    m_started = true;
    (void)_loadFriends();
    (void)_loadPendingCount();
    // Without a service at this moment there is never a subscription, even if one is set later.
    if (m_ws) {
        m_frameSubscription =
            connect(m_ws, &WebSocketService::frameReceived, this, &ContactsScreenState::_onFrame);
    }
}

void ContactsScreenState::refresh()
{
    (void)_loadFriends();
}

void ContactsScreenState::openFriendRequests()
{
    (void)_openFriendRequests();
}

void ContactsScreenState::openSearch()
{
    // Nothing is reloaded on return: a request sent from there only shows up here once the
    // other user accepts it (a "friend_accepted" frame) or on a pull-to-refresh.
    if (m_router) {
        m_router->push(QStringLiteral("/search-user"));
    }
}

QString ContactsScreenState::chatLocation(int row) const
{
    // The id fills exactly one path segment: a "/" or "?" in it must not change the route.
    const QString id = m_friends->value(row, QStringLiteral("friendId")).toString();
    // An id "a/b" becomes "/chat/a%2Fb".
    return QStringLiteral("/chat/") + QString::fromUtf8(QUrl::toPercentEncoding(id));
}

QVariantMap ContactsScreenState::chatExtra(int row) const
{
    // An out-of-range row gives an empty map, so every value but isGroup is an invalid QVariant.
    const QVariantMap f = m_friends->get(row);
    return {
        {QStringLiteral("recipientName"), f.value(QStringLiteral("name"))},
        {QStringLiteral("recipientAvatar"), f.value(QStringLiteral("rawAvatar"))},
        {QStringLiteral("recipientId"), f.value(QStringLiteral("friendId"))},
        {QStringLiteral("isGroup"), false},
    };
}

void ContactsScreenState::openChat(int row)
{
    if (!m_router || row < 0 || row >= m_friends->count()) {
        return;
    }
    m_router->push(chatLocation(row), chatExtra(row));
}

QCoro::Task<> ContactsScreenState::_openFriendRequests()
{
    // Copied before the first suspension, because the router or this state may be destroyed while
    // the requests screen is open. self is checked before any member is touched.
    QPointer<AppRouter> router = m_router;
    if (!router) {
        co_return;
    }
    QPointer<ContactsScreenState> self(this);
    co_await router->pushAndWait(QStringLiteral("/friend-requests"));
    if (!self) {
        co_return;
    }
    // Answers given there change both the friends and the waiting requests.
    (void)_loadFriends();
    (void)_loadPendingCount();
}

QCoro::Task<> ContactsScreenState::_loadFriends()
{
    QPointer<ApiClient> api = m_api;
    if (!api) {
        // Without a client the first load still counts as finished, so isLoading does not stay
        // true.
        finishFirstLoad();
        co_return;
    }
    QPointer<ContactsScreenState> self(this);
    // Taken before the request. If a refresh takes 3 and a frame's load then takes 4, an answer to
    // 3 that comes last is dropped.
    const quint64 generation = ++m_friendsGeneration;
    std::optional<QJsonArray> result;
    try {
        result = co_await api->listFriends();
    } catch (...) {
        // Silent: the list keeps what it showed.
    }
    // A stale load also skips finishFirstLoad, because the newer load ends the first-load state
    // itself.
    if (!self || generation != m_friendsGeneration) {
        co_return;
    }
    // On failure the old rows remain, but the first-load state still ends.
    if (result) {
        QList<QVariantMap> rows;
        rows.reserve(result->size());
        for (const QJsonValue &element : std::as_const(*result)) {
            // The size before the append is the new row's index and so its colour position.
            rows.append(friendRow(contact_records::Friend::fromJson(element), int(rows.size())));
        }
        m_friends->setRows(std::move(rows));
    }
    finishFirstLoad();
}

QCoro::Task<> ContactsScreenState::_loadPendingCount()
{
    QPointer<ApiClient> api = m_api;
    if (!api) {
        co_return;
    }
    QPointer<ContactsScreenState> self(this);
    const quint64 generation = ++m_pendingGeneration;
    try {
        const QJsonArray pending = co_await api->listFriends(QStringLiteral("pending"));
        if (self && generation == m_pendingGeneration) {
            setPendingCount(int(pending.size()));
        }
    } catch (...) {
        // Silent: the count keeps its value.
    }
}

void ContactsScreenState::_onFrame(const QJsonObject &frame)
{
    // Any other type, or a frame without a string type, is ignored.
    const QString type = frame.value(QLatin1String("type")).toString();
    if (type == QLatin1String("friend_request")) {
        // Counted locally without a fetch; the next count from the server replaces it.
        setPendingCount(m_pendingCount + 1);
    } else if (type == QLatin1String("friend_accepted")) {
        (void)_loadFriends();
    }
}

void ContactsScreenState::setPendingCount(int count)
{
    if (count != m_pendingCount) {
        m_pendingCount = count;
        Q_EMIT pendingCountChanged();
    }
}

void ContactsScreenState::finishFirstLoad()
{
    // Only the first finished load clears isLoading, and nothing sets it back to true.
    if (m_isLoading) {
        m_isLoading = false;
        Q_EMIT isLoadingChanged();
    }
}

} // namespace corvella
