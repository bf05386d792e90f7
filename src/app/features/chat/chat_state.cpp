/*
 * Finds the message list inside a chat state, whichever alternative the state holds.
 */
#include "features/chat/chat_state.h"

namespace corvella {

const MessageList *messagesOf(const ChatState &state)
{
    return std::visit(
        [](const auto &s) -> const MessageList * {
            // The check runs at compile time per alternative; the pointer lives only as long as
            // the state.
            if constexpr (requires { s.messages; }) {
                return &s.messages;
            } else {
                return nullptr;
            }
        },
        state);
}

} // namespace corvella
