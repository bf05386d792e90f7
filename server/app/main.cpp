// corvella-server: the chat server for trying Corvella on this machine.

#include "chat_server.h"
#include "demo_seed.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QStandardPaths>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Socket pair carrying signal wake-ups: the handler writes into end 0 and a QSocketNotifier reads
// end 1. Both ends stay -1 if socketpair fails.
int g_signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    // Only async-signal-safe work here: wake the event loop, which does the rest.
    [[maybe_unused]] const auto written = ::write(g_signalPipe[0], &byte, 1);
}

// Flushes after each line so a reader on a pipe sees it at once.
void say(const QString &line)
{
    std::fputs(qPrintable(line + u'\n'), stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("corvella-server"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Corvella chat server (HTTPS + WSS)"));
    parser.addHelpOption();
    const QCommandLineOption dataDirOption(
        QStringLiteral("data-dir"), QStringLiteral("Folder for the database and TLS files."),
        QStringLiteral("DIR"),
        QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation));
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("TLS port (0: any free port)."),
                                        QStringLiteral("N"), QStringLiteral("8443"));
    const QCommandLineOption listenOption(QStringLiteral("listen"),
                                          QStringLiteral("Address to listen on."),
                                          QStringLiteral("ADDR"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption demoOption(
        QStringLiteral("demo"), QStringLiteral("Seed demo users, chats and a group (once)."));
    parser.addOptions({dataDirOption, portOption, listenOption, demoOption});
    parser.process(app);

    bool portOk = false;
    const uint port = parser.value(portOption).toUInt(&portOk);
    const QHostAddress address(parser.value(listenOption));
    // Port 0 is accepted and asks for any free port. The port actually bound is read back from
    // server.port().
    if (!portOk || port > 65535) {
        std::fputs("corvella-server: --port must be 0 to 65535\n", stderr);
        return 2;
    }
    if (address.isNull()) {
        std::fputs("corvella-server: --listen must be an IP address\n", stderr);
        return 2;
    }

    corvella::server::chat::ChatServerOptions options;
    options.dataDir = parser.value(dataDirOption);
    options.address = address;
    options.port = quint16(port);
    corvella::server::chat::ChatServer server(options);
    QString error;
    if (!server.start(&error)) {
        std::fprintf(stderr, "corvella-server: %s\n", qPrintable(error));
        return 1;
    }
    say(QStringLiteral("listening on https://%1:%2 (WebSocket wss://%1:%2/api/ws)")
            .arg(address.protocol() == QAbstractSocket::IPv6Protocol
                     ? u'[' + address.toString() + u']'
                     : address.toString())
            .arg(server.port()));
    say(QStringLiteral("port: %1").arg(server.port()));
    say(QStringLiteral("client host: %1").arg(server.host()));
    say(QStringLiteral("CA file: %1").arg(server.caFile()));
    say(QStringLiteral("data folder: %1").arg(options.dataDir));
    if (!address.isLoopback()) {
        say(QStringLiteral("note: the certificate names only localhost, 127.0.0.1 and ::1"));
    }
    if (parser.isSet(demoOption)) {
        const auto accounts = corvella::server::chat::ensureDemo(server, options.dataDir, &error);
        // An empty account list is treated as failure, with the reason in error. The server keeps
        // running.
        if (accounts.isEmpty()) {
            std::fprintf(stderr, "corvella-server: demo data: %s\n", qPrintable(error));
        }
        for (const auto &account : accounts) {
            say(QStringLiteral("demo user %1: phone %2 password %3")
                    .arg(account.nickname, account.phone, account.password));
        }
    }

    // If socketpair fails, no handlers are installed and SIGINT and SIGTERM keep their default
    // action.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) == 0) {
        auto *notifier = new QSocketNotifier(g_signalPipe[1], QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &app, [] {
            char byte = 0;
            // Drains the byte so the notifier does not fire again for it.
            [[maybe_unused]] const auto got = ::read(g_signalPipe[1], &byte, 1);
            QCoreApplication::quit();
        });
        struct sigaction action {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        // SA_RESTART resumes system calls that the signal interrupted instead of failing them.
        action.sa_flags = SA_RESTART;
        sigaction(SIGINT, &action, nullptr);
        sigaction(SIGTERM, &action, nullptr);
    }

    const int code = QCoreApplication::exec();
    // Runs once exec returns, normally after a signal quit the loop, so the server stops before
    // the process exits.
    server.stop();
    say(QStringLiteral("stopped"));
    return code;
}
