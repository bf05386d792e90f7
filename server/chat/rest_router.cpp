/*
 * Keeps the REST route table and resolves a request's decoded path segments to a handler and its
 * captured parameters. It also builds the two reply shapes, {"data": value} and {"msg": text}.
 * Routes are tried in the order they were added. The first route whose segments and method both
 * match wins. pathKnown lets the caller tell an unknown path apart from a known path asked with
 * another method.
 */
#include "rest_router.h"

#include "http_request.h"
#include "json_input.h"

namespace corvella::server::chat {

QJsonObject RestCall::body() const
{
    return JsonInput::parseBody(request.body).object();
}

QString RestCall::queryValue(const QString &key) const
{
    // A missing key and a present but empty key both give an empty string.
    return query.queryItemValue(key, QUrl::FullyDecoded);
}

RestReply RestReply::data(const QJsonValue &value)
{
    return RestReply{200, QJsonObject{{QStringLiteral("data"), value}}};
}

RestReply RestReply::error(int status, const QString &msg)
{
    return RestReply{status, QJsonObject{{QStringLiteral("msg"), msg}}};
}

void RestRouter::add(const QByteArray &method, const QString &pattern, Access access,
                     Handler handler)
{
    // Splitting with SkipEmptyParts drops the leading slash and any doubled slashes. For example,
    // "/chats/groups/{}" is stored as ["chats","groups","{}"].
    m_routes.append(
        Route{method, pattern.split(u'/', Qt::SkipEmptyParts), access, std::move(handler)});
}

RestRouter::Match RestRouter::match(const QByteArray &method, const QStringList &segments) const
{
    Match result;
    for (const Route &route : m_routes) {
        // Segment counts must be equal, so a pattern never matches a prefix: "/chats/groups/{}"
        // (3) is skipped for chats/groups/5/members (4).
        if (route.pattern.size() != segments.size()) {
            continue;
        }
        QStringList params;
        bool same = true;
        for (qsizetype i = 0; i < segments.size() && same; ++i) {
            if (route.pattern.at(i) == QStringLiteral("{}")) {
                params.append(segments.at(i));
            } else {
                same = route.pattern.at(i) == segments.at(i);
            }
        }
        if (!same) {
            continue;
        }
        // This is set for any path match, whatever the method, and it stays set when no later
        // route has the right method.
        result.pathKnown = true;
        if (route.method == method) {
            result.handler = &route.handler;
            result.access = route.access;
            result.params = params;
            return result;
        }
    }
    return result;
}

} // namespace corvella::server::chat
