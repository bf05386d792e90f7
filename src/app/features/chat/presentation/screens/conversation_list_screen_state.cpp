/*
 * Drives the conversation list screen: loads the list from ApiClient into ConversationListModel,
 * reloads it on some WebSocket frames, after a group is created and after a chat closes, and opens
 * screens through the router. Each load takes a serial from m_lastStarted, and only an answer
 * newer than the last one applied replaces the rows, so a slow older answer never overwrites a
 * newer list. refresh marks its serial so the pull indicator ends with its own load. Frames are
 * followed only after start().
 */
#include "features/chat/presentation/screens/conversation_list_screen_state.h"

#include "core/network/api_client.h"
#include "core/network/websocket_service.h"
#include "core/ui/transient_messages.h"
#include "router.h"

#include <QUrl>

#include <exception>

namespace corvella {

ConversationListScreenState::ConversationListScreenState(QObject *parent) : QObject(parent)
{
    // A created group appears only after the list is fetched again.
    connect(&m_createGroup, &CreateGroupForm::created, this,
            &ConversationListScreenState::reload);
    // The dialog closes either way; without a word the user could not tell a failure from a
    // success and would wait for a group that never comes.
    connect(&m_createGroup, &CreateGroupForm::creationFailed, this, [this] {
        if (m_messages) {
            m_messages->showError(createGroupFailedMessage());
        }
    });
}

ConversationListScreenState::~ConversationListScreenState()
{
    disconnect(m_frameSubscription);
}

void ConversationListScreenState::setApiClient(ApiClient *api)
{
    if (api == m_api) {
        return;
    }
    m_api = api;
    m_createGroup.setApiClient(api);
    Q_EMIT dependenciesChanged();
}

void ConversationListScreenState::setWebSocketService(WebSocketService *ws)
{
    if (ws == m_ws) {
        return;
    }
    // The old service's subscription is dropped first; a new one is made only once started, so
    // start() still decides the first subscription.
    disconnect(m_frameSubscription);
    m_ws = ws;
    if (m_started) {
        subscribe();
    }
    Q_EMIT dependenciesChanged();
}

void ConversationListScreenState::setRouter(AppRouter *router)
{
    if (router == m_router) {
        return;
    }
    m_router = router;
    Q_EMIT dependenciesChanged();
}

void ConversationListScreenState::setMessages(TransientMessages *messages)
{
    if (messages == m_messages) {
        return;
    }
    m_messages = messages;
    Q_EMIT dependenciesChanged();
}

void ConversationListScreenState::start()
{
    if (m_started) {
        return;
    }
    m_started = true;
    // Loading first, then subscribing, so frames that arrive are followed by further reloads.
    reload();
    subscribe();
}

void ConversationListScreenState::subscribe()
{
    disconnect(m_frameSubscription);
    if (m_ws) {
        // Tied to this object: the subscription ends when the screen goes away.
        m_frameSubscription = connect(m_ws, &WebSocketService::frameReceived, this,
                                      &ConversationListScreenState::onFrame);
    }
}

void ConversationListScreenState::onFrame(const QJsonObject &frame)
{
    // A frame without a string type reads as empty and is ignored like any other type.
    const QString type = frame.value(QLatin1String("type")).toString();
    if (type == QLatin1String("new_message") || type == QLatin1String("friend_accepted") ||
        type == QLatin1String("friend_request")) {
        reload();
    }
}

QCoro::Task<> ConversationListScreenState::loadConversations()
{
    // Every load gets a fresh, larger serial, so the newest request is always recognisable.
    return load(++m_lastStarted);
}

void ConversationListScreenState::reload()
{
    static_cast<void>(loadConversations());
}

void ConversationListScreenState::refresh()
{
    const quint64 serial = ++m_lastStarted;
    const bool wasRefreshing = refreshing();
    // A second refresh while one runs takes over the marker: with refreshes 3 and 4, load 3
    // finishing leaves the indicator on, and only load 4 clears it.
    m_refreshSerial = serial;
    if (!wasRefreshing) {
        Q_EMIT refreshingChanged();
    }
    static_cast<void>(load(serial));
}

QCoro::Task<> ConversationListScreenState::load(quint64 serial)
{
    QPointer<ConversationListScreenState> self(this);
    // Held as a QPointer across the await; without an ApiClient the load finishes at once with
    // nothing to apply.
    QPointer<ApiClient> api = m_api;
    std::optional<QJsonArray> records;
    if (api) {
        try {
            records = co_await api->listConversations();
        } catch (const std::exception &) {
            // Silent by design: the list keeps what it showed (the transport logged it).
        }
    }
    if (!self) {
        co_return;
    }
    // With loads 5 and 6, if 6 answers first it is applied and 5's later answer is ignored; a
    // failed load applies nothing.
    if (records && serial > m_lastApplied) {
        m_lastApplied = serial;
        m_conversations.replace(*records);
    }
    // Cleared by the first load to finish, whether or not its answer was applied.
    if (m_isLoading) {
        m_isLoading = false;
        Q_EMIT isLoadingChanged();
    }
    if (m_refreshSerial == serial) {
        m_refreshSerial = 0;
        Q_EMIT refreshingChanged();
    }
}

QString ConversationListScreenState::chatLocation(const QString &conversationId)
{
    // Percent-encoding keeps the id one path segment: "a/b" becomes "/chat/a%2Fb".
    return QStringLiteral("/chat/") + QString::fromLatin1(QUrl::toPercentEncoding(conversationId));
}

QVariantMap ConversationListScreenState::chatExtra(const ConversationRow &row)
{
    // rawAvatar is passed as the record had it, so a null avatar reaches the chat screen as
    // absent.
    return {{QStringLiteral("recipientName"), row.displayName},
            {QStringLiteral("recipientAvatar"), row.rawAvatar},
            {QStringLiteral("recipientId"), row.recipientId},
            {QStringLiteral("isGroup"), row.isGroup}};
}

void ConversationListScreenState::openConversation(int row)
{
    static_cast<void>(openConversationAndWait(row));
}

QCoro::Task<> ConversationListScreenState::openConversationAndWait(int row)
{
    if (!m_router || row < 0 || row >= m_conversations.count()) {
        co_return;
    }
    QPointer<ConversationListScreenState> self(this);
    // A copy, not a reference: a reload while the chat is open replaces the rows.
    const ConversationRow conversation = m_conversations.rows().at(row);
    co_await m_router->pushAndWait(chatLocation(conversation.conversationId),
                                   chatExtra(conversation));
    // Reading a chat clears its badge and may have dissolved a group: show the server's view.
    if (self) {
        // Awaited, so this task ends only after the list has been fetched again.
        co_await self->loadConversations();
    }
}

void ConversationListScreenState::openUserSearch()
{
    if (m_router) {
        m_router->push(QStringLiteral("/search-user"));
    }
}

} // namespace corvella
