#pragma once

#include "features/chat/data/models/message_model.h"

#include <QList>

#include <variant>

namespace corvella {

// A conversation's messages, oldest first. Every state holds its own list; a list is never
// changed once a state carrying it was published.
using MessageList = QList<MessageModel>;

struct ChatInitial {};
struct ChatLoading {};
struct ChatMessagesLoaded {
    MessageList messages;
};
struct ChatNewMessageReceived {
    MessageList messages;
};
struct ChatMessageSent {
    MessageList messages;
};
struct ChatTyping {};

using ChatState = std::variant<ChatInitial, ChatLoading, ChatMessagesLoaded, ChatNewMessageReceived,
                               ChatMessageSent, ChatTyping>;

// The list a state carries, or nothing for the states without one.
const MessageList *messagesOf(const ChatState &state);

} // namespace corvella
