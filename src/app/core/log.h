#pragma once

#include <QString>

#include <functional>

namespace corvella::log {

// The one sink for the fixed-prefix debug lines ("[API] ", "[WS] ", "[STORE] ", ...).
// Lines go to standard output, one per call, flushed at once so that a crash loses nothing.
void line(const QString &text);

// Tests capture what would be printed. Passing an empty function restores plain stdout.
// Returns the previous capture so that scopes can nest.
using Capture = std::function<void(const QString &)>;
Capture setCapture(Capture capture);

// Replaces the value of every "token=" query parameter in a text (a URL inside an error
// message, typically) by "***", so that a log line never shows a credential.
QString maskTokens(QString text);

} // namespace corvella::log
