#pragma once

#include <chrono>

namespace corvella {

using namespace std::chrono_literals;

// Every duration the client waits for, in one value. Production uses the defaults; tests pass
// shorter ones so that nothing sleeps for real seconds.
struct Timings {
    std::chrono::milliseconds httpConnectTimeout = 15s; // TCP + TLS not established
    std::chrono::milliseconds httpReceiveTimeout = 30s; // first byte / any pause in the body
    std::chrono::milliseconds wsHeartbeat = 25s;
    // One "second" of the reconnection schedule (2, 4, 6, 8, 10, then 30 of them). Logs keep
    // naming whole schedule seconds, so lines read the same with a shortened unit in tests.
    std::chrono::milliseconds wsReconnectUnit = 1s;
    std::chrono::milliseconds typingWait = 2s;
    std::chrono::milliseconds countdownTick = 1s;
    std::chrono::milliseconds toastDuration = 4s;
};

} // namespace corvella
