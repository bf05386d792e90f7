#pragma once

// The chat server: REST under /api/v1 and the notification WebSocket at /api/ws on one TLS
// port, over the shared HTTPS core, with its state in SQLite and its TLS material (a local CA
// and a localhost certificate) in its data folder. Runs on the thread that creates it, so
// tests run it in-process and the executable wraps it.

#include "server_clock.h"

#include <QHostAddress>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

namespace corvella::server {
class HttpExchange;
}

namespace corvella::server::chat {

class AccountService;
class Database;
class ConversationService;
class FriendService;
class GroupService;

struct ChatServerOptions {
    QString dataDir; // database, and tls/ with the CA the clients trust
    QHostAddress address = QHostAddress::LocalHost;
    quint16 port = 0; // 0: any free port
    ServerClock clock = systemClock();
    int passwordIterations = 120000;
    std::chrono::milliseconds purgeInterval{std::chrono::seconds(30)};
};

class ChatServer : public QObject {
    Q_OBJECT
public:
    // Sees every HTTP request first; returns true when it answered the exchange itself.
    // Lets a test script a fault on top of the real server.
    using Interceptor = std::function<bool(HttpExchange *)>;

    explicit ChatServer(ChatServerOptions options, QObject *parent = nullptr);
    ~ChatServer() override;

    // Opens the store (creating and migrating it), makes the TLS material on first start and
    // listens. False with `error` set when any step fails.
    bool start(QString *error);
    void stop(); // stops listening and closes every connection; the store stays consistent

    quint16 port() const;
    QString host() const;   // "localhost:<port>"
    QString caFile() const; // PEM of the CA to trust
    int openWsConnections() const;

    void setInterceptor(Interceptor interceptor);

    // The domain services, for seeding data (valid after a successful start).
    AccountService &accounts();
    FriendService &friends();
    ConversationService &conversations();
    GroupService &groups();
    Database &database();

Q_SIGNALS:
    void wsConnected();
    void wsDisconnected();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace corvella::server::chat
