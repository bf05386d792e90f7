#pragma once

#include <QJsonObject>
#include <QString>

#include <variant>

namespace corvella {

struct LoadMessagesEvent {
    QString conversationId;
    QString recipientId; // may be empty
};
struct LoadMoreMessagesEvent {};
struct SendMessageEvent {
    QString conversationId;
    QString recipientId;
    QString msgType; // the chat screen sends "text"
    QString content;
    int burnAfter = 0; // seconds
};
struct SendFileMessageEvent {
    QString conversationId;
    QString filePath;
    QString fileKind; // "image" or "file"
};
struct TypingEvent {
    QString conversationId;
};
struct MarkAsReadEvent {
    QString messageId;
};
struct RecallMessageEvent {
    QString messageId;
};
struct DeleteMessageEvent {
    QString messageId;
};
// Sent by ChatBloc to itself for each "new_message" frame.
struct WsMessageReceivedEvent {
    QJsonObject payload;
};

using ChatEvent = std::variant<LoadMessagesEvent, LoadMoreMessagesEvent, SendMessageEvent,
                               SendFileMessageEvent, TypingEvent, MarkAsReadEvent,
                               RecallMessageEvent, DeleteMessageEvent, WsMessageReceivedEvent>;

} // namespace corvella
