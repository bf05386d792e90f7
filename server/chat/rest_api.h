#pragma once

// The REST operations of the chat server, wired to the domain services.

#include "rest_router.h"

#include <functional>

namespace corvella::server::chat {

class AccountService;
class ConversationService;
class FriendService;
class GroupService;

struct RestServices {
    AccountService &accounts;
    FriendService &friends;
    ConversationService &conversations;
    GroupService &groups;
    // Called after a session ended by logout, to close its real-time connections.
    std::function<void(const Session &)> sessionEnded;
};

void addRestRoutes(RestRouter &router, const RestServices &services);

} // namespace corvella::server::chat
