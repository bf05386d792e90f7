/*
 * Seeds two demo users once per data folder and keeps their random passwords in a JSON file beside
 * the data. ensureDemo takes a registered first phone to mean seeding already happened, and then
 * only reads the file back. Otherwise it creates the users, their friendship, a one-to-one
 * conversation and a group with backdated messages in one Transaction. It writes the file and
 * commits only after the write succeeds. readAccounts and writeAccounts are the two sides of that
 * file and use the same three keys.
 */
#include "demo_seed.h"

#include "account_service.h"
#include "chat_server.h"
#include "conversation_service.h"
#include "database.h"
#include "friend_service.h"
#include "group_service.h"
#include "secrets.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace corvella::server::chat {

namespace {

const QString kFileName = QStringLiteral("demo-accounts.json");

QList<DemoAccount> readAccounts(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // A missing or unreadable file gives an empty list, which ensureDemo reports as an error.
        return {};
    }
    QList<DemoAccount> out;
    // Malformed JSON gives a null document whose array() is empty, so it also yields no accounts;
    // absent keys become empty strings.
    const QJsonArray array = QJsonDocument::fromJson(file.readAll()).array();
    for (const QJsonValue &value : array) {
        const QJsonObject o = value.toObject();
        out.append({o.value(QStringLiteral("phone")).toString(),
                    o.value(QStringLiteral("password")).toString(),
                    o.value(QStringLiteral("nickname")).toString()});
    }
    return out;
}

bool writeAccounts(const QString &path, const QList<DemoAccount> &accounts)
{
    QJsonArray array;
    for (const DemoAccount &a : accounts) {
        array.append(QJsonObject{{QStringLiteral("phone"), a.phone},
                                 {QStringLiteral("password"), a.password},
                                 {QStringLiteral("nickname"), a.nickname}});
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit(), so an
    // interrupted write leaves any earlier file whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    // The file holds passwords in plain text, hence owner read and write only.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(QJsonDocument(array).toJson());
    return file.commit();
}

} // namespace

QList<DemoAccount> ensureDemo(ChatServer &server, const QString &dataDir, QString *error)
{
    const QString path = QDir(dataDir).filePath(kFileName);
    // Each password is the first 12 characters of a fresh token; they are generated on every call
    // but kept only when seeding actually runs.
    QList<DemoAccount> accounts{
        {QStringLiteral("13800000001"), secrets::newToken().left(12), QStringLiteral("Alice")},
        {QStringLiteral("13800000002"), secrets::newToken().left(12), QStringLiteral("Bob")}};
    // Only the first demo phone is checked to decide whether seeding already happened.
    if (server.accounts().phoneRegistered(accounts.at(0).phone)) {
        const QList<DemoAccount> stored = readAccounts(path);
        if (stored.isEmpty()) {
            *error = QStringLiteral("demo data exists but %1 is missing").arg(path);
        }
        return stored;
    }
    try {
        Transaction tx(server.database());
        QList<qint64> users;
        for (const DemoAccount &a : std::as_const(accounts)) {
            users.append(server.accounts().createUser(a.phone, a.nickname, a.password));
        }
        server.friends().befriend(users.at(0), users.at(1));
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        ConversationService &chats = server.conversations();
        const qint64 direct = chats.openDirect(users.at(0), users.at(1));
        // Offsets are milliseconds before now: 600000, 540000 and 480000 are 10, 9 and 8 minutes
        // ago, and the group's 300000 and 240000 are 5 and 4, so the messages keep this order.
        chats.insertMessage(direct, users.at(0), QStringLiteral("你好，Bob！"), now - 600000);
        chats.insertMessage(direct, users.at(1), QStringLiteral("你好 Alice，最近怎么样？"),
                            now - 540000);
        chats.insertMessage(direct, users.at(0), QStringLiteral("挺好的，周末一起吃饭吧。"),
                            now - 480000);
        const qint64 group = server.groups().createDirect(QStringLiteral("Corvella 演示群"), users);
        chats.insertMessage(group, users.at(0), QStringLiteral("欢迎来到演示群！"), now - 300000);
        chats.insertMessage(group, users.at(1), QStringLiteral("谢谢，大家好。"), now - 240000);
        // The passwords are written before the accounts are committed: a failure here leaves
        // neither.
        if (!writeAccounts(path, accounts)) {
            *error = QStringLiteral("cannot write %1").arg(path);
            // Returning before commit() lets the Transaction's destructor roll back every user,
            // friendship, conversation and message inserted above.
            return {};
        }
        tx.commit();
    } catch (const std::exception &e) {
        *error = QString::fromUtf8(e.what());
        // Any exception, a DatabaseError included, leaves the Transaction uncommitted, so nothing
        // seeded survives and the caller gets only the error.
        return {};
    }
    return accounts;
}

} // namespace corvella::server::chat
