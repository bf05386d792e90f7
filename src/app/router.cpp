#include "router.h"

#include <QHash>
#include <QUrl>

#include <algorithm>
#include <coroutine>

namespace corvella {

namespace {

QString textArgument(const QVariantMap &extra, const QString &key, const QString &fallback)
{
    const QVariant v = extra.value(key);
    // Callers copy these from server records; a number where text belongs is used as its text.
    if (!v.isValid() || v.isNull()) {
        return fallback;
    }
    return v.toString();
}

QVariant optionalTextArgument(const QVariantMap &extra, const QString &key)
{
    const QVariant v = extra.value(key);
    if (!v.isValid() || v.isNull()) {
        return QVariant(); // "nothing": the screen falls back on its own
    }
    return v.toString();
}

} // namespace

struct AppRouter::Impl {
    struct Entry {
        quint64 id;
        QString location;
        QVariantMap extra;
        QString screen = {}; // set for a screen pushed without a route; its arguments are `extra`
    };
    QList<Entry> stack;
    quint64 nextId = 1;
    QHash<quint64, QList<std::coroutine_handle<>>> waiters; // pushAndWait callers per entry
};

namespace {
// Suspends until the entry leaves the stack. Resumed from the event loop, never from inside
// go()/pop(), so the caller's continuation cannot re-enter the router mid-change.
struct EntryClosed {
    AppRouter::Impl *d;
    quint64 id;
    bool await_ready() const
    {
        return std::none_of(d->stack.cbegin(), d->stack.cend(),
                            [this](const auto &e) { return e.id == id; });
    }
    void await_suspend(std::coroutine_handle<> h) const { d->waiters[id].append(h); }
    void await_resume() const {}
};
} // namespace

AppRouter::Match AppRouter::match(const QString &location, const QVariantMap &extra)
{
    // Only the path decides; a query or fragment on the location is not part of any route.
    const QUrl url(location, QUrl::StrictMode);
    const QString path = url.isValid() ? url.path(QUrl::FullyEncoded) : QString();

    static const QStringList plain = {QStringLiteral("/login"), QStringLiteral("/register"),
                                      QStringLiteral("/chats"), QStringLiteral("/search-user"),
                                      QStringLiteral("/friend-requests")};
    static const QStringList screens = {QStringLiteral("LoginScreen"),
                                        QStringLiteral("RegisterScreen"),
                                        QStringLiteral("HomeScreen"),
                                        QStringLiteral("SearchUserScreen"),
                                        QStringLiteral("FriendRequestsScreen")};
    if (const auto i = plain.indexOf(path); i >= 0) {
        return {screens.at(i), {}};
    }

    static const QString chatPrefix = QStringLiteral("/chat/");
    if (path.startsWith(chatPrefix)) {
        const QString segment = path.mid(chatPrefix.size());
        if (!segment.isEmpty() && !segment.contains(QLatin1Char('/'))) {
            QVariantMap args;
            args.insert(QStringLiteral("conversationId"), QUrl::fromPercentEncoding(segment.toUtf8()));
            args.insert(QStringLiteral("recipientName"),
                        textArgument(extra, QStringLiteral("recipientName"), QStringLiteral("聊天")));
            args.insert(QStringLiteral("recipientAvatar"),
                        optionalTextArgument(extra, QStringLiteral("recipientAvatar")));
            args.insert(QStringLiteral("recipientId"),
                        textArgument(extra, QStringLiteral("recipientId"), QString()));
            // Only a real boolean true makes a group; anything else is a one-to-one chat.
            const QVariant isGroup = extra.value(QStringLiteral("isGroup"));
            args.insert(QStringLiteral("isGroup"),
                        isGroup.typeId() == QMetaType::Bool && isGroup.toBool());
            args.insert(QStringLiteral("groupId"), optionalTextArgument(extra, QStringLiteral("groupId")));
            args.insert(QStringLiteral("announcement"),
                        optionalTextArgument(extra, QStringLiteral("announcement")));
            return {QStringLiteral("ChatScreen"), args};
        }
    }

    QVariantMap args;
    args.insert(QStringLiteral("error"), QStringLiteral("no routes for location: ") + location);
    return {QStringLiteral("ErrorScreen"), args};
}

AppRouter::AppRouter(QObject *parent) : QObject(parent), d(std::make_unique<Impl>())
{
    // The desktop host gives no initial location, which counts as "/": start at the login screen.
    d->stack.append({d->nextId++, QStringLiteral("/login"), {}});
}

AppRouter::~AppRouter() = default;

QString AppRouter::location() const
{
    return d->stack.isEmpty() ? QString() : d->stack.constLast().location;
}

int AppRouter::depth() const
{
    return int(d->stack.size());
}

QVariantMap AppRouter::currentMatch() const
{
    const auto &top = d->stack.constLast();
    const Match m = top.screen.isEmpty() ? match(top.location, top.extra)
                                         : Match{top.screen, top.extra};
    return {{QStringLiteral("screen"), m.screen}, {QStringLiteral("arguments"), m.arguments}};
}

void AppRouter::go(const QString &location)
{
    // Going where we already are keeps that screen and what the user typed in it.
    if (d->stack.size() == 1 && d->stack.constFirst().location == location) {
        return;
    }
    const auto dropped = d->stack;
    d->stack = {{d->nextId++, location, {}}};
    const Match m = match(location);
    Q_EMIT replaced(m.screen, m.arguments);
    Q_EMIT locationChanged();
    for (auto it = dropped.crbegin(); it != dropped.crend(); ++it) {
        entryClosed(it->id);
    }
}

void AppRouter::push(const QString &location, const QVariantMap &extra)
{
    d->stack.append({d->nextId++, location, extra});
    const Match m = match(location, extra);
    Q_EMIT pushed(m.screen, m.arguments);
    Q_EMIT locationChanged();
}

void AppRouter::pushScreen(const QString &screen, const QVariantMap &arguments)
{
    d->stack.append({d->nextId++, location(), arguments, screen});
    Q_EMIT pushed(screen, arguments);
    Q_EMIT locationChanged();
}

QCoro::Task<> AppRouter::pushAndWait(QString location, QVariantMap extra)
{
    const quint64 id = d->nextId;
    push(location, extra);
    co_await EntryClosed{d.get(), id};
}

void AppRouter::pop()
{
    if (d->stack.size() <= 1) {
        return;
    }
    const quint64 id = d->stack.takeLast().id;
    Q_EMIT popped();
    Q_EMIT locationChanged();
    entryClosed(id);
}

} // namespace corvella

namespace corvella {

void AppRouter::entryClosed(quint64 id)
{
    for (auto handle : d->waiters.take(id)) {
        QMetaObject::invokeMethod(this, [handle] { handle.resume(); }, Qt::QueuedConnection);
    }
}

} // namespace corvella
