#pragma once

// Demo data for trying the client: two users who are friends, their one-to-one conversation
// and a group, each with a few messages. Seeded once per data folder. The demo passwords are
// random per data folder and kept in "demo-accounts.json" there (owner-only), so no password
// is built into the program.

#include <QList>
#include <QString>

namespace corvella::server::chat {

class ChatServer;

struct DemoAccount {
    QString phone;
    QString password;
    QString nickname;
};

// Seeds the demo data unless it is there, and returns its accounts. Empty with `error` set
// when seeding failed or the accounts file of an earlier seeding is gone.
QList<DemoAccount> ensureDemo(ChatServer &server, const QString &dataDir, QString *error);

} // namespace corvella::server::chat
