#pragma once

#include "core/bloc.h"
#include "core/clock.h"
#include "core/timings.h"
#include "features/chat/chat_event.h"
#include "features/chat/chat_state.h"

#include <QMetaObject>
#include <QString>
#include <QStringList>

#include <map>

namespace corvella {

class ApiClient;
class WebSocketService;

// Keeps the messages of every conversation opened during this run, current from the real-time
// frames, and carries out the chat screen's operations. Sending is optimistic: the record shows
// at once under a "temp_" id and the request follows; server failures are silent.
class ChatBloc : public Bloc<ChatEvent, ChatState, false> {
    Q_OBJECT
public:
    ChatBloc(ApiClient &api, WebSocketService &ws, Timings timings = {}, Clock clock = {},
             QObject *parent = nullptr);
    ~ChatBloc() override;

    const QString &currentUserId() const { return m_currentUserId; }
    void setCurrentUserId(const QString &id) { m_currentUserId = id; }
    const QString &currentConversationId() const { return m_currentConversationId; }

    // The cached list of a conversation (empty when none), and the conversation ids in the order
    // they were first cached.
    MessageList cachedMessages(const QString &conversationId) const;
    bool hasCache(const QString &conversationId) const;
    QStringList cachedConversationIds() const { return m_cacheOrder; }

    // Stops listening to frames first, then ends the state manager.
    void close() override;

private:
    QCoro::Task<> _onLoadMessages(LoadMessagesEvent event);
    QCoro::Task<> _onLoadMoreMessages(LoadMoreMessagesEvent event);
    QCoro::Task<> _onSendMessage(SendMessageEvent event);
    QCoro::Task<> _onSendFileMessage(SendFileMessageEvent event);
    QCoro::Task<> _onTyping(TypingEvent event);
    QCoro::Task<> _onMarkAsRead(MarkAsReadEvent event);
    QCoro::Task<> _onRecallMessage(RecallMessageEvent event);
    QCoro::Task<> _onDeleteMessage(DeleteMessageEvent event);
    QCoro::Task<> _onWsMessage(WsMessageReceivedEvent event);

    void _onFrame(const QJsonObject &frame);
    void _markRecalledInAllCaches(const QString &messageId);
    MessageList _currentMessages() const;
    void store(const QString &conversationId, MessageList list);
    void append(const QString &conversationId, const MessageModel &record);

    ApiClient &m_api;
    WebSocketService &m_ws;
    Timings m_timings;
    Clock m_clock;
    QString m_currentUserId;
    QString m_currentConversationId;
    // Conversation id -> its list; m_cacheOrder keeps the ids in insertion order.
    std::map<QString, MessageList> m_messageCache;
    QStringList m_cacheOrder;
    QMetaObject::Connection m_frameSubscription;
};

} // namespace corvella
