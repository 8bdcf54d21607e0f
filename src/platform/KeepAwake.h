#pragma once

#include <cstdint>
#include <mutex>
#include <string>

typedef struct sd_bus sd_bus;

namespace platform {

// What a keep-awake call left in place, and at most one line for the log.
struct KeepAwakeResult {
    bool systemHeld = false;   // the sleep and idle inhibitor is held
    bool displayHeld = false;  // the screensaver inhibit is held
    // Set when a part could not be taken and that part's failure was not
    // reported since it last worked, so a caller that logs every non-empty
    // report logs one line for a missing bus however often it calls.
    std::string report;
};

// Keeps the machine and the display awake on request: the system part is a
// logind inhibitor ("sleep:idle", mode "block") held through the descriptor
// logind returns; the display part is an org.freedesktop.ScreenSaver inhibit
// on the session bus, released with its cookie. The buses are the ones named
// by DBUS_SYSTEM_BUS_ADDRESS and DBUS_SESSION_BUS_ADDRESS (else the standard
// places). Without a bus, or without a service on it, the calls fail quietly.
// All calls are thread-safe.
class KeepAwake {
public:
    KeepAwake(std::string who = "ZorvikVRClient", std::string why = "Converting videos");
    ~KeepAwake();  // releases whatever is held
    KeepAwake(const KeepAwake&) = delete;
    KeepAwake& operator=(const KeepAwake&) = delete;

    // The "system and display required" call: takes whichever part is not held
    // yet. Taking a part already held changes nothing.
    KeepAwakeResult Request();

    // The "continuous alone" call: gives up both parts. Nothing held is fine.
    KeepAwakeResult Release();

    // Execution-state flags, for callers that think in them.
    static constexpr std::uint32_t kContinuous = 0x80000000u;
    static constexpr std::uint32_t kSystemRequired = 0x00000001u;
    static constexpr std::uint32_t kDisplayRequired = 0x00000002u;
    // Request when system or display is required, Release for kContinuous alone.
    KeepAwakeResult SetExecutionState(std::uint32_t flags);

    bool SystemHeld() const;
    bool DisplayHeld() const;

    // The one the program uses; never destroyed, so a request made by a
    // worker late at exit stays safe. The shutdown sequence calls Release.
    static KeepAwake& Process();

private:
    bool TakeSystemLocked(std::string* problem);
    bool TakeDisplayLocked(std::string* problem);
    void DropSystemLocked();
    void DropDisplayLocked();
    KeepAwakeResult ResultLocked(const std::string& systemProblem,
                                 const std::string& displayProblem);

    const std::string who_;
    const std::string why_;

    mutable std::mutex mutex_;
    int inhibitFd_ = -1;            // guarded by mutex_
    sd_bus* sessionBus_ = nullptr;  // guarded by mutex_; open while the cookie is held
    std::uint32_t cookie_ = 0;      // guarded by mutex_
    bool displayHeld_ = false;      // guarded by mutex_
    bool systemReported_ = false;   // guarded by mutex_
    bool displayReported_ = false;  // guarded by mutex_
};

}  // namespace platform
