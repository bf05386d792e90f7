// Real-time path figures:
//  (a) inbound "new_message" frames per second decoded by WebSocketService and stored by
//      ChatBloc, over loopback TLS from the in-process test server;
//  (b) the cost of one ChatBloc state emission (a read mark: copy, replace, store, publish) for
//      a shown list of 20 and of 2,000 messages.
#include "core/log.h"
#include "core/network/api_client.h"
#include "core/network/websocket_service.h"
#include "core/settings.h"
#include "core/storage/memory_backend.h"
#include "core/storage/secure_storage.h"
#include "features/chat/chat_bloc.h"
#include "test_server.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace corvella;

namespace {

// Client stack wired to the in-process TestServer. Storage is preloaded with a token, ApiClient
// and WebSocketService point at the server, and ChatBloc sits on both. server is declared first,
// so it exists before the others read its host and CA, and it is destroyed last.
struct Rig {
    server::TestServer server;
    std::unique_ptr<SecureStorage> storage;
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<WebSocketService> ws;
    std::unique_ptr<ChatBloc> bloc;

    Rig()
    {
        trustExtraCaFile(server.caFile());
        auto backend = std::make_unique<MemoryBackend>();
        // A stored token lets the socket connect without any sign-in step.
        backend->values.insert(SecureStorage::kTokenKey, QStringLiteral("bench-token"));
        storage = std::make_unique<SecureStorage>(std::move(backend));
        api = std::make_unique<ApiClient>(*storage, "https://" + server.host() + "/api/v1");
        ws = std::make_unique<WebSocketService>(*storage, "wss://" + server.host() + "/api/ws");
        bloc = std::make_unique<ChatBloc>(*api, *ws);
        bloc->setCurrentUserId(QStringLiteral("me"));
        (void)ws->connect();
        // The constructor blocks until the server counts exactly one open socket, so every run
        // starts with the connection live.
        waitUntil([this] { return server.openWsConnections() == 1; });
    }

