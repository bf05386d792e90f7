// The chat screen's state against the real chat server: first display, what the message area
// shows, sending, the burn-after choice, the message menu, the typing line and the scroll top.
#include "app_scope.h"
#include "chat_server/chat_fixture.h"
#include "core/storage/memory_backend.h"
#include "features/chat/presentation/screens/chat_screen_state.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace corvella;
using namespace std::chrono_literals;
using chat_testing::Account;
using chat_testing::ChatFixture;

namespace {
// Typing wait in milliseconds, given both to the AppScope timings and to every screen state opened
// here, so the screen's typing line and ChatBloc use the same length; typingLine waits half of it
// between two keystrokes.
constexpr int kTypingWaitMs = 400;

// Sees every event the screen sends, and passes it on to the real ChatBloc.
class RecordingState : public ChatScreenState {
public:
    // Every event passed through dispatch, in the order sent; sent<E>() filters this list.
    QList<ChatEvent> events;

    // Copies of the recorded events that hold alternative E, in dispatch order; an empty result is
    // how tests prove that a guard stopped a send.
    template <typename E>
    QList<E> sent() const
    {
        QList<E> out;
        for (const auto &e : events) {
            if (const auto *x = std::get_if<E>(&e)) {
                out << *x;
            }
        }
        return out;
    }

protected:
    // Records first, then forwards, so the event still reaches the real ChatBloc and the server;
    // recording happens in the call itself, so a test can check sent<E>() right after the action
    // that dispatched it.
    void dispatch(ChatEvent event) override
    {
        events << event;
        ChatScreenState::dispatch(std::move(event));
    }
};

// One signed-in client core (user `me`) against the fixture's server.
struct Client {
    // Kept as a raw pointer so a test can edit stored values later (otherConversationNeverShown
    // removes the user id); the next line hands ownership to storage, so it lives exactly as long
    // as storage.
    MemoryBackend *backend = new MemoryBackend;
    SecureStorage storage{std::unique_ptr<SecureStoreBackend>(backend)};
    std::unique_ptr<AppScope> scope;

    // Seeds the token, and the user id unless withUserId is false, before AppScope is built, so
    // the core starts already signed in as me.
    Client(const QString &host, const Account &me, bool withUserId = true)
    {
        backend->values.insert(SecureStorage::kTokenKey, me.token);
        if (withUserId) {
            backend->values.insert(SecureStorage::kUserIdKey, me.id);
        }
        Settings settings;
        settings.serverHost = host;
        Timings timings;
        timings.typingWait = std::chrono::milliseconds(kTypingWaitMs);
        scope = std::make_unique<AppScope>(settings, timings, &storage);
    }
    ~Client() { scope.reset(); }

    // Wires a fresh screen state to this client's shared ChatBloc, API client, storage and router,
    // then sets the conversation and titles; start() runs last so every dependency is in place
    // when the screen begins. recipientId stays empty unless a test needs it copied into
    // SendMessageEvent.
    std::unique_ptr<RecordingState> open(const QString &conversationId,
                                         const QString &recipientId = {})
    {
        auto state = std::make_unique<RecordingState>();
        state->setChatBloc(scope->chatBloc());
        state->setApiClient(scope->apiClient());
        state->setSecureStorage(&storage);
        state->setRouter(scope->router());
        state->setTypingWait(kTypingWaitMs);
        state->setConversationId(conversationId);
        state->setRecipientName(QStringLiteral("Bo"));
        state->setRecipientId(recipientId);
        state->start();
        return state;
    }
};

// True once a load has finished either way: Messages for a conversation with rows, Empty for one
// without; tests that don't care about content wait on this.
bool loaded(const ChatScreenState &s)
{
    return s.messageArea() == ChatScreenState::Messages ||
           s.messageArea() == ChatScreenState::Empty;
}
} // namespace

class ChatScreenStateTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ChatFixture> f;
    Account me, bo, cy;
    QString conversation;

