#pragma once

// Read-only facts about users that several services need: whether one exists, how it is
// shown to another user, whether two users are friends.

#include "database.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace corvella::server::chat {

struct UserRow {
    qint64 id = 0;
    QString phone;
    QString nickname;
    QString bio;
    QString avatarUrl;
};

class UserDirectory {
public:
    explicit UserDirectory(Database &db) : m_db(db) {}

    std::optional<UserRow> find(qint64 id);
    std::optional<UserRow> findByPhone(const QString &phone);
    // The row of a public user id ("u12"); 404 "user not found" when there is none.
    UserRow require(const QString &publicId);
    bool areFriends(qint64 a, qint64 b);

    // Phones are shown in full to the user, friends, and whoever searched for that exact
    // number; to anyone else only the first three and last two digits.
    static QString phoneFor(const UserRow &user, bool full);

private:
    Database &m_db;
};

} // namespace corvella::server::chat
