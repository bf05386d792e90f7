#pragma once

#include <QtGlobal>

#include <chrono>

namespace corvella::server {

// Bounds on what one client may make the server hold.
struct HttpLimits {
    qsizetype maxHeadBytes = 16 * 1024; // request line and headers together
    int maxHeaderLines = 100;
    qint64 maxBodyBytes = 16 * 1024 * 1024;
    // A connection that is silent this long between requests (or during its TLS handshake)
    // is closed. The time an answer takes is not counted.
    std::chrono::milliseconds idleTimeout{std::chrono::minutes(2)};
};

} // namespace corvella::server
