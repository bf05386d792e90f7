// parlomo: the host executable. Creates the window, starts the Qt Quick engine with the app
// library's root view, shows the window once the scene is ready, and runs the event loop.
// The Windows-specific layer (console, COM, DPI, dark title bar) lives in win32/ when built
// for Windows; everything here is portable.

#include "main.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include <cstdio>

#ifdef _WIN32
#include "win32/windows_host.h"
#endif

namespace {

// Resident memory in KiB (Linux); 0 where /proc is not available.
long residentKib()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').value(0).toLong();
        }
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QElapsedTimer sinceStart;
    sinceStart.start();
#ifdef _WIN32
    corvella::host::WindowsHost windowsHost;
#endif

    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    QString error;
    if (!corvella::startApp(engine, &error)) {
        std::fprintf(stderr, "parlomo: %s\n", qPrintable(error));
        return 1;
    }
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
    if (!window) {
        std::fprintf(stderr, "parlomo: the main window could not be created\n");
        return 1;
    }

    window->setTitle(QStringLiteral("parlomo"));
    window->setPosition(10, 10);
    window->resize(1280, 720);
#ifdef _WIN32
    windowsHost.dressWindow(window);
#endif

    // Diagnostics for the start-up benchmark: report when the first frame is on screen, then
    // leave. Off unless asked for; prints nothing else.
    const bool reportFirstFrame = qEnvironmentVariableIsSet("PARLOMO_REPORT_FIRST_FRAME");
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [&, reported = false]() mutable {
            if (reported || !reportFirstFrame) {
                return;
            }
            reported = true;
            std::printf("first-frame-ms=%lld rss-kib=%ld\n",
                        static_cast<long long>(sinceStart.elapsed()), residentKib());
            std::fflush(stdout);
            QMetaObject::invokeMethod(&app, &QGuiApplication::quit, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);

    // The root view is complete at this point, so the first frame the window renders is the
    // whole start screen: no empty window flashes up.
    window->show();
    return app.exec();
}
