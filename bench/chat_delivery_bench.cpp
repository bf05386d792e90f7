// End-to-end message delivery through the chat server: N clients over loopback, each sending
// M messages by REST to its neighbour and receiving the neighbour's by WebSocket. Prints the
// messages per second delivered and the 50th/99th percentile delivery latency (from the start
// of the send request to the arrival of the frame at the recipient).
//
// The server runs on its own thread, as it would in its own process; every client shares
// the main thread. Bounded: at most 60 s.
//
//   chat_delivery_bench [clients=20] [messages=50]

#include "account_service.h"
#include "chat_server.h"
#include "conversation_service.h"
#include "core/settings.h"
#include "friend_service.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUrlQuery>
#include <QWebSocket>

#include <algorithm>
#include <cstdio>
#include <memory>

using corvella::server::chat::ChatServer;
using corvella::server::chat::ChatServerOptions;

namespace {

// Per-client benchmark state. Each client owns its own network access manager and WebSocket, and
// all of them run on the main thread. Lambdas find a client again through clients[index], so the
// vector is never resized after it is built.
struct Client {
    int index = 0;
    QString userId;
    QString token;
    // Set to "c" followed by the id that openDirect returned for this client and its successor in
    // the ring.
    QString conversation; // with the next client
    // Count of messages already started. It is also the second number in each message's content,
    // so every content string is unique, e.g. "bench 3 0", "bench 3 1".
    int sent = 0;
    std::unique_ptr<QNetworkAccessManager> nam;
    std::unique_ptr<QWebSocket> ws;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Defaults to 20 and is clamped to 2..200. A non-numeric argument parses as 0 and is raised to
    // 2, so every client has a distinct neighbour.
    const int clientCount = qBound(2, argc > 1 ? QByteArray(argv[1]).toInt() : 20, 200);
    // Defaults to 50 and is clamped to 1..1000.
    const int perClient = qBound(1, argc > 2 ? QByteArray(argv[2]).toInt() : 50, 1000);

    QTemporaryDir dir;
    QThread serverThread;
    serverThread.start();
    // Receiver object living on the server thread. Lambdas invoked on it run there, so the
    // ChatServer is created, used and deleted on that one thread.
    QObject serverContext;
    serverContext.moveToThread(&serverThread);
    ChatServer *server = nullptr;
    QList<QPair<QString, QString>> accounts; // user id, conversation with the next user
    QString host, caFile, startError;
    // BlockingQueuedConnection makes main wait until the lambda returns. The by-reference captures
    // depend on this, and so does reading host, caFile, accounts and startError right after the
    // call.
    QMetaObject::invokeMethod(
        &serverContext,
        [&] {
            ChatServerOptions options;
            options.dataDir = dir.path();
            options.passwordIterations = 1000; // sign-in cost is not what is measured here
            server = new ChatServer(options);
            // On failure only startError is filled in, and main checks it once the blocking call
            // returns.
            if (!server->start(&startError)) {
                return;
            }
            host = server->host();
            caFile = server->caFile();
            QList<qint64> ids;
            // Client 7 gets the phone "1390000" followed by 7 padded to four digits,
            // "13900000007". The login request below rebuilds the same string from the same index.
            for (int i = 0; i < clientCount; ++i) {
                ids.append(server->accounts().createUser(
                    QStringLiteral("1390000%1").arg(i, 4, 10, QLatin1Char('0')),
                    QStringLiteral("bench%1").arg(i), QStringLiteral("bench-pass")));
            }
            // Builds a ring in which client i befriends client (i + 1) % clientCount and opens a
            // direct chat with it. With 3 clients the pairs are 0-1, 1-2 and 2-0, so each client
            // sends to one neighbour and receives from the other.
            for (int i = 0; i < clientCount; ++i) {
                const qint64 a = ids.at(i), b = ids.at((i + 1) % clientCount);
                server->friends().befriend(a, b);
                const qint64 c = server->conversations().openDirect(a, b);
                accounts.append({QStringLiteral("u%1").arg(a), QStringLiteral("c%1").arg(c)});
            }
        },
        Qt::BlockingQueuedConnection);
    if (!startError.isEmpty()) {
        std::fprintf(stderr, "server did not start: %s\n", qPrintable(startError));
        return 1;
    }
    // The server's CA has to be trusted before any https or wss request, or the TLS handshakes
    // fail.
    corvella::trustExtraCaFile(caFile);

    const QString base = QStringLiteral("https://") + host + QStringLiteral("/api/v1");
    std::vector<Client> clients(clientCount);
    int loggedIn = 0, wsOpen = 0;
    QEventLoop setup;
    for (int i = 0; i < clientCount; ++i) {
        Client &c = clients[i];
        c.index = i;
        c.userId = accounts.at(i).first;
        c.conversation = accounts.at(i).second;
        c.nam = std::make_unique<QNetworkAccessManager>();
        QNetworkRequest request(QUrl(base + QStringLiteral("/auth/login/password")));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        QNetworkReply *reply = c.nam->post(
            request,
            QJsonDocument(
                QJsonObject{{"phone", QStringLiteral("1390000%1").arg(i, 4, 10, QLatin1Char('0'))},
                            {"password", "bench-pass"}})
                .toJson());
        // The index is captured by value because the loop variable moves on. loggedIn counts every
        // reply, even a failed one, so a bad login leaves an empty token instead of stalling
        // setup.
        QObject::connect(reply, &QNetworkReply::finished, [&, reply, i] {
            reply->deleteLater();
            clients[i].token = QJsonDocument::fromJson(reply->readAll())
                                   .object()
                                   .value("data")
                                   .toObject()
                                   .value("token")
                                   .toString();
            if (++loggedIn == clientCount) {
                setup.quit();
            }
        });
    }
    // Caps the login phase at 30 s. The loop quits earlier once every reply has arrived.
    QTimer::singleShot(30000, &setup, &QEventLoop::quit);
    setup.exec();