    // Spins the event loop in waits of up to 50 ms until the predicate holds. There is no timeout,
    // so a condition that never becomes true hangs the benchmark.
    template <typename Pred> static void waitUntil(Pred done)
    {
        while (!done()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
    }
};

QByteArray frameText(int conversation, int n)
{
    const QJsonObject payload{{"conversation_id", QStringLiteral("c%1").arg(conversation)},
                              {"message_id", QStringLiteral("m%1").arg(n)},
                              {"content", QStringLiteral("message number %1 你好").arg(n)},
                              {"sender_id", "u2"},
                              {"sender_name", "Bo"},
                              {"sender_avatar", "https://example.invalid/a.png"}};
    // A compact "new_message" frame for conversation "c<conversation>" with message id "m<n>".
    return QJsonDocument(QJsonObject{{"type", "new_message"}, {"payload", payload}})
        .toJson(QJsonDocument::Compact);
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    // Returns the upper median, e.g. index 2 of 5 values. The vector must not be empty.
    return v[v.size() / 2];
}

// Frames spread over `conversations` conversations; returns frames per second.
double inboundRun(Rig &rig, int frames, int conversations, int runTag)
{
    std::vector<QByteArray> texts;
    texts.reserve(frames);
    for (int i = 0; i < frames; ++i) {
        // runTag offsets both numbers so every run uses fresh conversations and ids. Run 1 with
        // 1000 conversations and 20000 frames uses c1000..c1999 and m20000..m39999.
        texts.push_back(frameText(runTag * conversations + i % conversations, runTag * frames + i));
    }
    int received = 0;
    // Connected after ChatBloc: when this slot sees frame N, ChatBloc has already stored it.
    auto conn = QObject::connect(rig.ws.get(), &WebSocketService::frameReceived,
                                 [&received] { ++received; });
    QElapsedTimer timer;
    timer.start();
    // All frames are queued at once, so the figure measures a burst, timed until the last frame is
    // seen.
    for (const QByteArray &t : texts) {
        rig.server.pushText(t);
    }
    Rig::waitUntil([&] { return received == frames; });
    const double seconds = timer.nsecsElapsed() / 1e9;
    QObject::disconnect(conn);
    // For example, 20000 frames in 0.5 s gives 40000 frames/s.
    return frames / seconds;
}

double emissionCost(Rig &rig, const QString &conversation, int listSize, int iterations)
{
    // Scripts an empty history for this conversation, so the load below succeeds and creates its
    // cache.
    rig.server.on("GET", "/api/v1/chats/conversations/" + conversation + "/messages",
                  server::ScriptedResponse::json(200, QJsonObject{{"data", QJsonArray{}}}));
    rig.bloc->add(LoadMessagesEvent{conversation, {}});
    Rig::waitUntil([&] { return rig.bloc->hasCache(conversation); });
    int received = 0;
    auto conn = QObject::connect(rig.ws.get(), &WebSocketService::frameReceived,
                                 [&received] { ++received; });
    // Fills the shown list with messages e0..e(listSize-1), the ids the read marks below refer to.
    for (int i = 0; i < listSize; ++i) {
        const QJsonObject payload{{"conversation_id", conversation},
                                  {"message_id", QStringLiteral("e%1").arg(i)},
                                  {"content", QStringLiteral("text %1").arg(i)},
                                  {"sender_id", "u2"}};
        rig.server.pushFrame(QJsonObject{{"type", "new_message"}, {"payload", payload}});
    }
    Rig::waitUntil([&] { return received == listSize; });
    QObject::disconnect(conn);
    // A listener that reads the published list, as a view would.
    qsizetype seen = 0;
    auto listener = QObject::connect(rig.bloc.get(), &BlocNotifier::stateChanged, [&] {
        if (const MessageList *l = messagesOf(rig.bloc->state())) {
            seen += l->size();
        }
    });
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < iterations; ++i) {
        // Read marks cycle through the stored ids. With 20 messages and 20000 iterations, each id
        // is marked 1000 times.
        rig.bloc->add(MarkAsReadEvent{QStringLiteral("e%1").arg(i % listSize)});
    }
    // Microseconds per event: elapsed nanoseconds / 1000 / iterations.
    const double micros = timer.nsecsElapsed() / 1e3 / iterations;
    QObject::disconnect(listener);
    // Expects the listener to have seen the full list once per event by the time the loop ends,
    // e.g. 20 × 20000 = 400000 for the small list.
    if (seen != qsizetype(listSize) * iterations) {
        std::fprintf(stderr, "unexpected emission count\n");
    }
    return micros;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Swallows log output so only the figures are printed.
    log::setCapture([](const QString &) {}); // the figures only
    Rig rig;
    constexpr int kFrames = 20000;
    constexpr int kRuns = 5;

    std::vector<double> spread;
    for (int run = 0; run < kRuns; ++run) {
        spread.push_back(inboundRun(rig, kFrames, 1000, run + 1));
    }
    std::printf("inbound new_message, %d frames over 1000 conversations (20 each), %d runs:\n"
                "  median %.0f frames/s (min %.0f, max %.0f)\n",
                kFrames, kRuns, median(spread), *std::min_element(spread.begin(), spread.end()),
                *std::max_element(spread.begin(), spread.end()));

    std::vector<double> one;
    for (int run = 0; run < kRuns; ++run) {
        // Tags from 100 up keep these conversation and message ids apart from the first series.
        one.push_back(inboundRun(rig, 2000, 1, 100 + run));
    }
    std::printf("inbound new_message, 2000 frames into one conversation, %d runs:\n"
                "  median %.0f frames/s\n",
                kRuns, median(one));

    std::vector<double> small, large;
    for (int run = 0; run < kRuns; ++run) {
        // Each run uses a fresh conversation name, so the list starts empty and grows to exactly
        // listSize.
        small.push_back(emissionCost(rig, QStringLiteral("s%1").arg(run), 20, 20000));
        large.push_back(emissionCost(rig, QStringLiteral("l%1").arg(run), 2000, 500));
    }
    std::printf("one ChatBloc emission (read mark: copy, replace, store, publish, listener):\n"
                "  list of 20: median %.2f us\n  list of 2000: median %.2f us\n",
                median(small), median(large));
    std::fflush(stdout);
    return 0;
}
