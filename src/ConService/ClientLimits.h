#pragma once

#include <chrono>

namespace conservice {

// How the 64 catalogue slots are shared, so that silent or vanished
// connections cannot keep a phone that polls away from the service.
struct ClientLimits {
    // Connections one peer address may hold at once. A phone uses one; a
    // phone that left the Wi-Fi and came back may hold a few more until
    // keep-alive ends the dead ones; several phones share an address only
    // behind a NAT router. 16 is far above that, and leaves 48 slots to
    // everybody else whatever one address does.
    int perAddress = 16;
    // With every slot taken, a newcomer gets the slot whose last request is
    // the oldest, if it is at least this old.
    std::chrono::milliseconds idleBeforeEviction{30000};
};

}  // namespace conservice