    // Send times are keyed by content, so a received frame can be matched to its send with no id
    // from the server.
    QHash<QString, qint64> sentAtNs; // content -> send start
    QList<double> latenciesMs;
    const int expected = clientCount * perClient;
    QElapsedTimer clock;
    QEventLoop run;

    // Each client keeps exactly one send in flight: the next post is issued from the previous
    // reply's finished handler. At most clientCount requests are ever outstanding.
    std::function<void(Client &)> sendNext = [&](Client &c) {
        if (c.sent >= perClient) {
            return;
        }
        const QString content = QStringLiteral("bench %1 %2").arg(c.index).arg(c.sent++);
        // The time is taken before the request is built, so latency covers the REST round trip as
        // well as the server's push.
        sentAtNs.insert(content, clock.nsecsElapsed());
        QNetworkRequest request(QUrl(base + QStringLiteral("/chats/messages/send")));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        request.setRawHeader("Authorization", "Bearer " + c.token.toUtf8());
        QNetworkReply *reply =
            c.nam->post(request, QJsonDocument(QJsonObject{{"conversation_id", c.conversation},
                                                           {"recipient_id", ""},
                                                           {"msg_type", "text"},
                                                           {"content", content},
                                                           {"burn_after", 0}})
                                     .toJson(QJsonDocument::Compact));
        // A failed send is reported but still chains to the next one, so one error does not stop
        // that client's sequence.
        QObject::connect(reply, &QNetworkReply::finished, [&, reply, index = c.index] {
            reply->deleteLater();
            if (reply->error() != QNetworkReply::NoError) {
                std::fprintf(stderr, "send failed: %s\n", qPrintable(reply->errorString()));
            }
            sendNext(clients[index]);
        });
    };

    for (Client &c : clients) {
        c.ws = std::make_unique<QWebSocket>();
        QObject::connect(
            c.ws.get(), &QWebSocket::textMessageReceived,
            [&, index = c.index](const QString &text) {
                const QJsonObject payload =
                    QJsonDocument::fromJson(text.toUtf8()).object().value("payload").toObject();
                // The sender's echo carries content that is also in sentAtNs. Without this check
                // it would be counted as an early delivery.
                if (payload.value("sender_id").toString() == clients[index].userId) {
                    return; // the sender's own copy
                }
                const auto it = sentAtNs.constFind(payload.value("content").toString());
                // Frames whose content was never sent, including frames without content, are
                // ignored.
                if (it != sentAtNs.constEnd()) {
                    latenciesMs.append((clock.nsecsElapsed() - *it) / 1e6);
                    // Stops as soon as every expected delivery is recorded, e.g. 20 clients × 50
                    // messages = 1000.
                    if (latenciesMs.size() == expected) {
                        run.quit();
                    }
                }
            });
        // The clock starts and sending begins only once every socket is connected, so no message
        // is pushed before its recipient listens.
        QObject::connect(c.ws.get(), &QWebSocket::connected, [&] {
            if (++wsOpen == clientCount) {
                clock.start();
                for (Client &each : clients) {
                    sendNext(each);
                }
            }
        });
        QUrl url(QStringLiteral("wss://") + host + QStringLiteral("/api/ws"));
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("token"), c.token);
        url.setQuery(query);
        c.ws->open(url);
    }
    // Overall cap of 60 s. The loop quits earlier when everything has been delivered.
    QTimer::singleShot(60000, &run, &QEventLoop::quit);
    run.exec();
    // If some socket never connected, the clock never started. seconds is then 0 and the reported
    // throughput is 0.
    const double seconds = clock.isValid() ? clock.nsecsElapsed() / 1e9 : 0;

    std::sort(latenciesMs.begin(), latenciesMs.end());
    // Takes index floor(p × n), clamped to the last element. With 1000 samples, p50 is element 500
    // and p99 is element 990. An empty list gives 0.
    auto percentile = [&](double p) {
        return latenciesMs.isEmpty() ? 0.0
                                     : latenciesMs.at(qMin(latenciesMs.size() - 1,
                                                           qsizetype(p * latenciesMs.size())));
    };
    std::printf("clients: %d, messages per client: %d\n", clientCount, perClient);
    std::printf("delivered: %lld of %d in %.2f s\n", qint64(latenciesMs.size()), expected, seconds);
    std::printf("throughput: %.1f messages/s delivered end to end\n",
                seconds > 0 ? latenciesMs.size() / seconds : 0.0);
    std::printf("latency p50: %.2f ms, p99: %.2f ms\n", percentile(0.50), percentile(0.99));

    for (Client &c : clients) {
        c.ws->close();
    }
    // The server is deleted on its own thread, and main waits for that before stopping the thread.
    QMetaObject::invokeMethod(
        &serverContext, [&] { delete server; }, Qt::BlockingQueuedConnection);
    serverThread.quit();
    serverThread.wait();
    // Exits 1 when any message was not delivered within the time limit.
    return latenciesMs.size() == expected ? 0 : 1;
}