private Q_SLOTS:
    // A fresh server for each test: three users, me befriended with both, and the me–bo direct
    // conversation that most tests use; cy's conversation serves only as the other conversation.
    void init()
    {
        f = std::make_unique<ChatFixture>();
        me = f->registerUser(QStringLiteral("13800000001"), QStringLiteral("Me"));
        bo = f->registerUser(QStringLiteral("13800000002"), QStringLiteral("Bo"));
        cy = f->registerUser(QStringLiteral("13800000003"), QStringLiteral("Cy"));
        f->befriend(me, bo);
        f->befriend(me, cy);
        conversation = f->directConversation(me, bo);
    }
    void cleanup() { f.reset(); }

    void firstDisplayLoadsAndMarksRead()
    {
        f->sendMessage(bo, conversation, QStringLiteral("one"));
        f->sendMessage(bo, conversation, QStringLiteral("two"));
        // Reads me's unread count for this conversation from the conversation list, matching
        // either conversation_id or id; -1 means the conversation was not listed.
        auto unread = [&] {
            const auto list = f->call("GET", QStringLiteral("/chats/conversations"), {}, me.token)
                                  .data()
                                  .toArray();
            for (const auto &c : list) {
                const auto o = c.toObject();
                if (o.value("conversation_id").toVariant().toString() == conversation ||
                    o.value("id").toVariant().toString() == conversation) {
                    return o.value("unread_count").toInt();
                }
            }
            return -1;
        };
        QCOMPARE(unread(), 2);

        Client client(f->host(), me);
        auto state = client.open(conversation);
        QTRY_COMPARE(state->messageArea(), ChatScreenState::Messages);
        // ChatBloc's current user comes from the user id seeded into storage.
        QCOMPARE(client.scope->chatBloc()->currentUserId(), me.id);
        const auto loads = state->sent<LoadMessagesEvent>();
        QCOMPARE(loads.size(), 1);
        QCOMPARE(loads.first().conversationId, conversation);
        QCOMPARE(state->messages()->count(), 2);
        QCOMPARE(state->messages()->at(1).content(), QStringLiteral("two"));
        // Row 1 is the last row, and the last row always shows its time.
        QVERIFY(state->messages()->showTime(1));
        // QTRY because marking as read reaches the server after the display; the count goes from 2
        // to 0.
        QTRY_COMPARE(unread(), 0);
    }

    void emptyConversationShowsEmptyText()
    {
        Client client(f->host(), me);
        auto state = client.open(conversation);
        QTRY_COMPARE(state->messageArea(), ChatScreenState::Empty);
        QCOMPARE(ChatScreenState::emptyText(), QStringLiteral("暂无消息，开始聊天吧"));
    }

    // Without a stored user id nothing loads, and the conversation ChatBloc showed before does
    // not appear under this chat's title.
    void otherConversationNeverShown()
    {
        // cy's message gives ChatBloc a loaded state for a different conversation before this
        // screen opens.
        f->sendMessage(cy, f->directConversation(me, cy), QStringLiteral("for me from cy"));
        Client client(f->host(), me);
        auto first = client.open(f->directConversation(me, cy));
        QTRY_COMPARE(first->messageArea(), ChatScreenState::Messages);
        first.reset();

        // With no stored user id, the second screen must send no LoadMessagesEvent and stay at
        // Nothing, although ChatBloc still holds cy's messages.
        client.backend->values.remove(SecureStorage::kUserIdKey);
        auto second = client.open(conversation);
        // A fixed wait rather than QTRY, because the check is that nothing arrives.
        QTest::qWait(300);
        QVERIFY(second->sent<LoadMessagesEvent>().isEmpty());
        QCOMPARE(second->messageArea(), ChatScreenState::Nothing);
        QCOMPARE(second->messages()->count(), 0);

        // A new message for the other conversation still does not leak into this one.
        f->sendMessage(cy, f->directConversation(me, cy), QStringLiteral("again"));
        QTest::qWait(300);
        QCOMPARE(second->messages()->count(), 0);
    }

    void reopenedConversationShowsCacheAtOnce()
    {
        f->sendMessage(bo, conversation, QStringLiteral("cached"));
        Client client(f->host(), me);
        auto first = client.open(conversation);
        QTRY_COMPARE(first->messageArea(), ChatScreenState::Messages);
        first.reset();
        // ChatBloc still holds the first screen's loaded state for this same conversation, so the
        // checks below need no wait.
        auto second = client.open(conversation);
        // Drawn from ChatBloc's current state before the user id is even read.
        QCOMPARE(second->messageArea(), ChatScreenState::Messages);
        QCOMPARE(second->messages()->count(), 1);
    }

    void whitespaceOnlySendsNothing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("spaces") << "   ";
        QTest::newRow("newlines and tabs") << "\n\t \n";
    }
    // Each row's text trims to nothing: hasText is false, _sendText dispatches nothing, and after
    // 200 ms the server still holds no message.
    void whitespaceOnlySendsNothing()
    {
        QFETCH(QString, text);
        Client client(f->host(), me);
        auto state = client.open(conversation);
        QTRY_VERIFY(loaded(*state));
        state->setComposerText(text);
        QVERIFY(!state->hasText());
        state->_sendText();
        QVERIFY(state->sent<SendMessageEvent>().isEmpty());
        QTest::qWait(200);
        QVERIFY(f->messages(bo, conversation).isEmpty());
    }

    void sendTrimsClearsAndScrolls()
    {
        Client client(f->host(), me);
        auto state = client.open(conversation, bo.id);
        QTRY_VERIFY(loaded(*state));
        QSignalSpy scrolls(state.get(), &ChatScreenState::scrollToBottomRequested);
        // Trims to "hello Bo"; leading and trailing spaces and the newline are not sent.
        state->setComposerText(QStringLiteral("  hello Bo \n"));
        QVERIFY(state->hasText());
        state->_sendText();

        const auto sends = state->sent<SendMessageEvent>();
        QCOMPARE(sends.size(), 1);
        QCOMPARE(sends.first().content, QStringLiteral("hello Bo"));
        QCOMPARE(sends.first().msgType, QStringLiteral("text"));
        QCOMPARE(sends.first().recipientId, bo.id);
        QCOMPARE(state->composerText(), QString());
        QVERIFY(!state->hasText());
        // Drawn at once, then the list goes to its end with and without animation.
        QCOMPARE(state->messages()->count(), 1);
        // The row is drawn locally under a temp_ id before the server answers.
        QVERIFY(state->messages()->at(0).id().startsWith(QStringLiteral("temp_")));
        bool animated = false, jumped = false;
        // Each scrollToBottomRequested carries an animated flag and an int; the test needs at
        // least one animated request and one non-animated request with 150.
        for (const auto &args : scrolls) {
            animated |= args.at(0).toBool();
            jumped |= !args.at(0).toBool() && args.at(1).toInt() == 150;
        }
        QVERIFY(animated && jumped);
        QTRY_COMPARE(f->messages(bo, conversation).size(), 1);
    }

    void burnAfterSentThenResetOnReopen()
    {
        Client client(f->host(), me);
        auto state = client.open(conversation);
        QTRY_VERIFY(loaded(*state));
        QCOMPARE(state->burnAfterSeconds(), 0);
        // 300 is index 4 of the offered seconds {0, 5, 30, 60, 300, 3600}.
        state->chooseBurnAfter(300);
        QCOMPARE(state->burnAfterSeconds(), 300);
        QCOMPARE(state->burnChoiceIndex(), 4);
        state->setComposerText(QStringLiteral("gone soon"));
        state->_sendText();
        QTRY_COMPARE(f->messages(bo, conversation).size(), 1);
        QCOMPARE(f->messages(bo, conversation).at(0).toObject().value("burn_after").toInt(), 300);
        state.reset();

        // A new state for the same conversation starts again at 0, so the second send carries
        // burn_after 0.
        auto reopened = client.open(conversation);
        QTRY_VERIFY(loaded(*reopened));
        QCOMPARE(reopened->burnAfterSeconds(), 0);
        reopened->setComposerText(QStringLiteral("stays"));
        reopened->_sendText();
        QTRY_COMPARE(f->messages(bo, conversation).size(), 2);
        QJsonObject second;
        // Looks the message up by content instead of relying on the server's order.
        for (const auto &m : f->messages(bo, conversation)) {
            if (m.toObject().value("content").toString() == QStringLiteral("stays")) {
                second = m.toObject();
            }
        }
        QCOMPARE(second.value("burn_after").toInt(), 0);
    }

    void burnChoices()
    {
        const QVariantList choices = ChatScreenState::burnChoices();
        QStringList labels;
        QList<int> seconds;
        for (const auto &c : choices) {
            labels << c.toMap().value("label").toString();
            seconds << c.toMap().value("seconds").toInt();
        }
        QCOMPARE(labels, (QStringList{"关闭", "5秒", "30秒", "1分钟", "5分钟", "1小时"}));
        QCOMPARE(seconds, (QList<int>{0, 5, 30, 60, 300, 3600}));
        ChatScreenState state;
        state.chooseBurnAfter(60);
        // After choosing 60, an unoffered value clears the choice to 0 rather than keeping 60.
        state.chooseBurnAfter(7); // not offered: no choice
        QCOMPARE(state.burnAfterSeconds(), 0);
    }

    void recallWindow_data()
    {
        // The ages are measured from the message's createdAt. Own messages stay recallable up to
        // 119.9 s; at exactly 120 000 ms they are not; another sender's message never is.
        QTest::addColumn<qint64>("ageMs");
        QTest::addColumn<bool>("ownMessage");
        QTest::addColumn<bool>("recallable");
        QTest::newRow("own, just sent") << qint64(0) << true << true;
        QTest::newRow("own, 119 s") << qint64(119'000) << true << true;
        QTest::newRow("own, 119.9 s") << qint64(119'900) << true << true;
        QTest::newRow("own, 120 s") << qint64(120'000) << true << false;
        QTest::newRow("other sender, 10 s") << qint64(10'000) << false << false;
    }
    void recallWindow()
    {
        QFETCH(qint64, ageMs);
        QFETCH(bool, ownMessage);
        QFETCH(bool, recallable);
        f->sendMessage(ownMessage ? me : bo, conversation, QStringLiteral("recall me?"));
        Client client(f->host(), me);
        auto state = client.open(conversation);
        QTRY_COMPARE(state->messages()->count(), 1);
        const QDateTime written = state->messages()->at(0).createdAt();
        // Pins the clock to createdAt plus ageMs, so the window check does not depend on real
        // time.
        state->setClock(Clock{[=] { return written.addMSecs(ageMs); }});

        state->_showMessageMenu(0);
        QCOMPARE(state->menuCanRecall(), recallable);
        // Called even when the message is not recallable; in that case it must dispatch nothing
        // and leave the row unchanged.
        state->recallMenuMessage();
        QCOMPARE(state->sent<RecallMessageEvent>().size(), recallable ? 1 : 0);
        QCOMPARE(state->messages()->at(0).isRecalled(), recallable);
    }

    void menuCopiesAndDeletes()
    {
        f->sendMessage(bo, conversation, QStringLiteral("first"));
        f->sendMessage(bo, conversation, QStringLiteral("second"));
        Client client(f->host(), me);
        auto state = client.open(conversation);
        QTRY_COMPARE(state->messages()->count(), 2);
        QSignalSpy menus(state.get(), &ChatScreenState::messageMenuRequested);
        // The menu is opened on row 1 ("second"); copy and delete then act on that row.
        state->_showMessageMenu(1);
        QCOMPARE(menus.size(), 1);
        state->copyMenuMessage();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("second"));
        state->deleteMenuMessage();
        // The delete is local: only row 1 goes, and "first" stays.
        QCOMPARE(state->messages()->count(), 1);
        QCOMPARE(state->messages()->at(0).content(), QStringLiteral("first"));
        // Out of range opens nothing.
        state->_showMessageMenu(5);
        // An index past the end emits no messageMenuRequested, so the count stays at 1.
        QCOMPARE(menus.size(), 1);
    }

    // The line shows at once and goes the typing wait after the last change, even though
    // the wait of the first change ends in between; the list is not touched meanwhile.
    void typingLine()
    {
        f->sendMessage(bo, conversation, QStringLiteral("hi"));
        Client client(f->host(), me);
        auto state = client.open(conversation);
        QTRY_COMPARE(state->messages()->count(), 1);
        ChatBloc *bloc = client.scope->chatBloc();
        QSignalSpy resets(state->messages(), &QAbstractItemModel::modelReset);
        QSignalSpy changes(state->messages(), &QAbstractItemModel::dataChanged);
        QList<bool> typingWhenWaitEnded;
        // Records typing() whenever ChatBloc enters ChatMessagesLoaded; the first entry comes when
        // the first keystroke's wait ends.
        connect(bloc, &BlocNotifier::stateChanged, state.get(), [&] {
            if (std::holds_alternative<ChatMessagesLoaded>(bloc->state())) {
                typingWhenWaitEnded << state->typing();
            }
        });

        QVERIFY(!state->typing());
        // Timeline: keystroke at 0 ms, another at 200 ms. The first wait ends near 400 ms with the
        // line still shown, and the line clears near 600 ms.
        state->_onTyping();
        QVERIFY(state->typing());
        QTest::qWait(kTypingWaitMs / 2);
        state->_onTyping();
        QTRY_COMPARE(typingWhenWaitEnded.size(), 1);
        QCOMPARE(typingWhenWaitEnded.first(), true); // the first wait ended: still typing
        QTRY_VERIFY(!state->typing());
        // One TypingEvent per _onTyping call, tagged with this conversation.
        QCOMPARE(state->sent<TypingEvent>().size(), 2);
        QCOMPARE(state->sent<TypingEvent>().first().conversationId, conversation);
        // Showing and hiding the typing line must not reset or change any row of the list.
        QCOMPARE(resets.size() + changes.size(), 0);
        QCOMPARE(ChatScreenState::typingText(), QStringLiteral("正在输入..."));
    }

    void scrollTopAsksForMoreAndNothingLoads()
    {
        f->sendMessage(bo, conversation, QStringLiteral("hi"));
        Client client(f->host(), me);
        auto state = client.open(conversation);
        QTRY_COMPARE(state->messages()->count(), 1);
        QSignalSpy states(client.scope->chatBloc(), &BlocNotifier::stateChanged);
        // Only offset 0 (the top) asks for more; 42 asks for nothing.
        state->_onScroll(42);
        QVERIFY(state->sent<LoadMoreMessagesEvent>().isEmpty());
        state->_onScroll(0);
        QCOMPARE(state->sent<LoadMoreMessagesEvent>().size(), 1);
        QTest::qWait(200);
        // ChatBloc emits no new state within 200 ms, and the list keeps its single row.
        QCOMPARE(states.size(), 0);
        QCOMPARE(state->messages()->count(), 1);
    }

    void picksBecomeFileMessages()
    {
        Client client(f->host(), me);
        auto state = client.open(conversation);
        QTRY_VERIFY(loaded(*state));
        // The space in the path is kept, and it arrives as a plain local path in filePath.
        state->_onImagePicked(QUrl::fromLocalFile(QStringLiteral("/tmp/holiday photo.png")));
        state->_onFilePicked(QUrl::fromLocalFile(QStringLiteral("/tmp/notes.pdf")));
        // An empty URL (a cancelled picker) dispatches nothing, so only two events are expected.
        state->_onFilePicked(QUrl()); // cancelled
        const auto files = state->sent<SendFileMessageEvent>();
        QCOMPARE(files.size(), 2);
        QCOMPARE(files.at(0).filePath, QStringLiteral("/tmp/holiday photo.png"));
        QCOMPARE(files.at(0).fileKind, QStringLiteral("image"));
        QCOMPARE(files.at(0).conversationId, conversation);
        QCOMPARE(files.at(1).fileKind, QStringLiteral("file"));
        // Both picks are drawn locally at once; the image pick comes first as an image row.
        QCOMPARE(state->messages()->count(), 2);
        QCOMPARE(state->messages()->at(0).type(), MessageType::image);
    }

    void groupSettingsArguments_data()
    {
        QTest::addColumn<QVariant>("groupId");
        QTest::addColumn<QString>("expected");
        // Without a group id the conversation id ("c42") is pushed as the groupId.
        QTest::newRow("no group id: the conversation's") << QVariant() << "c42";
        QTest::newRow("given") << QVariant(QStringLiteral("g7")) << "g7";
    }
    void groupSettingsArguments()
    {
        QFETCH(QVariant, groupId);
        QFETCH(QString, expected);
        // Built without an AppScope; the router is the only dependency set.
        AppRouter router;
        ChatScreenState state;
        state.setRouter(&router);
        state.setConversationId(QStringLiteral("c42"));
        state.setRecipientName(QStringLiteral("Team"));
        state.setIsGroup(true);
        state.setGroupId(groupId);
        QSignalSpy pushed(&router, &AppRouter::pushed);
        state._showGroupSettings();
        QCOMPARE(pushed.size(), 1);
        // pushed carries the screen name, then the argument map.
        QCOMPARE(pushed.first().at(0).toString(), QStringLiteral("GroupSettingsScreen"));
        const QVariantMap args = pushed.first().at(1).toMap();
        QCOMPARE(args.value("groupId").toString(), expected);
        QCOMPARE(args.value("groupName").toString(), QStringLiteral("Team"));
    }

    void announcementOnlyForGroups_data()
    {
        QTest::addColumn<bool>("isGroup");
        QTest::addColumn<QVariant>("announcement");
        QTest::addColumn<bool>("shown");
        // Shown only for a group whose announcement is a non-empty string; an empty string, no
        // value, or a one-to-one chat all hide it.
        QTest::newRow("group with text") << true << QVariant(QStringLiteral("开会")) << true;
        QTest::newRow("group, empty") << true << QVariant(QString()) << false;
        QTest::newRow("group, none") << true << QVariant() << false;
        QTest::newRow("one-to-one") << false << QVariant(QStringLiteral("x")) << false;
    }
    void announcementOnlyForGroups()
    {
        QFETCH(bool, isGroup);
        QFETCH(QVariant, announcement);
        QFETCH(bool, shown);
        ChatScreenState state;
        state.setIsGroup(isGroup);
        state.setAnnouncement(announcement);
        QCOMPARE(state.showAnnouncement(), shown);
    }
};

// QTEST_MAIN creates a GUI application object, which the clipboard check in menuCopiesAndDeletes
// needs.
QTEST_MAIN(ChatScreenStateTest)
#include "tst_chat_screen_state.moc"
