// Every REST operation as it appears on the wire (method, target, body bytes in member order)
// and what it hands back for the answers it may get.

#include "core/network/api_client.h"
#include "core/settings.h"
#include "support/api_fixture.h"
#include "support/await.h"
#include "test_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <functional>
#include <memory>

using namespace corvella;
using server::ScriptedResponse;
using server::TestServer;
using testing_support::ApiFixture;
using testing_support::await;
using testing_support::quickTimings;

namespace {

// Gives every ApiClient call one shape, a task of QJsonValue, so a single table can hold them all;
// a void task yields the marker "(nothing)", and any other result goes through the QJsonValue
// constructor, so T must convert to QJsonValue.
template <typename T> QCoro::Task<QJsonValue> asJson(QCoro::Task<T> task)
{
    if constexpr (std::is_void_v<T>) {
        co_await std::move(task);
        co_return QJsonValue(QStringLiteral("(nothing)"));
    } else {
        T value = co_await std::move(task);
        co_return QJsonValue(value);
    }
}

using Operation = std::function<QCoro::Task<QJsonValue>(ApiClient &)>;

// Bodies handed in by callers are deliberately built in an order other than the wire's.
const QHash<QString, Operation> &operations()
{
    // A function-local static, built once on first use; its keys must match the row names of both
    // data tables, though only onTheWire checks that a key exists.
    static const QHash<QString, Operation> table{
        {"sendCode", [](ApiClient &a) { return asJson(a.sendCode("13800000000", "login")); }},
        {"loginByPassword",
         [](ApiClient &a) {
             // Members are handed in reverse of the wire order; the body column of onTheWire shows
             // the client writes them in its own fixed order, phone, password, device_id,
             // platform.
             return asJson(a.loginByPassword(
                 {{"platform", "web"}, {"device_id", "d1"}, {"password", "pw"}, {"phone", "138"}}));
         }},
        {"loginByCode",
         [](ApiClient &a) {
             return asJson(a.loginByCode({{"platform", "web"},
                                          {"device_name", "Web Browser"},
                                          {"device_id", "d1"},
                                          {"code", "1234"},
                                          {"phone", "138"}}));
         }},
        {"register",
         [](ApiClient &a) {
             return asJson(a.register_({{"platform", "web"},
                                        {"device_name", "Web Browser"},
                                        {"device_id", "d1"},
                                        {"password", "pw"},
                                        {"nickname", "Nick"},
                                        {"code", "1234"},
                                        {"phone", "138"}}));
         }},
        {"logout", [](ApiClient &a) { return asJson(a.logout()); }},
        {"getUserProfile", [](ApiClient &a) { return asJson(a.getUserProfile("a/b?c")); }},
        {"updateProfile",
         [](ApiClient &a) {
             return asJson(a.updateProfile({{"bio", "hi"}}));
         }},
        {"searchUsers", [](ApiClient &a) { return asJson(a.searchUsers("a b&c=d+e")); }},
        {"sendFriendRequest", [](ApiClient &a) { return asJson(a.sendFriendRequest("u2")); }},
        {"handleFriendRequest",
         [](ApiClient &a) { return asJson(a.handleFriendRequest("r/1", "accept")); }},
        {"listFriends", [](ApiClient &a) { return asJson(a.listFriends()); }},
        {"listFriends pending", [](ApiClient &a) { return asJson(a.listFriends("pending")); }},
        {"listConversations", [](ApiClient &a) { return asJson(a.listConversations()); }},
        {"getOrCreateConversation",
         [](ApiClient &a) { return asJson(a.getOrCreateConversation("u#2&x=1")); }},
        {"getMessages", [](ApiClient &a) { return asJson(a.getMessages("c?1")); }},
        {"markConversationAsRead",
         [](ApiClient &a) { return asJson(a.markConversationAsRead("c1")); }},
        {"sendMessage",
         [](ApiClient &a) {
             // Given last-to-first, yet the expected body starts with conversation_id and ends
             // with burn_after, so member order on the wire does not follow the caller's object.
             return asJson(a.sendMessage({{"burn_after", 30},
                                          {"content", "hi"},
                                          {"msg_type", "text"},
                                          {"recipient_id", "u2"},
                                          {"conversation_id", "c1"}}));
         }},
        {"recallMessage", [](ApiClient &a) { return asJson(a.recallMessage("m 1")); }},
        {"createGroup",
         [](ApiClient &a) {
             // member_ids comes before name here, while the wire body puts name first.
             return asJson(
                 a.createGroup({{"member_ids", QJsonArray{"u1", "u2"}}, {"name", "Group"}}));
         }},
        {"updateGroup",
         [](ApiClient &a) {
             return asJson(a.updateGroup("g1", {{"disable_private_chat", true}}));
         }},
        {"deleteGroup", [](ApiClient &a) { return asJson(a.deleteGroup("g1")); }},
        {"getGroupMembersWithInfo",
         [](ApiClient &a) { return asJson(a.getGroupMembersWithInfo("g1")); }},
        {"addGroupMember", [](ApiClient &a) { return asJson(a.addGroupMember("g1", {"u2"})); }},
        {"removeGroupMember",
         [](ApiClient &a) { return asJson(a.removeGroupMember("g1", "u/2")); }},
        {"muteGroupMember",
         [](ApiClient &a) { return asJson(a.muteGroupMember("g1", "u2", 1440)); }},
        {"setGroupAdmin", [](ApiClient &a) { return asJson(a.setGroupAdmin("g1", "u2", false)); }},
        {"transferGroupOwner",
         [](ApiClient &a) { return asJson(a.transferGroupOwner("g1", "u3")); }},
    };
    return table;
}

// Turns a result into comparable text: strings come back bare, so "(nothing)" and conversation ids
// compare as plain words, while every other value is serialised compactly.
QString text(const QJsonValue &value)
{
    if (value.isString()) {
        return value.toString();
    }
    // QJsonDocument holds only an array or an object, so the value is wrapped in a one-element
    // array and the brackets cut off: 42 gives "[42]" and then "42", {} stays "{}".
    return QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact))
        .mid(1)
        .chopped(1);
}

} // namespace

