/*
 * Registers four shots of the contacts, friend-request and user-search screens. A helper creates a
 * third account over plain REST and has it send the signed-in demo user a friend request, at most
 * once per process. Whichever of the first three shots runs first triggers it, and later shots
 * find the request already on the server. The search helper fills the query through the screen's
 * state and waits for the search to report done.
 */
#include "gallery.h"

#include "features/contacts/search_user_screen_state.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

#include <memory>

namespace {

// A blocking REST call as a third user (not the client's code path).
QJsonObject rest(const QString &host, const QByteArray &method, const QString &path,
                 const QJsonObject &body, const QString &token = {})
{
    // One manager serves every call for the life of the process; each reply is owned by the
    // unique_ptr and deleted on return.
    static QNetworkAccessManager nam;
    QNetworkRequest request(
        QUrl(QStringLiteral("https://") + host + QStringLiteral("/api/v1") + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    if (!token.isEmpty()) {
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    }
    std::unique_ptr<QNetworkReply> reply(
        nam.sendCustomRequest(request, method, QJsonDocument(body).toJson(QJsonDocument::Compact)));
    // Spins the event loop for up to 15 s and ignores a timeout. Whatever body has arrived is
    // parsed, so a missing or non-JSON body yields an empty object.
    static_cast<void>(QTest::qWaitFor([&] { return reply->isFinished(); }, 15000));
    return QJsonDocument::fromJson(reply->readAll()).object();
}

// Someone new asks the signed-in demo user to be friends, once per gallery run. While the
// contacts screen is shown the request arrives there as a real-time frame.
void newcomerAsksOnce(const gallery::World &world)
{
    // Set before any request is made, so a failed registration is not retried by later shots.
    static bool asked = false;
    if (asked) {
        return;
    }
    asked = true;
    const QString phone = QStringLiteral("13912345678");
    // The code under data.code feeds the registration, and the token under data.token then signs
    // the friend request.
    const QString code = rest(world.host, "POST", QStringLiteral("/auth/send-code"),
                              {{"phone", phone}, {"country_code", "+86"}, {"purpose", "register"}})
                             .value("data")
                             .toObject()
                             .value("code")
                             .toString();
    const QString token = rest(world.host, "POST", QStringLiteral("/auth/register"),
                               {{"phone", phone},
                                {"code", code},
                                {"nickname", "林小雨"},
                                {"password", "gallery-1"},
                                {"device_id", "gallery-newcomer"},
                                {"device_name", "Web Browser"},
                                {"platform", "web"}})
                              .value("data")
                              .toObject()
                              .value("token")
                              .toString();
    rest(world.host, "POST", QStringLiteral("/users/friends/request"),
         {{"friend_id", world.userId}, {"request_msg", "你好，我想加你为好友"}}, token);
}

void search(QObject *screen, const QString &text)
{
    auto *state = gallery::stateOf<corvella::SearchUserScreenState>(screen);
    state->setQueryInput(text);
    state->search();
    // Bounded at 10 s; the screen is captured whether or not the search finished.
    static_cast<void>(QTest::qWaitFor([state] { return state->hasSearched(); }, 10000));
}

const bool registered = gallery::add({
    {QStringLiteral("contacts_friends_and_request"), gallery::screenUrl("ContactsScreen"),
     [](QObject *, gallery::World &w) {
         // Gives the screen time to come up before the request is sent, so the request arrives
         // while the screen is shown.
         QTest::qWait(500);
         newcomerAsksOnce(w);
         // Time for the arriving request to be drawn before capture.
         QTest::qWait(800);
     }},
    {QStringLiteral("contacts_friend_requests"), gallery::screenUrl("FriendRequestsScreen"),
     [](QObject *, gallery::World &w) {
         newcomerAsksOnce(w);
         QTest::qWait(800);
     }},
    {QStringLiteral("contacts_search_result"), gallery::screenUrl("SearchUserScreen"),
     [](QObject *s, gallery::World &w) {
         newcomerAsksOnce(w);
         // The query matches the newcomer's nickname, which newcomerAsksOnce registers just before
         // if no earlier shot did.
         search(s, QStringLiteral("林"));
     }},
    {QStringLiteral("contacts_search_not_found"), gallery::screenUrl("SearchUserScreen"),
     [](QObject *s, gallery::World &) { search(s, QStringLiteral("没有这个人")); }},
});

} // namespace
