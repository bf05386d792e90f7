#pragma once

#include "core/network/api_failure.h"
#include "core/timings.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>

class QNetworkAccessManager;

namespace corvella {

class SecureStorage;
class HttpTransport;

// Every REST operation the client uses, over the one HTTP transport (credentials, logging,
// one retry after a connection time-out, 401 handling). Nothing else builds a server path:
// ids are percent-encoded as exactly one path segment, query values as query components.
// Every failure reaches the caller as ApiFailure (transport) or ApiTypeError (shape).
class ApiClient : public QObject {
    Q_OBJECT
public:
    // `baseUrl` is "https://" + host + "/api/v1".
    ApiClient(SecureStorage &storage, QString baseUrl, Timings timings = {},
              QObject *parent = nullptr);
    ~ApiClient() override;

    // Auth
    QCoro::Task<QJsonObject> sendCode(QString phone, QString purpose);
    QCoro::Task<QJsonObject> loginByPassword(QJsonObject body);
    QCoro::Task<QJsonObject> loginByCode(QJsonObject body);
    QCoro::Task<QJsonObject> register_(QJsonObject body); // `register` is a C++ keyword
    QCoro::Task<QJsonObject> logout();

    // Users and friends
    QCoro::Task<QJsonObject> getUserProfile(QString userId);
    QCoro::Task<QJsonObject> updateProfile(QJsonObject body);
    QCoro::Task<QJsonArray> searchUsers(QString query);
    QCoro::Task<QJsonObject> sendFriendRequest(QString friendId);
    QCoro::Task<QJsonObject> handleFriendRequest(QString requestId, QString action);
    QCoro::Task<QJsonArray> listFriends(QString status = QStringLiteral("accepted"));

    // Conversations and messages
    QCoro::Task<QJsonArray> listConversations();
    QCoro::Task<QString> getOrCreateConversation(QString recipientId);
    QCoro::Task<QJsonArray> getMessages(QString conversationId);
    QCoro::Task<QJsonObject> markConversationAsRead(QString conversationId);
    QCoro::Task<QJsonObject> sendMessage(QJsonObject body);
    QCoro::Task<QJsonObject> recallMessage(QString messageId);

    // Groups
    QCoro::Task<QJsonObject> createGroup(QJsonObject body);
    QCoro::Task<QJsonObject> updateGroup(QString groupId, QJsonObject body);
    QCoro::Task<> deleteGroup(QString groupId);
    QCoro::Task<QJsonObject> getGroupMembersWithInfo(QString groupId);
    QCoro::Task<QJsonObject> addGroupMember(QString groupId, QStringList userIds);
    QCoro::Task<> removeGroupMember(QString groupId, QString userId);
    QCoro::Task<QJsonObject> muteGroupMember(QString groupId, QString userId, int durationMinutes);
    QCoro::Task<QJsonObject> setGroupAdmin(QString groupId, QString userId, bool isAdmin);
    QCoro::Task<QJsonObject> transferGroupOwner(QString groupId, QString newOwnerId);

    // Account
    // Not among the catalogue's operations: the server's own password change. It keeps the
    // calling session and ends the user's other sessions.
    QCoro::Task<QJsonObject> changePassword(QString oldPassword, QString newPassword);

private:
    QCoro::Task<QJsonObject> _get(QString path);
    QCoro::Task<QJsonObject> _post(QString path, QJsonObject body);
    QCoro::Task<QJsonObject> _put(QString path, QJsonObject body);
    QCoro::Task<> _delete(QString path);
    // POST or PUT with a body already encoded (members in the order the server documents).
    QCoro::Task<QJsonObject> _send(QByteArray method, QString path, QByteArray body);

    SecureStorage &m_storage;
    HttpTransport *m_http;
};

} // namespace corvella