// One server serves the whole test case; each row resets its routes and recorded requests so
// nothing carries over between rows.
class TestApiCatalogue : public QObject {
    Q_OBJECT

    std::unique_ptr<TestServer> m_server;

    // Answers every request with `body`, whatever its path.
    void answerEverything(const QByteArray &method, const QString &path, const QByteArray &body)
    {
        // Routes and recorded requests are cleared first, so the single request count in onTheWire
        // sees only this row's call.
        m_server->clearRoutes();
        m_server->clearRequests();
        m_server->on(method, path, ScriptedResponse::json(200, body));
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_server = std::make_unique<TestServer>();
        // An empty string from trustExtraCaFile is required before any row runs, so the client can
        // open TLS connections to the test server.
        QCOMPARE(trustExtraCaFile(m_server->caFile()), QString());
    }

    // With an envelope of nothing but {} every operation also shows its fallback result.
    void onTheWire_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QByteArray>("body"); // "-" for no body
        QTest::addColumn<QString>("result");
        const QString v1 = "/api/v1";
        // The row name doubles as the operations() key, and every target gets the /api/v1 prefix
        // here.
        auto row = [&](const char *op, const char *method, const QString &target,
                       const QByteArray &body, const QString &result) {
            QTest::newRow(op) << QString(op) << QByteArray(method) << v1 + target << body << result;
        };
        // The body carries country_code "+86", which the caller never passed, so the client adds
        // it itself.
        row("sendCode", "POST", "/auth/send-code",
            R"({"phone":"13800000000","country_code":"+86","purpose":"login"})", "{}");
        row("loginByPassword", "POST", "/auth/login/password",
            R"({"phone":"138","password":"pw","device_id":"d1","platform":"web"})", "{}");
        row("loginByCode", "POST", "/auth/login/code",
            R"({"phone":"138","code":"1234","device_id":"d1","device_name":"Web Browser","platform":"web"})",
            "{}");
        row("register", "POST", "/auth/register",
            R"({"phone":"138","code":"1234","nickname":"Nick","password":"pw","device_id":"d1","device_name":"Web Browser","platform":"web"})",
            "{}");
        row("logout", "POST", "/auth/logout", "{}", "{}");
        // Path segments are percent-encoded: "a/b?c" becomes a%2Fb%3Fc, so a slash or question
        // mark in an id cannot change the route.
        row("getUserProfile", "GET", "/users/profile/a%2Fb%3Fc", "-", "{}");
        row("updateProfile", "PUT", "/users/profile", R"({"bio":"hi"})", "{}");
        // The query value is encoded too, space to %20, & to %26, = to %3D, + to %2B, so "a
        // b&c=d+e" stays one q parameter.
        row("searchUsers", "GET", "/users/search?q=a%20b%26c%3Dd%2Be", "-", "[]");
        // request_msg is added by the client with a fixed greeting; QStringLiteral then toUtf8
        // gives the expected UTF-8 bytes.
        row("sendFriendRequest", "POST", "/users/friends/request",
            QStringLiteral(R"({"friend_id":"u2","request_msg":"你好，我想加你为好友"})").toUtf8(),
            "{}");
        row("handleFriendRequest", "PUT", "/users/friends/request/r%2F1", R"({"action":"accept"})",
            "{}");
        // With no argument listFriends asks for accepted friends; the next row passes pending.
        row("listFriends", "GET", "/users/friends?status=accepted", "-", "[]");
        row("listFriends pending", "GET", "/users/friends?status=pending", "-", "[]");
        row("listConversations", "GET", "/chats/conversations", "-", "[]");
        // The result here is the conversation id as text, which is empty when the envelope has no
        // data.
        row("getOrCreateConversation", "GET",
            "/chats/conversations/get-or-create?recipient_id=u%232%26x%3D1", "-", "");
        row("getMessages", "GET", "/chats/conversations/c%3F1/messages?limit=20", "-", "[]");
        // PUT and POST calls with no caller data still send "{}", while GET and DELETE send no
        // body at all, marked "-".
        row("markConversationAsRead", "PUT", "/chats/conversations/c1/read", "{}", "{}");
        row("sendMessage", "POST", "/chats/messages/send",
            R"({"conversation_id":"c1","recipient_id":"u2","msg_type":"text","content":"hi","burn_after":30})",
            "{}");
        row("recallMessage", "PUT", "/chats/messages/m%201/recall", "{}", "{}");
        row("createGroup", "POST", "/chats/groups", R"({"name":"Group","member_ids":["u1","u2"]})",
            "{}");
        row("updateGroup", "PUT", "/chats/groups/g1", R"({"disable_private_chat":true})", "{}");
        // Both DELETE calls return nothing, so asJson gives "(nothing)" for them.
        row("deleteGroup", "DELETE", "/chats/groups/g1", "-", "(nothing)");
        // With no data, the members call still builds a full object with empty announcement, group
        // name and member list.
        row("getGroupMembersWithInfo", "GET", "/chats/groups/g1/members", "-",
            R"({"announcement":"","group_name":"","members":[]})");
        row("addGroupMember", "POST", "/chats/groups/g1/members", R"({"user_ids":["u2"]})", "{}");
        row("removeGroupMember", "DELETE", "/chats/groups/g1/members/u%2F2", "-", "(nothing)");
        row("muteGroupMember", "PUT", "/chats/groups/g1/members/u2/mute", R"({"duration":1440})",
            "{}");
        row("setGroupAdmin", "PUT", "/chats/groups/g1/members/u2/role", R"({"is_admin":false})",
            "{}");
        row("transferGroupOwner", "PUT", "/chats/groups/g1/transfer", R"({"new_owner_id":"u3"})",
            "{}");
    }

    void onTheWire()
    {
        QFETCH(QString, operation);
        QFETCH(QByteArray, method);
        QFETCH(QString, target);
        QFETCH(QByteArray, body);
        QFETCH(QString, result);
        QVERIFY(operations().contains(operation));
        // The route is registered without the query: section('?', 0, 0) turns
        // "/api/v1/users/friends?status=pending" into "/api/v1/users/friends"; the full target is
        // still compared below.
        answerEverything(method, target.section('?', 0, 0), "{}");
        ApiFixture f(m_server->host(), quickTimings());

        // A fresh ApiFixture per row points at the shared server; await runs the chosen operation
        // to its end.
        const QJsonValue value = await(operations()[operation](f.api));

        const auto requests = m_server->requests();
        // Exactly one request per call, with the exact method, encoded target and body bytes.
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().method, method);
        QCOMPARE(requests.first().target, target);
        // For "-" the body must be empty; the failure message prints the body that was sent.
        if (body == "-") {
            QVERIFY2(requests.first().body.isEmpty(), requests.first().body.constData());
        } else {
            QCOMPARE(requests.first().body, body);
        }
        // With an envelope of {} this compares the operation's fallback result.
        QCOMPARE(text(value), result);
    }

    void answers_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("result"); // "FAIL": the call fails with a type error
        auto row = [](const char *name, const char *op, const QByteArray &answer,
                      const QString &result) {
            QTest::newRow(name) << QString(op) << answer << result;
        };
        // Lists take null data as an empty array, but data of the wrong kind, an object or a text,
        // throws ApiTypeError instead of being coerced.
        row("list: data null", "listConversations", R"({"data":null})", "[]");
        row("list: data present", "searchUsers", R"({"data":[{"id":"u9"}]})", R"([{"id":"u9"}])");
        row("list: data an object", "listConversations", R"({"data":{"id":"c1"}})", "FAIL");
        row("list: data a text", "getMessages", R"({"data":"none"})", "FAIL");
        row("list: data a text (friends)", "listFriends", R"({"data":"none"})", "FAIL");
        row("profile: data null", "getUserProfile", R"({"data":null})", "{}");
        row("profile: data present", "getUserProfile", R"({"data":{"nickname":"N"}})",
            R"({"nickname":"N"})");
        row("profile: data a list", "getUserProfile", R"({"data":[]})", "FAIL");
        // Numeric ids are turned into text; 9007199254740991 is 2^53 - 1, the largest integer a
        // double holds exactly, so it must come back unrounded and without an exponent.
        row("conversation id: number", "getOrCreateConversation",
            R"({"data":{"conversation_id":42}})", "42");
        row("conversation id: large number", "getOrCreateConversation",
            R"({"data":{"conversation_id":9007199254740991}})", "9007199254740991");
        row("conversation id: text", "getOrCreateConversation",
            R"({"data":{"conversation_id":"c9"}})", "c9");
        // A missing or null id gives an empty text, while data that is not an object fails.
        row("conversation id: missing", "getOrCreateConversation", R"({"data":{}})", "");
        row("conversation id: null", "getOrCreateConversation",
            R"({"data":{"conversation_id":null}})", "");
        row("conversation id: data a list", "getOrCreateConversation", R"({"data":[]})", "FAIL");
        // Announcement and group name are read from the envelope beside data, not from inside it,
        // as the next row shows; null texts become empty.
        row("members: beside data", "getGroupMembersWithInfo",
            R"({"data":[{"user_id":"u1"}],"announcement":"A","group_name":"G"})",
            R"({"announcement":"A","group_name":"G","members":[{"user_id":"u1"}]})");
        row("members: announcement inside data", "getGroupMembersWithInfo",
            R"({"data":{"announcement":"inside","group_name":"inside"}})",
            R"({"announcement":"","group_name":"","members":[]})");
        row("members: null texts", "getGroupMembersWithInfo",
            R"({"data":null,"announcement":null,"group_name":null})",
            R"({"announcement":"","group_name":"","members":[]})");
        // sendCode hands back the whole envelope, msg included, not only data.
        row("envelope returned whole", "sendCode", R"({"data":{"code":"1"},"msg":"ok"})",
            R"({"data":{"code":"1"},"msg":"ok"})");
        // Deletes ignore their answer whatever its shape, even an empty body.
        row("delete ignores a list", "deleteGroup", R"([1,2])", "(nothing)");
        row("delete ignores no body", "removeGroupMember", "", "(nothing)");
    }

    void answers()
    {
        QFETCH(QString, operation);
        QFETCH(QByteArray, answer);
        QFETCH(QString, result);
        // Every method on every path that any row may reach gets the same answer, so one setup
        // serves each row.
        m_server->clearRoutes();
        m_server->clearRequests();
        for (const QByteArray method : {"GET", "POST", "PUT", "DELETE"}) {
            for (const QString path :
                 {"/api/v1/users/search", "/api/v1/chats/conversations",
                  "/api/v1/chats/conversations/c%3F1/messages", "/api/v1/users/friends",
                  "/api/v1/users/profile/a%2Fb%3Fc", "/api/v1/chats/conversations/get-or-create",
                  "/api/v1/chats/groups/g1/members", "/api/v1/auth/send-code",
                  "/api/v1/chats/groups/g1", "/api/v1/chats/groups/g1/members/u%2F2"}) {
                m_server->on(method, path, ScriptedResponse::json(200, answer));
            }
        }
        ApiFixture f(m_server->host(), quickTimings());
        // FAIL rows must throw ApiTypeError, and return before any result is compared.
        if (result == "FAIL") {
            QVERIFY_THROWS_EXCEPTION(ApiTypeError, await(operations()[operation](f.api)));
            return;
        }
        QCOMPARE(text(await(operations()[operation](f.api))), result);
    }
};

// No window is needed, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestApiCatalogue)
#include "tst_api_catalogue.moc"
