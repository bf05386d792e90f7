#pragma once

#include "core/clock.h"
#include "core/timings.h"
#include "features/chat/chat_bloc.h"
#include "features/chat/presentation/screens/chat_message_list_model.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace corvella {

class ApiClient;
class AppRouter;
class SecureStorage;

// The chat screen's state: the route inputs, the message area drawn from ChatBloc's states,
// the composer text, the typing line, the burn-after choice, the message menu and the actions
// that become ChatBloc events. QML lays it out; nothing here touches a view.
class ChatScreenState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Dependencies, handed in from AppScope.
    Q_PROPERTY(corvella::ChatBloc *chatBloc READ chatBloc WRITE setChatBloc NOTIFY depsChanged)
    Q_PROPERTY(corvella::ApiClient *apiClient READ apiClient WRITE setApiClient NOTIFY depsChanged)
    Q_PROPERTY(corvella::SecureStorage *secureStorage READ secureStorage WRITE setSecureStorage
                   NOTIFY depsChanged)
    Q_PROPERTY(corvella::AppRouter *router READ router WRITE setRouter NOTIFY depsChanged)
    // How long the typing line stays after the last change (ms).
    Q_PROPERTY(int typingWait READ typingWait WRITE setTypingWait NOTIFY depsChanged)

    // Route inputs, fixed once the screen has started.
    Q_PROPERTY(QString conversationId READ conversationId WRITE setConversationId NOTIFY
                   inputsChanged)
    Q_PROPERTY(QString recipientName READ recipientName WRITE setRecipientName NOTIFY
                   inputsChanged)
    Q_PROPERTY(QVariant recipientAvatar READ recipientAvatar WRITE setRecipientAvatar NOTIFY
                   inputsChanged)
    Q_PROPERTY(QString recipientId READ recipientId WRITE setRecipientId NOTIFY inputsChanged)
    Q_PROPERTY(bool isGroup READ isGroup WRITE setIsGroup NOTIFY inputsChanged)
    Q_PROPERTY(QVariant groupId READ groupId WRITE setGroupId NOTIFY inputsChanged)
    Q_PROPERTY(QVariant announcement READ announcement WRITE setAnnouncement NOTIFY
                   inputsChanged)
    // Derived from the inputs for the title bar and the banner.
    Q_PROPERTY(bool hasRecipientAvatar READ hasRecipientAvatar NOTIFY inputsChanged)
    Q_PROPERTY(QString recipientAvatarUrl READ recipientAvatarUrl NOTIFY inputsChanged)
    Q_PROPERTY(bool showAnnouncement READ showAnnouncement NOTIFY inputsChanged)
    Q_PROPERTY(QString announcementText READ announcementText NOTIFY inputsChanged)

    Q_PROPERTY(corvella::ChatMessageListModel *messages READ messages CONSTANT)
    Q_PROPERTY(MessageArea messageArea READ messageArea NOTIFY messageAreaChanged)
    Q_PROPERTY(QString emptyText READ emptyText CONSTANT)
    Q_PROPERTY(bool typing READ typing NOTIFY typingChanged)
    Q_PROPERTY(QString typingText READ typingText CONSTANT)

    Q_PROPERTY(QString composerText READ composerText WRITE setComposerText NOTIFY
                   composerTextChanged)
    Q_PROPERTY(bool hasText READ hasText NOTIFY composerTextChanged)

    Q_PROPERTY(int burnAfterSeconds READ burnAfterSeconds NOTIFY burnAfterSecondsChanged)
    Q_PROPERTY(QVariantList burnChoices READ burnChoices CONSTANT)
    Q_PROPERTY(int burnChoiceIndex READ burnChoiceIndex NOTIFY burnAfterSecondsChanged)

    // The message the menu is open for.
    Q_PROPERTY(bool menuCanRecall READ menuCanRecall NOTIFY menuChanged)

