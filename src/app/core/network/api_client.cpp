/*
 * Wraps the server's REST API. Each call builds a path with its ids percent-encoded, encodes any
 * body with a fixed member order, and awaits HttpTransport::fetch through the _get, _post, _put,
 * _send and _delete primitives. Every answer except a DELETE's must be a JSON object. The
 * accessors unwrap its "data" member: a missing or null value counts as empty, and a value of the
 * wrong type throws ApiTypeError. The HttpTransport is a Qt child of the client and is built with
 * the same storage reference.
 */
#include "core/network/api_client.h"

#include "core/network/http_transport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

#include <initializer_list>

namespace corvella {

namespace {

using MemberOrder = std::initializer_list<const char *>;

// An id becomes exactly one path segment: "/", "?" or "#" inside it are encoded, not obeyed.
QString segment(const QString &id)
{
    // toPercentEncoding leaves only letters, digits and "-._~" as they are, so "a/b?c" becomes
    // "a%2Fb%3Fc". The result is ASCII, so fromLatin1 loses nothing.
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

// A query value: "&", "=", "+" and spaces are encoded so they cannot start another parameter.
QString queryValue(const QString &value)
{
    // A space becomes "%20", not "+": "a b&c" gives "a%20b%26c".
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

QByteArray encodeValue(const QJsonValue &value)
{
    // QJsonDocument cannot serialise a bare value, so the value is wrapped in a one-element array
    // and the brackets are cut off. For example "hi" is written as ["hi"], and the quoted, escaped
    // "hi" is kept.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

// QJsonObject keeps its members sorted; the server's documented bodies have a fixed member
// order, so known members are written in that order and any others after them.
QByteArray encodeBody(const QJsonObject &body, MemberOrder order = {})
{
    QByteArray out("{");
    QStringList written;
    auto put = [&](const QString &key) {
        // A size above 1 means a member already follows "{", so a separator is needed first.
        if (out.size() > 1) {
            out += ',';
        }
        out += encodeValue(key) + ':' + encodeValue(body.value(key));
        written << key;
    };
    // For example a body holding purpose, phone and country_code, with the order phone,
    // country_code, purpose, is written in that order. A listed key that is absent from the body
    // is skipped.
    for (const char *key : order) {
        if (body.contains(QLatin1String(key))) {
            put(QString::fromLatin1(key));
        }
    }
    for (auto it = body.begin(); it != body.end(); ++it) {
        // Members not in the order follow in QJsonObject's sorted key order, and members already
        // written are not repeated.
        if (!written.contains(it.key())) {
            put(it.key());
        }
    }
    return out + '}';
}

QJsonObject requireObject(const QJsonValue &body)
{
    // An array or scalar answer throws, and the exception reaches whoever awaits the calling
    // coroutine.
    if (!body.isObject()) {
        throw ApiTypeError("The response body is not a JSON object.");
    }
    return body.toObject();
}

bool missing(const QJsonValue &value)
{
    // An absent member and a JSON null are treated alike everywhere below.
    return value.isUndefined() || value.isNull();
}

// The list operations: a missing "data" is an empty list, any other non-list a failure.
QJsonArray dataList(const QJsonObject &envelope)
{
    const QJsonValue data = envelope.value(QLatin1String("data"));
    if (missing(data)) {
        return {};
    }
    if (!data.isArray()) {
        throw ApiTypeError("The response member data is not a list.");
    }
    return data.toArray();
}

QJsonValue emptyTextIfMissing(const QJsonValue &value)
{
    return missing(value) ? QJsonValue(QString()) : value;
}

} // namespace

ApiClient::ApiClient(SecureStorage &storage, QString baseUrl, Timings timings, QObject *parent)
    : QObject(parent), m_storage(storage),
      m_http(new HttpTransport(storage, std::move(baseUrl), timings, this))
{
}

ApiClient::~ApiClient() = default;

// ---- primitives ----

QCoro::Task<QJsonObject> ApiClient::_get(QString path)
{
    // A GET carries no body (nullopt), and the remaining request fields stay empty.
    HttpRequest request{"GET", std::move(path), std::nullopt, {}, {}};
    const HttpResponse response = co_await m_http->fetch(std::move(request));
    co_return requireObject(response.data);
}

QCoro::Task<QJsonObject> ApiClient::_post(QString path, QJsonObject body)
{
    // No member order is given, so these bodies come out in sorted key order.
    co_return co_await _send("POST", std::move(path), encodeBody(body));
}

QCoro::Task<QJsonObject> ApiClient::_put(QString path, QJsonObject body)
{
    co_return co_await _send("PUT", std::move(path), encodeBody(body));
}

QCoro::Task<> ApiClient::_delete(QString path)
{
    // Any 2xx will do, whatever the body (also none).
    HttpRequest request{"DELETE", std::move(path), std::nullopt, {}, {}};
    // Only completing the await matters here: the response is never read.
    co_await m_http->fetch(std::move(request));
}

QCoro::Task<QJsonObject> ApiClient::_send(QByteArray method, QString path, QByteArray body)
{
    HttpRequest request{std::move(method), std::move(path), std::move(body), {}, {}};
    const HttpResponse response = co_await m_http->fetch(std::move(request));
    co_return requireObject(response.data);
}

// ---- auth ----

QCoro::Task<QJsonObject> ApiClient::sendCode(QString phone, QString purpose)
{
    // country_code is always the same fixed value, and the body keeps the order phone,
    // country_code, purpose.
    const QJsonObject body{{"phone", phone}, {"country_code", "+86"}, {"purpose", purpose}};
    const QByteArray encoded = encodeBody(body, {"phone", "country_code", "purpose"});
    co_return co_await _send("POST", QStringLiteral("/auth/send-code"), encoded);
}

QCoro::Task<QJsonObject> ApiClient::loginByPassword(QJsonObject body)
{
    const QByteArray encoded = encodeBody(body, {"phone", "password", "device_id", "platform"});
    co_return co_await _send("POST", QStringLiteral("/auth/login/password"), encoded);
}

QCoro::Task<QJsonObject> ApiClient::loginByCode(QJsonObject body)
{
    const QByteArray encoded =
        encodeBody(body, {"phone", "code", "device_id", "device_name", "platform"});
    co_return co_await _send("POST", QStringLiteral("/auth/login/code"), encoded);
}

QCoro::Task<QJsonObject> ApiClient::register_(QJsonObject body)
{
    const QByteArray encoded = encodeBody(
        body, {"phone", "code", "nickname", "password", "device_id", "device_name", "platform"});
    co_return co_await _send("POST", QStringLiteral("/auth/register"), encoded);
}

QCoro::Task<QJsonObject> ApiClient::logout()
{
    // An empty object is encoded as "{}".
    co_return co_await _post(QStringLiteral("/auth/logout"), {});
}

// ---- users and friends ----

QCoro::Task<QJsonObject> ApiClient::getUserProfile(QString userId)
{
    const QJsonObject envelope = co_await _get(QStringLiteral("/users/profile/") + segment(userId));
    const QJsonValue data = envelope.value(QLatin1String("data"));
    // A missing or null profile gives an empty object, not an error.
    if (missing(data)) {
        co_return QJsonObject{};
    }
    if (!data.isObject()) {
        throw ApiTypeError("The response member data is not an object.");
    }
    co_return data.toObject();
}

QCoro::Task<QJsonObject> ApiClient::updateProfile(QJsonObject body)
{
    co_return co_await _put(QStringLiteral("/users/profile"), std::move(body));
}

QCoro::Task<QJsonArray> ApiClient::searchUsers(QString query)
{
    // The search text is encoded, so "a&b" is sent as "a%26b" and cannot add a parameter.
    co_return dataList(co_await _get(QStringLiteral("/users/search?q=") + queryValue(query)));
}

QCoro::Task<QJsonObject> ApiClient::sendFriendRequest(QString friendId)
{
    // request_msg is always the same fixed greeting, whatever the caller wants.
    const QJsonObject body{{"friend_id", friendId},
                           {"request_msg", QStringLiteral("你好，我想加你为好友")}};
    const QByteArray encoded = encodeBody(body, {"friend_id", "request_msg"});
    co_return co_await _send("POST", QStringLiteral("/users/friends/request"), encoded);
}

QCoro::Task<QJsonObject> ApiClient::handleFriendRequest(QString requestId, QString action)
{
    const QJsonObject body{{"action", action}};
    co_return co_await _put(QStringLiteral("/users/friends/request/") + segment(requestId), body);
}

QCoro::Task<QJsonArray> ApiClient::listFriends(QString status)
{
    co_return dataList(
        co_await _get(QStringLiteral("/users/friends?status=") + queryValue(status)));
}

// ---- conversations and messages ----

QCoro::Task<QJsonArray> ApiClient::listConversations()
{
    co_return dataList(co_await _get(QStringLiteral("/chats/conversations")));
}

QCoro::Task<QString> ApiClient::getOrCreateConversation(QString recipientId)
{
    const QJsonObject envelope =
        co_await _get(QStringLiteral("/chats/conversations/get-or-create?recipient_id=") +
                      queryValue(recipientId));
    const QJsonValue data = envelope.value(QLatin1String("data"));
    if (missing(data)) {
        co_return QString();
    }
    if (!data.isObject()) {
        throw ApiTypeError("The response member data is not an object.");
    }
    const QJsonValue id = data.toObject().value(QLatin1String("conversation_id"));
    // A missing id gives an empty string, as a missing "data" does above.
    if (missing(id)) {
        co_return QString();
    }
    if (id.isString()) {
        co_return id.toString();
    }
    // For example 42.0 gives "42". A fraction such as 4.5, a bool or any other type falls through
    // to jsonText.
    if (id.isDouble()) {
        // A number is used as its decimal digits (42, not 42.0 or 4.2e1).
        const double number = id.toDouble();
        const auto whole = static_cast<qint64>(number);
        if (static_cast<double>(whole) == number) {
            co_return QString::number(whole);
        }
    }
    co_return jsonText(id);
}

QCoro::Task<QJsonArray> ApiClient::getMessages(QString conversationId)
{
    // The page size is fixed at 20 messages.
    co_return dataList(co_await _get(QStringLiteral("/chats/conversations/") +
                                     segment(conversationId) +
                                     QStringLiteral("/messages?limit=20")));
}

QCoro::Task<QJsonObject> ApiClient::markConversationAsRead(QString conversationId)
{
    // The body is an empty object, so only the path selects the conversation.
    co_return co_await _put(QStringLiteral("/chats/conversations/") + segment(conversationId) +
                                QStringLiteral("/read"),
                            {});
}

QCoro::Task<QJsonObject> ApiClient::sendMessage(QJsonObject body)
{
    const QByteArray encoded =
        encodeBody(body, {"conversation_id", "recipient_id", "msg_type", "content", "burn_after"});
    co_return co_await _send("POST", QStringLiteral("/chats/messages/send"), encoded);
}

QCoro::Task<QJsonObject> ApiClient::recallMessage(QString messageId)
{
    co_return co_await _put(
        QStringLiteral("/chats/messages/") + segment(messageId) + QStringLiteral("/recall"), {});
}

// ---- groups ----

namespace {
QString groupPath(const QString &groupId)
{
    return QStringLiteral("/chats/groups/") + segment(groupId);
}
QString memberPath(const QString &groupId, const QString &userId)
{
    return groupPath(groupId) + QStringLiteral("/members/") + segment(userId);
}
} // namespace

QCoro::Task<QJsonObject> ApiClient::createGroup(QJsonObject body)
{
    // The body keeps the order name, member_ids, and any other members follow sorted.
    const QByteArray encoded = encodeBody(body, {"name", "member_ids"});
    co_return co_await _send("POST", QStringLiteral("/chats/groups"), encoded);
}

QCoro::Task<QJsonObject> ApiClient::updateGroup(QString groupId, QJsonObject body)
{
    co_return co_await _put(groupPath(groupId), std::move(body));
}

QCoro::Task<> ApiClient::deleteGroup(QString groupId)
{
    co_await _delete(groupPath(groupId));
}

QCoro::Task<QJsonObject> ApiClient::getGroupMembersWithInfo(QString groupId)
{
    const QJsonObject envelope = co_await _get(groupPath(groupId) + QStringLiteral("/members"));
    // "announcement" and "group_name" sit beside "data" in this answer, not inside it. A "data"
    // that is not a list (an object holding them, say) leaves the screen an empty member list
    // with the envelope's texts rather than nothing at all.
    const QJsonValue data = envelope.value(QLatin1String("data"));
    // A members value that is not a list becomes empty. A missing announcement or group_name
    // becomes "", so the screen always receives all three members.
    co_return QJsonObject{
        {"members", data.isArray() ? data.toArray() : QJsonArray()},
        {"announcement", emptyTextIfMissing(envelope.value(QLatin1String("announcement")))},
        {"group_name", emptyTextIfMissing(envelope.value(QLatin1String("group_name")))},
    };
}

QCoro::Task<QJsonObject> ApiClient::addGroupMember(QString groupId, QStringList userIds)
{
    // The ids are sent as a JSON array of strings, in the caller's order.
    const QJsonObject body{{"user_ids", QJsonArray::fromStringList(userIds)}};
    co_return co_await _post(groupPath(groupId) + QStringLiteral("/members"), body);
}

QCoro::Task<> ApiClient::removeGroupMember(QString groupId, QString userId)
{
    co_await _delete(memberPath(groupId, userId));
}

QCoro::Task<QJsonObject> ApiClient::muteGroupMember(QString groupId, QString userId,
                                                    int durationMinutes)
{
    // The duration is sent as a JSON number of minutes, exactly as given.
    const QJsonObject body{{"duration", durationMinutes}};
    co_return co_await _put(memberPath(groupId, userId) + QStringLiteral("/mute"), body);
}

QCoro::Task<QJsonObject> ApiClient::setGroupAdmin(QString groupId, QString userId, bool isAdmin)
{
    const QJsonObject body{{"is_admin", isAdmin}};
    co_return co_await _put(memberPath(groupId, userId) + QStringLiteral("/role"), body);
}

QCoro::Task<QJsonObject> ApiClient::transferGroupOwner(QString groupId, QString newOwnerId)
{
    const QJsonObject body{{"new_owner_id", newOwnerId}};
    co_return co_await _put(groupPath(groupId) + QStringLiteral("/transfer"), body);
}

// ---- account ----

QCoro::Task<QJsonObject> ApiClient::changePassword(QString oldPassword, QString newPassword)
{
    const QJsonObject body{{"old_password", oldPassword}, {"new_password", newPassword}};
    const QByteArray encoded = encodeBody(body, {"old_password", "new_password"});
    // The body keeps the order old_password, new_password.
    co_return co_await _send("PUT", QStringLiteral("/users/password"), encoded);
}

} // namespace corvella
