#pragma once

// A real chat server with a tap in front of it (every request seen, some answered or held
// back by the test), and one signed-in client core: store, REST client, real-time connection,
// router and transient messages, wired as the application wires them.

#include "chat_server/chat_fixture.h"
#include "core/network/api_client.h"
#include "core/network/websocket_service.h"
#include "core/storage/memory_backend.h"
#include "core/ui/transient_messages.h"
#include "features/contacts/contact_list_model.h"
#include "http_exchange.h"
#include "router.h"
#include "support/await.h"

#include <QAbstractItemModelTester>
#include <QPointer>

#include <functional>

namespace contacts_testing {

using chat_testing::Account;
using corvella::server::HttpExchange;

// Sees every request the server gets. A rule may answer it (a crafted body, an error) or hold
// it back until the test releases it; everything else goes to the real server.
class ServerTap {
public:
    struct Seen {
        QByteArray method;
        QByteArray target; // as sent, still percent-encoded
        QByteArray body;
        QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
    };
    // Returns true when it answered or kept the exchange.
    using Rule = std::function<bool(HttpExchange *)>;

    explicit ServerTap(chat_testing::ChatFixture &server) : m_server(server)
    {
        server.server().setInterceptor([this](HttpExchange *exchange) {
            const auto &r = exchange->request();
            if (!r.isWebSocketUpgrade()) {
                seen.append({r.method, r.target, r.body});
            }
            for (const Rule &rule : std::as_const(rules)) {
                if (rule(exchange)) {
                    return true;
                }
            }
            return false;
        });
    }
    ~ServerTap() { m_server.server().setInterceptor({}); }

    // Requests whose target starts with `prefix` (e.g. "/api/v1/users/friends?status=pending").
    QList<Seen> matching(const QByteArray &method, const QByteArray &prefix) const
    {
        QList<Seen> out;
        for (const Seen &s : seen) {
            if (s.method == method && s.target.startsWith(prefix)) {
                out.append(s);
            }
        }
        return out;
    }
    int count(const QByteArray &method, const QByteArray &prefix) const
    {
        return int(matching(method, prefix).size());
    }

    // Answers requests to exactly `target` with `status` and `body`.
    void answer(const QByteArray &method, const QByteArray &target, int status,
                const QJsonObject &body)
    {
        rules.append([=](HttpExchange *e) {
            if (e->request().method != method || e->request().target != target) {
                return false;
            }
            e->respond(status, QJsonDocument(body).toJson(QJsonDocument::Compact));
            return true;
        });
    }
    // Answers with a 503 as long as `failing` is true.
    void failWhile(const QByteArray &method, const QByteArray &target, const bool &failing)
    {
        rules.append([&failing, method, target](HttpExchange *e) {
            if (!failing || e->request().method != method || e->request().target != target) {
                return false;
            }
            e->respond(503, R"({"msg":"maintenance"})");
            return true;
        });
    }
    // Keeps the next request to `target` unanswered; `held` receives it.
    void holdNext(const QByteArray &method, const QByteArray &target, QPointer<HttpExchange> &held)
    {
        auto used = std::make_shared<bool>(false);
        rules.append([&held, used, method, target](HttpExchange *e) {
            if (*used || e->request().method != method || e->request().target != target) {
                return false;
            }
            *used = true;
            held = e;
            return true;
        });
    }

    QList<Seen> seen;
    QList<Rule> rules;

private:
    chat_testing::ChatFixture &m_server;
};

inline QJsonObject envelope(const QJsonArray &data)
{
    return {{"code", 0}, {"data", data}};
}

// One signed-in client core.
struct Client {
    corvella::MemoryBackend *backend = new corvella::MemoryBackend;
    corvella::SecureStorage storage{std::unique_ptr<corvella::SecureStoreBackend>(backend)};
    corvella::ApiClient api;
    corvella::WebSocketService ws;
    corvella::AppRouter router;
    corvella::TransientMessages messages{std::chrono::seconds(4)};
    QStringList shown; // every transient message, "ok: ..." or "error: ..."

    Client(chat_testing::ChatFixture &server, const Account &account)
        : api(storage, QStringLiteral("https://") + server.host() + QStringLiteral("/api/v1"),
              timings()),
          ws(storage, QStringLiteral("wss://") + server.host() + QStringLiteral("/api/ws"),
             timings())
    {
        testing_support::await(storage.saveToken(account.token));
        testing_support::await(storage.saveUserId(account.id));
        QObject::connect(&messages, &corvella::TransientMessages::changed, [this] {
            if (messages.visible()) {
                shown << (messages.success() ? QStringLiteral("ok: ") : QStringLiteral("error: ")) +
                             messages.text();
            }
        });
    }

    static corvella::Timings timings()
    {
        corvella::Timings t;
        t.httpConnectTimeout = std::chrono::seconds(3);
        t.httpReceiveTimeout = std::chrono::seconds(5);
        t.wsReconnectUnit = std::chrono::milliseconds(50);
        return t;
    }
};

// Each row of a contact list, by one role.
inline QStringList column(const corvella::ContactListModel *model, const QString &role)
{
    QStringList out;
    for (int i = 0; i < model->count(); ++i) {
        out << model->value(i, role).toString();
    }
    return out;
}

} // namespace contacts_testing
