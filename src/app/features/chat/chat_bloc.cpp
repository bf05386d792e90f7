/*
 * Keeps chat messages per conversation and turns chat events and websocket frames into published
 * list states. The constructor registers a coroutine handler for each event type. Handlers replace
 * whole lists in m_messageCache through store and append, and publish a copy only when the touched
 * conversation is the current one. m_currentConversationId, set by each load, names the shown
 * conversation, and m_cacheOrder records each cached conversation once, in first-stored order.
 * New-message frames are queued as events, while recall frames change the cache at once.
 */
#include "features/chat/chat_bloc.h"

#include "core/network/api_client.h"
#include "core/network/frames.h"
#include "core/network/websocket_service.h"

#include <QCoroTimer>
#include <QJsonArray>
#include <QPointer>

#include <algorithm>
#include <stdexcept>

namespace corvella {

namespace {
// Keys read from frame payloads; the message id key is also written back into a payload before it
// is built.
const QString kConversationId = QStringLiteral("conversation_id");
const QString kMessageId = QStringLiteral("message_id");

// Runs a request whose answer nobody reads; its failure is deliberately ignored.
QCoro::Task<> ignoringFailure(QCoro::Task<QJsonObject> request)
{
    // Awaiting the task brings its exception here, where it is swallowed.
    try {
        co_await std::move(request);
    } catch (...) {
    }
}
} // namespace

ChatBloc::ChatBloc(ApiClient &api, WebSocketService &ws, Timings timings, Clock clock,
                   QObject *parent)
    : Bloc(ChatInitial{}, parent), m_api(api), m_ws(ws), m_timings(timings),
      m_clock(std::move(clock))
{
    // Each handler takes its event by value and returns the coroutine task that handles it.
    on<LoadMessagesEvent>([this](LoadMessagesEvent e) { return _onLoadMessages(std::move(e)); });
    on<LoadMoreMessagesEvent>(
        [this](LoadMoreMessagesEvent e) { return _onLoadMoreMessages(std::move(e)); });
    on<SendMessageEvent>([this](SendMessageEvent e) { return _onSendMessage(std::move(e)); });
    on<SendFileMessageEvent>(
        [this](SendFileMessageEvent e) { return _onSendFileMessage(std::move(e)); });
    on<TypingEvent>([this](TypingEvent e) { return _onTyping(std::move(e)); });
    on<MarkAsReadEvent>([this](MarkAsReadEvent e) { return _onMarkAsRead(std::move(e)); });
    on<RecallMessageEvent>([this](RecallMessageEvent e) { return _onRecallMessage(std::move(e)); });
    on<DeleteMessageEvent>([this](DeleteMessageEvent e) { return _onDeleteMessage(std::move(e)); });
    on<WsMessageReceivedEvent>(
        [this](WsMessageReceivedEvent e) { return _onWsMessage(std::move(e)); });

    // The connection is kept so that close() and the destructor can cut it, after which no frame
    // reaches _onFrame.
    m_frameSubscription =
        QObject::connect(&m_ws, &WebSocketService::frameReceived, this, &ChatBloc::_onFrame);
}

ChatBloc::~ChatBloc()
{
    // Disconnecting a connection that close() already cut does nothing more.
    QObject::disconnect(m_frameSubscription);
}

void ChatBloc::close()
{
    // The frame subscription is cut before the bloc closes; _onFrame also checks isClosed for any
    // frame already under way.
    QObject::disconnect(m_frameSubscription);
    Bloc::close();
}

MessageList ChatBloc::cachedMessages(const QString &conversationId) const
{
    // An unknown conversation gives an empty list; hasCache tells that apart from a cached empty
    // list.
    const auto it = m_messageCache.find(conversationId);
    return it == m_messageCache.end() ? MessageList{} : it->second;
}

bool ChatBloc::hasCache(const QString &conversationId) const
{
    return m_messageCache.find(conversationId) != m_messageCache.end();
}

MessageList ChatBloc::_currentMessages() const
{
    return cachedMessages(m_currentConversationId);
}

void ChatBloc::store(const QString &conversationId, MessageList list)
{
    // m_cacheOrder gets the id only on first insertion, so it never lists a conversation twice.
    auto [it, inserted] = m_messageCache.insert_or_assign(conversationId, std::move(list));
    if (inserted) {
        m_cacheOrder.append(conversationId);
    }
}

void ChatBloc::append(const QString &conversationId, const MessageModel &record)
{
    // The list is copied, extended and stored whole, so lists already published stay unchanged.
    MessageList list = cachedMessages(conversationId);
    list.append(record);
    store(conversationId, std::move(list));
}

// Every published list is a copy taken from the cache: QList shares its data until one side
// writes, and the cache only ever replaces whole lists, so a published list never changes.

QCoro::Task<> ChatBloc::_onLoadMessages(LoadMessagesEvent event)
{
    QPointer<ChatBloc> self(this);
    try {
        QString id = event.conversationId;
        if (!event.recipientId.isEmpty()) {
            QString resolved;
            try {
                // If resolving fails or yields an empty id, the event's own conversation id is
                // used.
                resolved = co_await m_api.getOrCreateConversation(event.recipientId);
            } catch (...) {
                // The event's id stays.
            }
            // The bloc may be destroyed or closed while the request is out; nothing may touch it
            // then.
            if (!self || isClosed()) {
                co_return;
            }
            if (!resolved.isEmpty()) {
                id = resolved;
            }
        }
        // Set before loading, so sends and reads that come meanwhile target this conversation.
        m_currentConversationId = id;

        const MessageList cached = cachedMessages(id);
        // A cached list is shown at once while the fresh page loads; with nothing cached, the
        // loading state is shown.
        if (!cached.isEmpty()) {
            publish(ChatMessagesLoaded{cached});
        } else {
            publish(ChatLoading{});
        }

        std::optional<MessageList> loaded;
        try {
            const QJsonArray page = co_await m_api.getMessages(id);
            if (!self || isClosed()) {
                co_return;
            }
            MessageList records;
            records.reserve(page.size());
            for (const QJsonValue &element : page) {
                // One bad element throws and discards the whole page, so loaded stays empty and
                // the failure path below runs.
                if (!element.isObject()) {
                    throw std::runtime_error("message element is not an object");
                }
                records.append(
                    MessageModel::fromStored(element.toObject(), m_currentUserId, m_clock));
            }
            // Stable, so messages with equal createdAt keep the server's order.
            std::stable_sort(records.begin(), records.end(),
                             [](const MessageModel &a, const MessageModel &b) {
                                 return a.createdAt() < b.createdAt();
                             });
            loaded = std::move(records);
        } catch (...) {
        }
        if (!self || isClosed()) {
            co_return;
        }

        // Example: open A, then open B before A's page returns; A's page is stored, but the
        // current id is B, so nothing is published for A.
        if (loaded) {
            // The server's page replaces whatever was appended while the request was out.
            store(id, *loaded);
            // Another conversation opened meanwhile: keep the result, show nothing.
            if (m_currentConversationId == id) {
                publish(ChatMessagesLoaded{*loaded});
            }
            co_return;
        }
        // A failed first load stores an empty list and publishes it, replacing the loading state
        // with an empty chat.
        if (cachedMessages(id).isEmpty()) {
            store(id, {});
            if (m_currentConversationId == id) {
                publish(ChatMessagesLoaded{});
            }
        }
        // A failed reload keeps the list that is already shown.
    } catch (...) {
    }
}

QCoro::Task<> ChatBloc::_onLoadMoreMessages(LoadMoreMessagesEvent)
{
    // Only the first page is ever loaded.
    co_return;
}

QCoro::Task<> ChatBloc::_onSendMessage(SendMessageEvent event)
{
    QPointer<ChatBloc> self(this);
    try {
        // The shown conversation wins over the event's id whenever one is shown.
        const QString id =
            m_currentConversationId.isEmpty() ? event.conversationId : m_currentConversationId;
        // The local record is cached and shown before the request goes out.
        append(id, MessageModel::localText(event.content, m_currentUserId, m_clock));
        if (m_currentConversationId == id) {
            publish(ChatMessageSent{cachedMessages(id)});
        }
        const QJsonObject body{
            {QStringLiteral("conversation_id"), id},
            {QStringLiteral("recipient_id"), event.recipientId},
            {QStringLiteral("msg_type"), event.msgType},
            {QStringLiteral("content"), event.content},
            {QStringLiteral("burn_after"), event.burnAfter},
        };
        // The answer is not read and a failure is not shown: the optimistic record stays, and
        // keeps its temporary id.
        co_await ignoringFailure(m_api.sendMessage(body));
        // Nothing follows the await; the check only ends the coroutine cleanly.
        if (!self || isClosed()) {
            co_return;
        }
    } catch (...) {
    }
}

QCoro::Task<> ChatBloc::_onSendFileMessage(SendFileMessageEvent event)
{
    try {
        // The event's id is used even when another conversation is shown; no request is sent for
        // the file.
        const QString &id = event.conversationId;
        append(id,
               MessageModel::localFile(event.filePath, event.fileKind, m_currentUserId, m_clock));
        if (m_currentConversationId == id) {
            publish(ChatMessageSent{cachedMessages(id)});
        }
    } catch (...) {
    }
    co_return;
}

QCoro::Task<> ChatBloc::_onTyping(TypingEvent event)
{
    QPointer<ChatBloc> self(this);
    try {
        // Example: with two typing events 100 ms apart, the current list is republished twice,
        // each after its own typingWait.
        m_ws.sendTyping(event.conversationId);
        publish(ChatTyping{});
        // Each event waits on its own: while the user types, many waits run side by side.
        co_await QCoro::sleepFor(m_timings.typingWait);
        if (!self || isClosed()) {
            co_return;
        }
        publish(ChatMessagesLoaded{_currentMessages()});
    } catch (...) {
    }
}

QCoro::Task<> ChatBloc::_onMarkAsRead(MarkAsReadEvent event)
{
    try {
        // Works on the current conversation only; every record with the id is marked, and the list
        // is stored and published even when none matched.
        MessageList list = _currentMessages();
        for (auto &record : list) {
            if (record.id() == event.messageId) {
                record = record.markedRead();
            }
        }
        store(m_currentConversationId, list);
        publish(ChatMessagesLoaded{list});
    } catch (...) {
    }
    co_return;
}

QCoro::Task<> ChatBloc::_onRecallMessage(RecallMessageEvent event)
{
    try {
        MessageList list = _currentMessages();
        for (auto &record : list) {
            if (record.id() == event.messageId) {
                record = record.recalled();
            }
        }
        store(m_currentConversationId, list);
        publish(ChatMessagesLoaded{list});
        // Not awaited; the local record stays recalled whatever the server answers.
        (void)ignoringFailure(m_api.recallMessage(event.messageId));
    } catch (...) {
    }
    co_return;
}

QCoro::Task<> ChatBloc::_onDeleteMessage(DeleteMessageEvent event)
{
    try {
        MessageList list = _currentMessages();
        // Removes every record with the id from the local list only; no request is sent.
        list.removeIf([&](const MessageModel &m) { return m.id() == event.messageId; });
        store(m_currentConversationId, list);
        publish(ChatMessagesLoaded{list});
    } catch (...) {
    }
    co_return;
}

QCoro::Task<> ChatBloc::_onWsMessage(WsMessageReceivedEvent event)
{
    try {
        // A payload without a readable conversation id is dropped.
        const QString id = frames::readTextOr(event.payload.value(kConversationId));
        if (id.isEmpty()) {
            co_return;
        }
        const MessageList list = cachedMessages(id);
        // When the payload has no readable message id, one is made from the clock.
        const QString messageId =
            frames::readText(event.payload.value(kMessageId)).value_or(clockId(m_clock));
        // Duplicates are looked for only in that conversation's cached list; a frame repeating a
        // known id adds nothing.
        const bool duplicate = std::any_of(
            list.begin(), list.end(), [&](const MessageModel &m) { return m.id() == messageId; });
        if (duplicate) {
            co_return;
        }
        // Build with the id checked above, so a missing id is not read from the clock twice.
        QJsonObject payload = event.payload;
        payload.insert(kMessageId, messageId);
        append(id, MessageModel::fromFrame(payload, m_currentUserId, m_clock));
        // Other conversations are updated in the cache without being shown.
        if (id == m_currentConversationId) {
            publish(ChatNewMessageReceived{cachedMessages(id)});
        }
    } catch (...) {
    }
}

void ChatBloc::_onFrame(const QJsonObject &frame)
{
    if (isClosed()) {
        return;
    }
    const QString type = frames::type(frame);
    // New messages go through the event queue; recalls are applied here directly.
    if (type == QLatin1String(frames::kNewMessage)) {
        const auto payload = frames::payload(frame);
        if (!payload) {
            return; // a payload that is not an object: dropped
        }
        // Frames without a conversation id never become events.
        if (!frames::readTextOr(payload->value(kConversationId)).isEmpty()) {
            add(WsMessageReceivedEvent{*payload});
        }
    } else if (type == QLatin1String(frames::kMessageRecalled)) {
        const auto payload = frames::payload(frame);
        if (!payload) {
            return;
        }
        const QString messageId = frames::readTextOr(payload->value(kMessageId));
        const QString conversationId = frames::readTextOr(payload->value(kConversationId));
        // A message id is required; an empty conversation id still lets the cache be updated.
        if (messageId.isEmpty()) {
            return;
        }
        _markRecalledInAllCaches(messageId);
        // Republished only when the frame names the shown conversation.
        if (conversationId == m_currentConversationId) {
            publish(ChatMessagesLoaded{_currentMessages()});
        }
    }
}

void ChatBloc::_markRecalledInAllCaches(const QString &messageId)
{
    // Walks the conversations in first-stored order and stops at the first one holding the id,
    // changing only the first matching record there.
    for (const QString &conversationId : std::as_const(m_cacheOrder)) {
        // at() finds every id here, since store adds an id to m_cacheOrder only when inserting it
        // into the cache.
        const MessageList &list = m_messageCache.at(conversationId);
        const auto it = std::find_if(list.begin(), list.end(),
                                     [&](const MessageModel &m) { return m.id() == messageId; });
        if (it == list.end()) {
            continue;
        }
        // The record's position is taken from the iterator distance, and the copy replaces the
        // whole list so published lists stay unchanged.
        MessageList copy = list;
        copy[it - list.begin()] = it->recalled();
        store(conversationId, std::move(copy));
        return;
    }
}

} // namespace corvella
