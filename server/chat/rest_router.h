#pragma once

// The route table of the REST interface: method + path pattern ("/chats/groups/{}/members/{}")
// to a handler. Path segments are compared after percent-decoding, and each "{}" captures one
// whole decoded segment, so an id can never reach into another segment.

#include "account_service.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QStringList>
#include <QUrlQuery>

#include <functional>

namespace corvella::server {
struct HttpRequest;
}

namespace corvella::server::chat {

struct RestCall {
    const HttpRequest &request;
    QStringList params; // the captured segments, in order
    QUrlQuery query;
    Session session; // empty for public routes

    QJsonObject body() const; // parsed JSON object (400 when malformed)
    QString queryValue(const QString &key) const;
};

struct RestReply {
    int status = 200;
    QJsonObject body;

    // {"data": value}
    static RestReply data(const QJsonValue &value);
    static RestReply error(int status, const QString &msg);
};

class RestRouter {
public:
    using Handler = std::function<RestReply(RestCall &)>;
    enum class Access { Public, SignedIn };

    void add(const QByteArray &method, const QString &pattern, Access access, Handler handler);

    struct Match {
        const Handler *handler = nullptr;
        Access access = Access::SignedIn;
        QStringList params;
        bool pathKnown = false; // some route has this path, perhaps for another method
    };
    // `segments` are the decoded segments after the API prefix.
    Match match(const QByteArray &method, const QStringList &segments) const;

private:
    struct Route {
        QByteArray method;
        QStringList pattern;
        Access access;
        Handler handler;
    };
    QList<Route> m_routes;
};

} // namespace corvella::server::chat
