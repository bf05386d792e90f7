/*
 * Answers questions about a parsed request: it splits the target at its first '?', looks up
 * headers by an already lower-cased name with the first match winning, and reads the
 * comma-separated Connection and Upgrade values case-insensitively.
 */
#include "http_request.h"

namespace corvella::server {

namespace {
// Each comma-separated item is trimmed and lowered before comparing, so "Keep-Alive, Upgrade"
// holds both "keep-alive" and "upgrade".
bool hasToken(const QByteArray &commaList, const QByteArray &lowerToken)
{
    for (const QByteArray &item : commaList.split(',')) {
        if (item.trimmed().toLower() == lowerToken) {
            return true;
        }
    }
    return false;
}
} // namespace

QByteArray HttpRequest::path() const
{
    const auto mark = target.indexOf('?');
    return mark < 0 ? target : target.left(mark);
}

QByteArray HttpRequest::query() const
{
    const auto mark = target.indexOf('?');
    return mark < 0 ? QByteArray() : target.mid(mark + 1);
}

bool HttpRequest::hasHeader(const QByteArray &lowerName) const
{
    for (const auto &h : headers) {
        if (h.first == lowerName) {
            return true;
        }
    }
    return false;
}

QByteArray HttpRequest::header(const QByteArray &lowerName) const
{
    for (const auto &h : headers) {
        if (h.first == lowerName) {
            return h.second;
        }
    }
    return {};
}

bool HttpRequest::keepAlive() const
{
    const QByteArray connection = header("connection");
    // An HTTP/1.0 request closes unless it asks for keep-alive; any other version stays open
    // unless it says close.
    if (version == "HTTP/1.0") {
        return hasToken(connection, "keep-alive");
    }
    return !hasToken(connection, "close");
}

bool HttpRequest::isWebSocketUpgrade() const
{
    return hasToken(header("upgrade"), "websocket") && hasToken(header("connection"), "upgrade");
}

} // namespace corvella::server
