// Start-up benchmark: starts parlomo several times and prints the median time from process
// start to the first rendered frame, and the resident memory right after it.
//
//   startup_bench [runs]        (default 7; uses $QT_QPA_PLATFORM, e.g. xcb under Xvfb)

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 7;

    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PARLOMO_REPORT_FIRST_FRAME"), QStringLiteral("1"));
    if (!env.contains(QStringLiteral("CORVELLA_SERVER_HOST"))) {
        // Nothing is contacted before sign-in; the host only has to be configured.
        env.insert(QStringLiteral("CORVELLA_SERVER_HOST"), QStringLiteral("localhost:9"));
    }

    static const QRegularExpression re(QStringLiteral("first-frame-ms=(\\d+) rss-kib=(\\d+)"));
    std::vector<double> ms, rss;
    for (int i = 0; i < runs; ++i) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::SeparateChannels);
        p.start(QStringLiteral(PARLOMO_PATH), {});
        if (!p.waitForFinished(60000)) {
            p.kill();
            std::fprintf(stderr, "run %d: parlomo did not finish\n", i + 1);
            return 1;
        }
        const auto m = re.match(QString::fromUtf8(p.readAllStandardOutput()));
        if (!m.hasMatch()) {
            std::fprintf(stderr, "run %d: no first frame reported (exit %d): %s\n", i + 1,
                         p.exitCode(), p.readAllStandardError().constData());
            return 1;
        }
        ms.push_back(m.captured(1).toDouble());
        rss.push_back(m.captured(2).toDouble());
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::printf("parlomo start-up over %d runs (platform %s)\n", runs,
                qPrintable(env.value(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("default"))));
    std::printf("  first frame: median %.0f ms (min %.0f, max %.0f)\n", median(ms),
                *std::min_element(ms.begin(), ms.end()), *std::max_element(ms.begin(), ms.end()));
    std::printf("  resident memory after first frame: median %.1f MiB\n", median(rss) / 1024.0);
    return 0;
}
