#pragma once

#include <QObject>

namespace corvella {

class AppScope;

// The one place that turns published login states into the two global reactions: open or
// close the real-time connection, and move the whole app between /login and /chats.
// It reacts only to states as they are published, never to the one current when it starts.
class LoginStateListener : public QObject {
    Q_OBJECT
public:
    // Looks up AuthBloc at once (which is what creates it at start-up); the WebSocket service
    // only when the first reaction needs it.
    explicit LoginStateListener(AppScope &scope, QObject *parent = nullptr);

private:
    void onState();

    AppScope &m_scope;
};

} // namespace corvella
