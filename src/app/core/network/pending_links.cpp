// Temporary: lets the library link while the transport and the real-time service are being
// written on their branches. Removed when they land.
#include "core/network/websocket_service.h"

namespace corvella {
WebSocketService::~WebSocketService() = default;
} // namespace corvella
