/*
 * Sends each debug line to a test capture when one is set, otherwise to stdout. The capture lives
 * in a function-local static, and maskTokens hides credentials in text.
 */
#include "core/log.h"

#include <QRegularExpression>

#include <cstdio>

namespace corvella::log {

namespace {
Capture &capture()
{
    static Capture c;
    return c;
}
} // namespace

void line(const QString &text)
{
    if (const auto &c = capture()) {
        c(text);
        return;
    }
    const QByteArray utf8 = text.toUtf8();
    std::fwrite(utf8.constData(), 1, static_cast<size_t>(utf8.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

Capture setCapture(Capture next)
{
    Capture previous = std::move(capture());
    capture() = std::move(next);
    return previous;
}

QString maskTokens(QString text)
{
    // For example "?a=1&token=abc&b=2" becomes "?a=1&token=***&b=2". The value ends at "&", "#",
    // whitespace or a quote.
    static const QRegularExpression re(QStringLiteral("([?&]token=)[^&#\\s\"']*"));
    return text.replace(re, QStringLiteral("\\1***"));
}

} // namespace corvella::log