public:
    // What the message area shows.
    enum MessageArea {
        Nothing,  // before any state of this conversation
        Progress, // ChatLoading
        Empty,    // a loaded list without messages
        Messages, // the list
    };
    Q_ENUM(MessageArea)

    static constexpr int kRecallWindowSeconds = 120;

    explicit ChatScreenState(QObject *parent = nullptr);
    ~ChatScreenState() override;

    ChatBloc *chatBloc() const { return m_bloc; }
    void setChatBloc(ChatBloc *bloc);
    ApiClient *apiClient() const { return m_api; }
    void setApiClient(ApiClient *api);
    SecureStorage *secureStorage() const { return m_storage; }
    void setSecureStorage(SecureStorage *storage);
    AppRouter *router() const { return m_router; }
    void setRouter(AppRouter *router);
    int typingWait() const { return m_typingTimer.interval(); }
    void setTypingWait(int milliseconds);
    // "Now" for the recall window.
    void setClock(Clock clock) { m_clock = std::move(clock); }

    QString conversationId() const { return m_conversationId; }
    void setConversationId(const QString &id);
    QString recipientName() const { return m_recipientName; }
    void setRecipientName(const QString &name);
    QVariant recipientAvatar() const;
    void setRecipientAvatar(const QVariant &avatar);
    QString recipientId() const { return m_recipientId; }
    void setRecipientId(const QString &id);
    bool isGroup() const { return m_isGroup; }
    void setIsGroup(bool isGroup);
    QVariant groupId() const;
    void setGroupId(const QVariant &id);
    QVariant announcement() const;
    void setAnnouncement(const QVariant &text);
    bool hasRecipientAvatar() const { return m_recipientAvatar.has_value(); }
    QString recipientAvatarUrl() const { return m_recipientAvatar.value_or(QString()); }
    bool showAnnouncement() const;
    QString announcementText() const { return m_announcement.value_or(QString()); }

    ChatMessageListModel *messages() { return &m_messages; }
    MessageArea messageArea() const { return m_area; }
    static QString emptyText();
    bool typing() const { return m_typing; }
    static QString typingText();

    QString composerText() const { return m_composerText; }
    void setComposerText(const QString &text);
    bool hasText() const;

    int burnAfterSeconds() const { return m_burnAfterSeconds; }
    // [{label, seconds}] in menu order.
    static QVariantList burnChoices();
    int burnChoiceIndex() const;

    bool menuCanRecall() const { return m_menuCanRecall; }
    // The recall rule: the user's own message, less than two minutes old.
    bool canRecall(const MessageModel &message) const;
    // The group settings screen's arguments.
    QVariantMap groupSettingsArguments() const;

    // First display: reads the user id, then loads; marks the conversation read.
    Q_INVOKABLE void start();
    Q_INVOKABLE void _onScroll(double offset);
    Q_INVOKABLE void _sendText();
    Q_INVOKABLE void _onTyping();
    Q_INVOKABLE void _onImagePicked(const QUrl &file);
    Q_INVOKABLE void _onFilePicked(const QUrl &file);
    Q_INVOKABLE void chooseBurnAfter(int seconds);
    // "清空聊天记录": takes every shown message out of this client's view.
    Q_INVOKABLE void clearShownMessages();
    Q_INVOKABLE void _showGroupSettings();

    // The message menu: decided when it opens, acted on by its entries.
    Q_INVOKABLE void _showMessageMenu(int row);
    Q_INVOKABLE void copyMenuMessage();
    Q_INVOKABLE void recallMenuMessage();
    Q_INVOKABLE void deleteMenuMessage();

Q_SIGNALS:
    void depsChanged();
    void inputsChanged();
    void messageAreaChanged();
    void typingChanged();
    void composerTextChanged();
    void burnAfterSecondsChanged();
    void menuChanged();
    void messageMenuRequested();
    // The view moves its list to the end; `delayMs` after the next frame.
    void scrollToBottomRequested(bool animate, int delayMs);

protected:
    // Every event of this screen goes through here (tests watch it).
    virtual void dispatch(ChatEvent event);

private:
    QCoro::Task<> loadWhenUserIdKnown();
    void onBlocState();
    void setArea(MessageArea area);
    void setTyping(bool typing);
    void sendFile(const QUrl &file, const QString &kind);

    QPointer<ChatBloc> m_bloc;
    QPointer<ApiClient> m_api;
    QPointer<SecureStorage> m_storage;
    QPointer<AppRouter> m_router;
    QMetaObject::Connection m_blocConnection;
    Clock m_clock;

    QString m_conversationId;
    QString m_recipientName;
    std::optional<QString> m_recipientAvatar;
    QString m_recipientId;
    bool m_isGroup = false;
    std::optional<QString> m_groupId;
    std::optional<QString> m_announcement;

    ChatMessageListModel m_messages;
    MessageArea m_area = Nothing;
    // States are followed only once this screen's load was sent: before that, ChatBloc may
    // still publish the conversation shown before, which must not appear under this title.
    bool m_following = false;
    bool m_started = false;
    bool m_typing = false;
    QTimer m_typingTimer;
    QString m_composerText;
    int m_burnAfterSeconds = 0;
    std::optional<MessageModel> m_menuMessage;
    bool m_menuCanRecall = false;
};

} // namespace corvella
