#pragma once

#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <QCoroTask>

#include <memory>

namespace corvella {

// The one router `appRouter`: a stack of (location, extra arguments). `go` replaces the stack,
// `push` stacks a screen and completes when that screen is closed. The QML StackView in
// ParlomoApp follows the signals below; nothing else navigates.
class AppRouter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("provided by AppScope")
    Q_PROPERTY(QString location READ location NOTIFY locationChanged)
    Q_PROPERTY(int depth READ depth NOTIFY locationChanged)
public:
    // What a location shows, with the chat's extra arguments already defaulted.
    struct Match {
        QString screen;        // "LoginScreen", "RegisterScreen", "HomeScreen", "SearchUserScreen",
                               // "FriendRequestsScreen", "ChatScreen" or "ErrorScreen"
        QVariantMap arguments; // properties handed to the screen
    };
    static Match match(const QString &location, const QVariantMap &extra = {});

    explicit AppRouter(QObject *parent = nullptr);
    ~AppRouter() override;

    QString location() const;
    int depth() const;

    // {"screen": ..., "arguments": {...}} of the top of the stack, for the view's first build.
    Q_INVOKABLE QVariantMap currentMatch() const;

    Q_INVOKABLE void go(const QString &location);
    Q_INVOKABLE void push(const QString &location, const QVariantMap &extra = {});
    // C++ callers that want to act after the pushed screen closes (reload a list, say).
    QCoro::Task<> pushAndWait(QString location, QVariantMap extra = {});
    // Stacks a screen that has no route of its own (group settings above a chat): the location
    // stays the one beneath, and the screen gets `arguments` as they are.
    Q_INVOKABLE void pushScreen(const QString &screen, const QVariantMap &arguments);
    // Closes the top screen (back button); never pops the last one.
    Q_INVOKABLE void pop();

Q_SIGNALS:
    void locationChanged();
    // For the view: replace the whole stack / add one screen / remove the top one.
    void replaced(const QString &screen, const QVariantMap &arguments);
    void pushed(const QString &screen, const QVariantMap &arguments);
    void popped();

public:
    struct Impl; // opaque; public only so the awaiter of pushAndWait can name it

private:
    void entryClosed(quint64 id);

    std::unique_ptr<Impl> d;
};

} // namespace corvella
