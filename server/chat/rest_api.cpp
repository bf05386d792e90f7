/*
 * Registers the chat server's REST routes on a RestRouter. Each route is a lambda that unpacks the
 * RestCall (captured path segments, query values, parsed JSON body, session) and forwards it to
 * the account, friend, conversation or group service. A handler that has a result wraps it as
 * {"data": ...} with status 200. A handler without one answers with an empty data object through
 * ok(). Only send-code, register and the two login routes are Public; every other route needs a
 * signed-in session. Rejections raised in this file are thrown as ApiError, and nothing here
 * catches exceptions.
 */
#include "rest_api.h"

#include "account_service.h"
#include "api_error.h"
#include "conversation_service.h"
#include "friend_service.h"
#include "group_service.h"

namespace corvella::server::chat {

namespace {

// Gives operations with no result the same {"data": ...} envelope as the others, with an empty
// object and status 200.
RestReply ok()
{
    return RestReply::data(QJsonObject());
}

} // namespace

void addRestRoutes(RestRouter &r, const RestServices &s)
{
    using A = RestRouter::Access;
    // The copy gives every lambda its own RestServices after `s` goes out of scope, including its
    // own copy of the sessionEnded function. The services are held by reference and are not
    // copied, so they must outlive any route that can still run.
    const RestServices services = s; // captured by value: the references inside stay valid

    // Accounts
    r.add("POST", QStringLiteral("/auth/send-code"), A::Public, [services](RestCall &c) {
        // c.body() parses the request body on each call, so a malformed body is refused before the
        // service is reached.
        return RestReply::data(services.accounts.sendCode(c.body()));
    });
    r.add("POST", QStringLiteral("/auth/register"), A::Public, [services](RestCall &c) {
        return RestReply::data(services.accounts.registerUser(c.body()));
    });
    r.add("POST", QStringLiteral("/auth/login/password"), A::Public, [services](RestCall &c) {
        return RestReply::data(services.accounts.loginByPassword(c.body()));
    });
    r.add("POST", QStringLiteral("/auth/login/code"), A::Public, [services](RestCall &c) {
        return RestReply::data(services.accounts.loginByCode(c.body()));
    });
    r.add("POST", QStringLiteral("/auth/logout"), A::SignedIn, [services](RestCall &c) {
        services.accounts.logout(c.session);
        // sessionEnded is optional, and an empty std::function would throw if called. The callback
        // runs only after the account service has logged the session out.
        if (services.sessionEnded) {
            services.sessionEnded(c.session);
        }
        return ok();
    });
    r.add("PUT", QStringLiteral("/users/password"), A::SignedIn, [services](RestCall &c) {
        services.accounts.changePassword(c.session, c.body());
        return ok();
    });
    r.add("GET", QStringLiteral("/users/profile/{}"), A::SignedIn, [services](RestCall &c) {
        // params.at(0) is the one segment captured by "{}" in this pattern. The router only calls
        // this handler with exactly that many captures.
        return RestReply::data(services.accounts.profile(c.session.userId, c.params.at(0)));
    });
    r.add("PUT", QStringLiteral("/users/profile"), A::SignedIn, [services](RestCall &c) {
        services.accounts.updateProfile(c.session.userId, c.body());
        return ok();
    });
    r.add("GET", QStringLiteral("/users/search"), A::SignedIn, [services](RestCall &c) {
        // A missing "q" reaches the service as an empty string, the same as an empty "q=".
        return RestReply::data(
            services.accounts.search(c.session.userId, c.queryValue(QStringLiteral("q"))));
    });

    // Friends
    r.add("POST", QStringLiteral("/users/friends/request"), A::SignedIn, [services](RestCall &c) {
        return RestReply::data(services.friends.sendRequest(c.session.userId, c.body()));
    });
    r.add("PUT", QStringLiteral("/users/friends/request/{}"), A::SignedIn, [services](RestCall &c) {
        return RestReply::data(
            services.friends.handleRequest(c.session.userId, c.params.at(0), c.body()));
    });
    r.add("GET", QStringLiteral("/users/friends"), A::SignedIn, [services](RestCall &c) {
        // With no status, or an empty one, the list defaults to accepted friends. For example, GET
        // /users/friends lists "accepted", and ?status=pending passes "pending" through unchanged.
        QString status = c.queryValue(QStringLiteral("status"));
        if (status.isEmpty()) {
            status = QStringLiteral("accepted");
        }
        return RestReply::data(services.friends.list(c.session.userId, status));
    });

    // Conversations and messages
    r.add("GET", QStringLiteral("/chats/conversations"), A::SignedIn, [services](RestCall &c) {
        return RestReply::data(services.conversations.list(c.session.userId));
    });
    r.add("GET", QStringLiteral("/chats/conversations/get-or-create"), A::SignedIn,
          [services](RestCall &c) {
              return RestReply::data(services.conversations.getOrCreate(
                  c.session.userId, c.queryValue(QStringLiteral("recipient_id"))));
          });
    r.add("GET", QStringLiteral("/chats/conversations/{}/messages"), A::SignedIn,
          [services](RestCall &c) {
              // The page size defaults to 20 when "limit" is absent. "50" gives 50, while "0",
              // "101" or "abc" (toInt leaves valid false) throw 400.
              int limit = 20;
              const QString limitText = c.queryValue(QStringLiteral("limit"));
              if (!limitText.isEmpty()) {
                  bool valid = false;
                  limit = limitText.toInt(&valid);
                  if (!valid || limit < 1 || limit > 100) {
                      throw ApiError::badRequest(QStringLiteral("limit must be 1 to 100"));
                  }
              }
              // "before" is passed through unparsed, and it is an empty string when the client
              // omits it.
              return RestReply::data(services.conversations.messages(
                  c.session.userId, c.params.at(0), limit, c.queryValue(QStringLiteral("before"))));
          });
    r.add("PUT", QStringLiteral("/chats/conversations/{}/read"), A::SignedIn,
          [services](RestCall &c) {
              services.conversations.markRead(c.session.userId, c.params.at(0));
              return ok();
          });
    r.add("POST", QStringLiteral("/chats/messages/send"), A::SignedIn, [services](RestCall &c) {
        // Besides the user id, the service receives the hash of the sending session's token.
        return RestReply::data(
            services.conversations.send(c.session.userId, c.body(), c.session.tokenHash));
    });
    r.add("PUT", QStringLiteral("/chats/messages/{}/recall"), A::SignedIn, [services](RestCall &c) {
        return RestReply::data(services.conversations.recall(c.session.userId, c.params.at(0)));
    });

    // Groups
    r.add("POST", QStringLiteral("/chats/groups"), A::SignedIn, [services](RestCall &c) {
        return RestReply::data(services.groups.create(c.session.userId, c.body()));
    });
    r.add("PUT", QStringLiteral("/chats/groups/{}"), A::SignedIn, [services](RestCall &c) {
        services.groups.update(c.session.userId, c.params.at(0), c.body());
        return ok();
    });
    r.add("DELETE", QStringLiteral("/chats/groups/{}"), A::SignedIn, [services](RestCall &c) {
        services.groups.dissolve(c.session.userId, c.params.at(0));
        return ok();
    });
    r.add("GET", QStringLiteral("/chats/groups/{}/members"), A::SignedIn, [services](RestCall &c) {
        // The member list becomes "data", and the group's details are added as siblings at the top
        // level. For example:
        // {"data":[...],"announcement":"...","group_name":"...","disable_private_chat":false}.
        const GroupMembers group = services.groups.members(c.session.userId, c.params.at(0));
        RestReply reply = RestReply::data(group.members);
        reply.body.insert(QStringLiteral("announcement"), group.announcement);
        reply.body.insert(QStringLiteral("group_name"), group.groupName);
        reply.body.insert(QStringLiteral("disable_private_chat"), group.disablePrivateChat);
        return reply;
    });
    r.add("POST", QStringLiteral("/chats/groups/{}/members"), A::SignedIn, [services](RestCall &c) {
        return RestReply::data(
            services.groups.addMembers(c.session.userId, c.params.at(0), c.body()));
    });
    r.add("DELETE", QStringLiteral("/chats/groups/{}/members/{}"), A::SignedIn,
          [services](RestCall &c) {
              // Captures come in path order: at(0) is the group segment and at(1) the member
              // segment.
              services.groups.removeMember(c.session.userId, c.params.at(0), c.params.at(1));
              return ok();
          });
    r.add("PUT", QStringLiteral("/chats/groups/{}/members/{}/mute"), A::SignedIn,
          [services](RestCall &c) {
              services.groups.mute(c.session.userId, c.params.at(0), c.params.at(1), c.body());
              return ok();
          });
    r.add("PUT", QStringLiteral("/chats/groups/{}/members/{}/role"), A::SignedIn,
          [services](RestCall &c) {
              services.groups.setRole(c.session.userId, c.params.at(0), c.params.at(1), c.body());
              return ok();
          });
    r.add("PUT", QStringLiteral("/chats/groups/{}/transfer"), A::SignedIn, [services](RestCall &c) {
        services.groups.transfer(c.session.userId, c.params.at(0), c.body());
        return ok();
    });
}

} // namespace corvella::server::chat
