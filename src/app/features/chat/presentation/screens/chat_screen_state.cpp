/*
 * Turns ChatBloc's published states into what the chat screen draws, and the screen's actions into
 * ChatBloc events. The route inputs are set first; start() then freezes them, draws a list
 * ChatBloc already holds for this conversation, reads the user id from SecureStorage and
 * dispatches the load. onBlocState feeds ChatMessageListModel and picks the message area only once
 * m_following is set, while typing states are shown at any time through a single-shot timer. Every
 * action goes through dispatch, which drops events when there is no bloc. The message menu keeps a
 * copy of its message and its recall decision from the moment it opens.
 */
#include "features/chat/presentation/screens/chat_screen_state.h"

#include "core/network/api_client.h"
#include "core/storage/secure_storage.h"
#include "router.h"

#include <QClipboard>
#include <QGuiApplication>

namespace corvella {

namespace {
// A null or invalid QVariant from QML becomes absent, so a route that left out an avatar, group id
// or announcement stays distinct from one that passed an empty string.
std::optional<QString> optionalText(const QVariant &value)
{
    if (!value.isValid() || value.isNull()) {
        return std::nullopt;
    }
    return value.toString();
}

// The reverse of optionalText: an absent value goes back to QML as an invalid QVariant.
QVariant toVariant(const std::optional<QString> &value)
{
    return value ? QVariant(*value) : QVariant();
}

// A request whose answer nobody reads: its failure must not escape a fire-and-forget task.
QCoro::Task<> ignoringFailure(QCoro::Task<QJsonObject> request)
{
    // Catching every exception type, not only std::exception, keeps any failure inside this task,
    // whose result the caller discards.
    try {
        co_await std::move(request);
    } catch (...) {
    }
}

struct BurnChoice {
    const char16_t *label;
    int seconds;
};
// Menu order matters: burnChoiceIndex reports a position in this array, and the entry with 0
// seconds is the one chooseBurnAfter falls back to.
constexpr BurnChoice kBurnChoices[] = {
    {u"关闭", 0}, {u"5秒", 5}, {u"30秒", 30}, {u"1分钟", 60}, {u"5分钟", 300}, {u"1小时", 3600},
};
} // namespace

ChatScreenState::ChatScreenState(QObject *parent) : QObject(parent)
{
    // Single-shot, and restarted on each ChatTyping state, so it fires once, a full interval after
    // the last typing state; setTypingWait may later replace the interval taken from Timings.
    m_typingTimer.setSingleShot(true);
    m_typingTimer.setInterval(int(Timings{}.typingWait.count()));
    connect(&m_typingTimer, &QTimer::timeout, this, [this] { setTyping(false); });
}

ChatScreenState::~ChatScreenState()
{
    QObject::disconnect(m_blocConnection);
}

void ChatScreenState::setChatBloc(ChatBloc *bloc)
{
    if (m_bloc == bloc) {
        return;
    }
    // The old bloc's connection is dropped before the new one is made, so only one bloc's states
    // reach onBlocState; a null bloc leaves none.
    QObject::disconnect(m_blocConnection);
    m_bloc = bloc;
    if (bloc) {
        m_blocConnection =
            connect(bloc, &BlocNotifier::stateChanged, this, &ChatScreenState::onBlocState);
    }
    Q_EMIT depsChanged();
}

void ChatScreenState::setApiClient(ApiClient *api)
{
    if (m_api != api) {
        m_api = api;
        Q_EMIT depsChanged();
    }
}

void ChatScreenState::setSecureStorage(SecureStorage *storage)
{
    if (m_storage != storage) {
        m_storage = storage;
        Q_EMIT depsChanged();
    }
}

void ChatScreenState::setRouter(AppRouter *router)
{
    if (m_router != router) {
        m_router = router;
        Q_EMIT depsChanged();
    }
}

void ChatScreenState::setTypingWait(int milliseconds)
{
    if (milliseconds != m_typingTimer.interval()) {
        m_typingTimer.setInterval(milliseconds);
        Q_EMIT depsChanged();
    }
}

void ChatScreenState::setConversationId(const QString &id)
{
    // Once start() has run, every route input is frozen, so the load already dispatched and the
    // title keep naming the same conversation.
    if (!m_started && id != m_conversationId) {
        m_conversationId = id;
        Q_EMIT inputsChanged();
    }
}

void ChatScreenState::setRecipientName(const QString &name)
{
    if (!m_started && name != m_recipientName) {
        m_recipientName = name;
        Q_EMIT inputsChanged();
    }
}

QVariant ChatScreenState::recipientAvatar() const
{
    return toVariant(m_recipientAvatar);
}

void ChatScreenState::setRecipientAvatar(const QVariant &avatar)
{
    // Unlike the string setters there is no equality check: every call before start emits
    // inputsChanged.
    if (!m_started) {
        m_recipientAvatar = optionalText(avatar);
        Q_EMIT inputsChanged();
    }
}

void ChatScreenState::setRecipientId(const QString &id)
{
    if (!m_started && id != m_recipientId) {
        m_recipientId = id;
        Q_EMIT inputsChanged();
    }
}

void ChatScreenState::setIsGroup(bool isGroup)
{
    if (!m_started && isGroup != m_isGroup) {
        m_isGroup = isGroup;
        Q_EMIT inputsChanged();
    }
}

QVariant ChatScreenState::groupId() const
{
    return toVariant(m_groupId);
}

void ChatScreenState::setGroupId(const QVariant &id)
{
    if (!m_started) {
        m_groupId = optionalText(id);
        Q_EMIT inputsChanged();
    }
}

QVariant ChatScreenState::announcement() const
{
    return toVariant(m_announcement);
}

void ChatScreenState::setAnnouncement(const QVariant &text)
{
    if (!m_started) {
        m_announcement = optionalText(text);
        Q_EMIT inputsChanged();
    }
}

bool ChatScreenState::showAnnouncement() const
{
    // All three must hold: a group chat with an empty announcement, or a one-to-one chat with a
    // non-empty one, shows no banner.
    return m_isGroup && m_announcement && !m_announcement->isEmpty();
}

QString ChatScreenState::emptyText()
{
    return QStringLiteral("暂无消息，开始聊天吧");
}

QString ChatScreenState::typingText()
{
    return QStringLiteral("正在输入...");
}

void ChatScreenState::setComposerText(const QString &text)
{
    if (text != m_composerText) {
        m_composerText = text;
        Q_EMIT composerTextChanged();
    }
}

bool ChatScreenState::hasText() const
{
    // Whitespace alone counts as no text, matching _sendText, which trims before sending.
    return !m_composerText.trimmed().isEmpty();
}

QVariantList ChatScreenState::burnChoices()
{
    QVariantList out;
    for (const BurnChoice &choice : kBurnChoices) {
        out.append(QVariantMap{{QStringLiteral("label"), QString::fromUtf16(choice.label)},
                               {QStringLiteral("seconds"), choice.seconds}});
    }
    return out;
}

int ChatScreenState::burnChoiceIndex() const
{
    // A linear search over the offered values; with m_burnAfterSeconds at 300 this returns 4, and
    // a value not in the table returns 0, the first entry.
    for (int i = 0; i < int(std::size(kBurnChoices)); ++i) {
        if (kBurnChoices[i].seconds == m_burnAfterSeconds) {
            return i;
        }
    }
    return 0;
}

void ChatScreenState::chooseBurnAfter(int seconds)
{
    // Only the offered values; anything else counts as no choice.
    const bool offered = std::any_of(std::begin(kBurnChoices), std::end(kBurnChoices),
                                     [&](const BurnChoice &c) { return c.seconds == seconds; });
    // For example 300 is kept, while 10 becomes 0, the same as choosing the first entry.
    const int value = offered ? seconds : 0;
    if (value != m_burnAfterSeconds) {
        m_burnAfterSeconds = value;
        Q_EMIT burnAfterSecondsChanged();
    }
}

bool ChatScreenState::canRecall(const MessageModel &message) const
{
    // Without a bloc there is no current user to compare against, so nothing can be recalled.
    if (!m_bloc || message.senderId() != m_bloc->currentUserId()) {
        return false;
    }
    // Whole seconds since it was written (a partial second does not count).
    const qint64 age = message.createdAt().msecsTo(m_clock.now()) / 1000;
    // Integer division truncates, so 119.9 s gives 119 and can still be recalled while exactly 120
    // s cannot; a createdAt later than the clock's now gives a negative age, which also passes.
    return age < kRecallWindowSeconds;
}

QVariantMap ChatScreenState::groupSettingsArguments() const
{
    // A group route that passed no groupId falls back to the conversation id.
    return {{QStringLiteral("groupId"), m_groupId.value_or(m_conversationId)},
            {QStringLiteral("groupName"), m_recipientName}};
}

void ChatScreenState::dispatch(ChatEvent event)
{
    if (m_bloc) {
        m_bloc->add(std::move(event));
    }
}

void ChatScreenState::start()
{
    // Only the first call acts; later calls would otherwise dispatch a second load and a second
    // read mark.
    if (m_started) {
        return;
    }
    m_started = true;
    // ChatBloc may still hold the conversation shown before; its list is drawn only when it is
    // this one's.
    if (m_bloc && !m_conversationId.isEmpty() &&
        m_bloc->currentConversationId() == m_conversationId) {
        // Set before onBlocState, which ignores list states until it is true, so the held list is
        // drawn at once.
        m_following = true;
        onBlocState();
    }
    (void)loadWhenUserIdKnown();
    // Asked for immediately and without animation, before any list has arrived.
    Q_EMIT scrollToBottomRequested(true, 0);
    if (m_api && !m_conversationId.isEmpty()) {
        (void)ignoringFailure(m_api->markConversationAsRead(m_conversationId));
    }
}

QCoro::Task<> ChatScreenState::loadWhenUserIdKnown()
{
    // Taken before the first co_await; after it, members are touched only once self shows the
    // object still exists.
    QPointer<ChatScreenState> self(this);
    // Without a store nothing is loaded and m_following keeps whatever start() set.
    if (!m_storage) {
        co_return;
    }
    std::optional<QString> userId;
    try {
        userId = co_await m_storage->getUserId();
    } catch (...) {
        // An unreadable store is a missing id: nothing is loaded.
    }
    // The screen may have closed while the store answered.
    if (!self || !userId || !m_bloc) {
        co_return;
    }
    // Set before the load so canRecall's sender comparison sees this user.
    m_bloc->setCurrentUserId(*userId);
    // Following starts here, right before this screen's own load is sent.
    m_following = true;
    dispatch(LoadMessagesEvent{m_conversationId, m_recipientId});
}

void ChatScreenState::onBlocState()
{
    if (!m_bloc) {
        return;
    }
    const ChatState &state = m_bloc->state();
    // Checked before m_following, so the typing line works even before this screen's load has been
    // sent.
    if (std::holds_alternative<ChatTyping>(state)) {
        // The line stays until the composer has been still for the whole wait; the list is
        // left as it is.
        setTyping(true);
        m_typingTimer.start();
        return;
    }
    if (!m_following) {
        return;
    }
    if (std::holds_alternative<ChatInitial>(state)) {
        setArea(Nothing);
        return;
    }
    if (std::holds_alternative<ChatLoading>(state)) {
        setArea(Progress);
        return;
    }
    // A state that carries no list leaves the rows and the area as they were.
    const MessageList *list = messagesOf(state);
    if (!list) {
        return;
    }
    // setMessages patches only the rows that differ, so delegates and scroll position survive.
    const bool changed = m_messages.setMessages(*list);
    setArea(list->isEmpty() ? Empty : Messages);
    // An unchanged list (the end of a typing wait) leaves the reader where they are.
    if (changed) {
        // A late, unanimated scroll for any change to the rows.
        Q_EMIT scrollToBottomRequested(false, 150);
    }
    // A sent or received message also asks for an immediate animated scroll.
    if (std::holds_alternative<ChatMessageSent>(state) ||
        std::holds_alternative<ChatNewMessageReceived>(state)) {
        Q_EMIT scrollToBottomRequested(true, 0);
    }
}

void ChatScreenState::setArea(MessageArea area)
{
    if (area != m_area) {
        m_area = area;
        Q_EMIT messageAreaChanged();
    }
}

void ChatScreenState::setTyping(bool typing)
{
    if (typing != m_typing) {
        m_typing = typing;
        Q_EMIT typingChanged();
    }
}

void ChatScreenState::_onScroll(double offset)
{
    // An exact offset of 0 means the list's top was reached; only then is the next older page
    // asked for.
    if (offset == 0) {
        dispatch(LoadMoreMessagesEvent{});
    }
}

void ChatScreenState::_sendText()
{
    // The trimmed text is what is sent, with the current burn-after seconds; the composer is
    // cleared only after an actual send.
    const QString text = m_composerText.trimmed();
    if (text.isEmpty()) {
        return;
    }
    dispatch(SendMessageEvent{m_conversationId, m_recipientId, QStringLiteral("text"), text,
                              m_burnAfterSeconds});
    setComposerText(QString());
    Q_EMIT scrollToBottomRequested(true, 0);
}

void ChatScreenState::_onTyping()
{
    dispatch(TypingEvent{m_conversationId});
}

void ChatScreenState::sendFile(const QUrl &file, const QString &kind)
{
    // A local file URL becomes a filesystem path; any other URL is passed on as its text.
    const QString path = file.isLocalFile() ? file.toLocalFile() : file.toString();
    if (path.isEmpty()) {
        return; // the dialog was cancelled
    }
    dispatch(SendFileMessageEvent{m_conversationId, path, kind});
}

void ChatScreenState::_onImagePicked(const QUrl &file)
{
    sendFile(file, QStringLiteral("image"));
}

void ChatScreenState::_onFilePicked(const QUrl &file)
{
    sendFile(file, QStringLiteral("file"));
}

void ChatScreenState::clearShownMessages()
{
    // Local to this client, like "删除": the server's copy stays and returns on the next load.
    const MessageList shown = m_messages.messages();
    QStringList ids;
    for (const MessageModel &m : shown) {
        // Each id is dispatched once: two rows sharing an id give one DeleteMessageEvent.
        if (!ids.contains(m.id())) {
            ids.append(m.id());
        }
    }
    for (const QString &id : std::as_const(ids)) {
        dispatch(DeleteMessageEvent{id});
    }
}

void ChatScreenState::_showGroupSettings()
{
    if (m_router) {
        m_router->pushScreen(QStringLiteral("GroupSettingsScreen"), groupSettingsArguments());
    }
}

void ChatScreenState::_showMessageMenu(int row)
{
    // Out-of-range rows open no menu and leave the previous menu message in place.
    if (row < 0 || row >= m_messages.count()) {
        return;
    }
    // A copy, so later list changes do not alter what the menu acts on; the recall decision is
    // taken now and checked again in recallMenuMessage.
    m_menuMessage = m_messages.at(row);
    m_menuCanRecall = canRecall(*m_menuMessage);
    // Emitted before the request so the sheet reads the new menuCanRecall when it opens.
    Q_EMIT menuChanged();
    Q_EMIT messageMenuRequested();
}

void ChatScreenState::copyMenuMessage()
{
    if (m_menuMessage) {
        // Copies content(), not the bubble's body text.
        QGuiApplication::clipboard()->setText(m_menuMessage->content());
    }
}

void ChatScreenState::recallMenuMessage()
{
    // The sheet may have stayed open past the window: the rule is asked again.
    if (m_menuMessage && canRecall(*m_menuMessage)) {
        dispatch(RecallMessageEvent{m_menuMessage->id()});
    }
}

void ChatScreenState::deleteMenuMessage()
{
    if (m_menuMessage) {
        dispatch(DeleteMessageEvent{m_menuMessage->id()});
    }
}

} // namespace corvella
