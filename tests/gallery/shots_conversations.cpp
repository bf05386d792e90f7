#include "gallery.h"

#include "features/chat/presentation/screens/conversation_list_screen_state.h"

#include <QTest>

namespace {

using corvella::ConversationListScreenState;

ConversationListScreenState *stateOf(QObject *screen)
{
    return gallery::stateOf<ConversationListScreenState>(screen);
}

void waitLoaded(QObject *screen)
{
    QTest::qWaitFor([screen] { return !stateOf(screen)->isLoading(); }, 10000);
    QTest::qWait(300);
}

// Ticks the first friend once the dialog has them.
void tickFirstFriend(QObject *screen)
{
    auto *form = stateOf(screen)->createGroup();
    QTest::qWaitFor([form] { return form->friends()->count() > 0; }, 10000);
    form->setGroupName(QStringLiteral("周末爬山小分队"));
    form->setSelected(0, true);
}

const bool registered = gallery::add({
    {QStringLiteral("conversations_list"), gallery::screenUrl("ConversationListScreen"),
     [](QObject *s, gallery::World &w) {
         waitLoaded(s);
         // A fresh message from the friend gives the list an unread badge to show.
         for (const auto &row : stateOf(s)->conversations()->rows()) {
             if (!row.isGroup) {
                 w.asFriend("POST", QStringLiteral("/chats/messages/send"),
                            {{"conversation_id", row.conversationId},
                             {"recipient_id", ""},
                             {"msg_type", "text"},
                             {"content", QStringLiteral("今晚一起吃饭吗？")},
                             {"burn_after", 0}});
                 break;
             }
         }
         stateOf(s)->reload();
         QTest::qWait(800);
     }},
    {QStringLiteral("conversations_new_chat_menu"), gallery::screenUrl("ConversationListScreen"),
     [](QObject *s, gallery::World &) {
         waitLoaded(s);
         QMetaObject::invokeMethod(s->property("newChatMenu").value<QObject *>(), "open");
         QTest::qWait(400);
     }},
    {QStringLiteral("conversations_create_group"), gallery::screenUrl("ConversationListScreen"),
     [](QObject *s, gallery::World &) {
         waitLoaded(s);
         stateOf(s)->createGroup()->open();
         tickFirstFriend(s);
         QTest::qWait(400);
     }},
    {QStringLiteral("conversations_empty"), gallery::screenUrl("ConversationListScreen"),
     [](QObject *s, gallery::World &) {
         waitLoaded(s);
         // The signed-in demo user has conversations; an empty answer shows what a new user
         // sees. Loading the list of an account without any is the same code path.
         stateOf(s)->conversations()->replace({});
         QTest::qWait(200);
     }},
});

} // namespace
