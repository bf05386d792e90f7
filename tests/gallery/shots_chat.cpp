// The chat screen: the demo 1:1 chat, its message menu and settings sheet, the demo group with
// an announcement, and a chat without messages.
#include "gallery.h"

#include "app_scope.h"
#include "features/chat/presentation/screens/chat_screen_state.h"
#include "support/await.h"

#include <QJsonArray>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using corvella::ChatScreenState;

namespace {

// One URL serves every shot in this file; each shot later shows it again with real route arguments
// through reopen.
const QString kChat = gallery::screenUrl("ChatScreen");

// The demo conversations are found on the server, so the screen is shown again with the real
// route arguments (the gallery registers shots before the server exists).
QObject *reopen(QObject *screen, const QVariantMap &arguments)
{
    // The screen must be a QQuickItem in a window, because the window is what gets asked to show
    // the chat again.
    QQuickWindow *window = qobject_cast<QQuickItem *>(screen)->window();
    QMetaObject::invokeMethod(window, "show", Q_ARG(QVariant, kChat),
                              Q_ARG(QVariant, arguments));
    // The window's screen property is read after show, so the returned object is the one built
    // from the new arguments. Callers keep working on it, not on the screen they passed in.
    return window->property("screen").value<QObject *>();
}

// Blocks on the signed-in user's conversation list and returns the first entry whose group flag
// equals group. An entry counts as a group when its type is "group" or its is_group is true. With
// no match the result is an empty object, and its idOf is empty.
QJsonObject conversation(gallery::World &w, bool group)
{
    const QJsonArray list =
        testing_support::await(w.scope->apiClient()->listConversations());
    for (const auto &c : list) {
        const QJsonObject o = c.toObject();
        const bool isGroup = o.value(QStringLiteral("type")).toString() == QStringLiteral("group") ||
                             o.value(QStringLiteral("is_group")).toBool();
        if (isGroup == group) {
            return o;
        }
    }
    return {};
}

// Tries conversation_id, then id, then group_id, and returns the first non-empty one, so list
// entries and createGroup answers both work. Going through toVariant turns a numeric id into text
// too, e.g. 42 becomes "42".
QString idOf(const QJsonObject &o)
{
    for (const char *key : {"conversation_id", "id", "group_id"}) {
        const QString id = o.value(QLatin1String(key)).toVariant().toString();
        if (!id.isEmpty()) {
            return id;
        }
    }
    return {};
}

// Opens the first non-group conversation with the friend as recipient, then waits up to 5 s for
// its history. qWaitFor's result is ignored, so on a timeout the shot still renders.
QObject *openDirectChat(QObject *screen, gallery::World &w)
{
    const QJsonObject c = conversation(w, false);
    QObject *chat = reopen(screen, {{"conversationId", idOf(c)},
                                    {"recipientName", c.value("name").toString()},
                                    {"recipientId", w.friendId},
                                    {"isGroup", false}});
    auto *state = gallery::stateOf<ChatScreenState>(chat);
    QTest::qWaitFor([&] { return state->messages()->count() > 0; }, 5000);
    // Extra settling time after the first row lands, so the rest of the history and its layout are
    // in place before capture.
    QTest::qWait(500);
    return chat;
}

// Evaluated during static initialisation, which is how this file's shots reach the gallery before
// it runs.
const bool registered = gallery::add({
    {QStringLiteral("chat_direct"), kChat,
     [](QObject *s, gallery::World &w) {
         QObject *chat = openDirectChat(s, w);
         // The friend answers while the chat is open, and the user has typed a reply.
         w.asFriend("POST", QStringLiteral("/chats/messages/send"),
                    {{"conversation_id", idOf(conversation(w, false))},
                     {"recipient_id", w.userId},
                     {"msg_type", "text"},
                     {"content", "好呀，周六中午怎么样？我知道一家新开的云南菜馆，环境不错。"},
                     {"burn_after", 0}});
         auto *state = gallery::stateOf<ChatScreenState>(chat);
         // The friend's message arrives as a new row. The wait for more than three rows is bounded
         // at 5 s and its outcome is ignored.
         QTest::qWaitFor([&] { return state->messages()->count() > 3; }, 5000);
         state->setComposerText(QStringLiteral("好，就这么定了"));
         QTest::qWait(800);
     }},
    {QStringLiteral("chat_message_menu"), kChat,
     [](QObject *s, gallery::World &w) {
         QObject *chat = openDirectChat(s, w);
         auto *state = gallery::stateOf<ChatScreenState>(chat);
         // The user's own message sent just now: recall is offered.
         state->setComposerText(QStringLiteral("这条可以撤回"));
         // Sending from the state goes through the client's own path, so the message is the user's
         // own and freshly sent.
         state->_sendText();
         QTest::qWait(500);
         // The menu opens for the last row, where the message just sent is expected after the 500
         // ms wait.
         state->_showMessageMenu(state->messages()->count() - 1);
     }},
    {QStringLiteral("chat_settings"), kChat,
     [](QObject *s, gallery::World &w) {
         QObject *chat = openDirectChat(s, w);
         auto *state = gallery::stateOf<ChatScreenState>(chat);
         // The choice is made before the sheet opens, so the sheet shows it.
         state->chooseBurnAfter(300);
         // Found by object name among the reopened chat's children, not the children of the screen
         // the gallery created.
         QObject *sheet = chat->findChild<QObject *>(QStringLiteral("chatSettings"));
         QMetaObject::invokeMethod(sheet, "open");
     }},
    {QStringLiteral("chat_group_announcement"), kChat,
     [](QObject *s, gallery::World &w) {
         const QJsonObject g = conversation(w, true);
         // Group route: there is no recipientId, and the announcement comes in as a route argument
         // instead of being stored on the server.
         QObject *chat = reopen(s, {{"conversationId", idOf(g)},
                                    {"recipientName", g.value("name").toString()},
                                    {"isGroup", true},
                                    {"announcement",
                                     "本周六上午十点在会议室开周会，请大家准时参加，带上本周的工作总结。"}});
         auto *state = gallery::stateOf<ChatScreenState>(chat);
         QTest::qWaitFor([&] { return state->messages()->count() > 0; }, 5000);
         QTest::qWait(500);
     }},
    {QStringLiteral("chat_empty"), kChat,
     [](QObject *s, gallery::World &w) {
         // A new group without a message yet.
         const QJsonObject created = testing_support::await(w.scope->apiClient()->createGroup(
             {{"name", "周末爬山"}, {"member_ids", QJsonArray{w.friendId}}}));
         // The new group's id comes from the createGroup answer, not from the conversation list.
         QObject *chat = reopen(s, {{"conversationId", idOf(created)},
                                    {"recipientName", "周末爬山"},
                                    {"isGroup", true}});
         auto *state = gallery::stateOf<ChatScreenState>(chat);
         // Waits for the empty message area itself, since there are no messages to count.
         QTest::qWaitFor(
             [&] { return state->messageArea() == ChatScreenState::Empty; }, 5000);
     }},
});

} // namespace
