/*
 * Keeps the machine and the display awake through two D-Bus inhibits, taken and dropped under one
 * mutex. For the system part it opens a system-bus connection, makes a logind Inhibit call, keeps
 * a duplicate of the returned descriptor and closes the connection. For the display part it makes
 * a ScreenSaver Inhibit call and keeps both the cookie and the session connection. Release closes
 * the descriptor, sends UnInhibit with the cookie and closes the connection. Every public call
 * ends in ResultLocked, which reports each run of failures once.
 */
#include "platform/KeepAwake.h"

#include <fcntl.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <utility>

namespace platform {
namespace {

// A power manager that does not answer within this time is treated as absent;
// the calls come from the user-interface thread.
constexpr std::uint64_t kCallTimeoutUsec = 3 * 1000 * 1000;

// Prefers the bus error's message; otherwise it maps the errno whatever its sign, so -13 and 13
// give the same text.
std::string ErrorText(int r, const sd_bus_error* error) {
    if (error && error->message) return error->message;
    return std::strerror(r < 0 ? -r : r);
}

// One method call with a time-out; the reply is the caller's to unref.
int Call(sd_bus* bus, const char* destination, const char* path, const char* interface,
         const char* member, sd_bus_message** reply, std::string* problem,
         const std::function<int(sd_bus_message*)>& append) {
    // Each step runs only while the previous one returned non-negative, so the first failing
    // step's code is returned and reported; the call message and the error are freed on every
    // path.
    sd_bus_message* call = nullptr;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    int r = sd_bus_message_new_method_call(bus, &call, destination, path, interface, member);
    if (r >= 0) r = append(call);
    if (r >= 0) r = sd_bus_call(bus, call, kCallTimeoutUsec, &error, reply);
    if (r < 0 && problem) *problem = std::string(destination) + ": " + ErrorText(r, &error);
    sd_bus_error_free(&error);
    sd_bus_message_unref(call);
    return r;
}

}  // namespace

KeepAwake::KeepAwake(std::string who, std::string why)
    : who_(std::move(who)), why_(std::move(why)) {}

KeepAwake::~KeepAwake() { Release(); }

KeepAwake& KeepAwake::Process() {
    // Allocated once and never deleted, so its destructor never runs and this instance is released
    // only by an explicit Release.
    static KeepAwake* keepAwake = new KeepAwake();
    return *keepAwake;
}

KeepAwakeResult KeepAwake::Request() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string systemProblem;
    std::string displayProblem;
    // A part is tried only while it is not held, so repeated requests make no further bus calls
    // for a held part, and one part failing does not stop the other.
    if (inhibitFd_ < 0) TakeSystemLocked(&systemProblem);
    if (!displayHeld_) TakeDisplayLocked(&displayProblem);
    return ResultLocked(systemProblem, displayProblem);
}

KeepAwakeResult KeepAwake::Release() {
    std::lock_guard<std::mutex> lock(mutex_);
    DropSystemLocked();
    DropDisplayLocked();
    // No problem texts are passed, so a release adds no log line and leaves the reported flags as
    // they were.
    return ResultLocked({}, {});
}

KeepAwakeResult KeepAwake::SetExecutionState(std::uint32_t flags) {
    // kContinuous carries neither required bit, so kContinuous alone, or 0, releases both parts.
    if (flags & (kSystemRequired | kDisplayRequired)) return Request();
    return Release();
}

bool KeepAwake::SystemHeld() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return inhibitFd_ >= 0;
}

bool KeepAwake::DisplayHeld() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return displayHeld_;
}

bool KeepAwake::TakeSystemLocked(std::string* problem) {
    sd_bus* bus = nullptr;
    int r = sd_bus_open_system(&bus);
    if (r < 0) {
        *problem = "system bus: " + ErrorText(r, nullptr);
        return false;
    }
    sd_bus_message* reply = nullptr;
    r = Call(bus, "org.freedesktop.login1", "/org/freedesktop/login1",
             "org.freedesktop.login1.Manager", "Inhibit", &reply, problem,
             [this](sd_bus_message* m) {
                 return sd_bus_message_append(m, "ssss", "sleep:idle", who_.c_str(), why_.c_str(),
                                              "block");
             });
    if (r >= 0) {
        int fd = -1;
        r = sd_bus_message_read(reply, "h", &fd);
        // The reply owns `fd`; our copy is close-on-exec so that no child
        // (ffmpeg) keeps the machine awake after we let go.
        if (r >= 0) inhibitFd_ = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
        // Also reached when the reply held no descriptor or the duplicate failed; inhibitFd_ then
        // stays -1.
        if (inhibitFd_ < 0) *problem = "org.freedesktop.login1: no inhibitor descriptor";
    }
    sd_bus_message_unref(reply);
    sd_bus_flush_close_unref(bus);
    return inhibitFd_ >= 0;
}

bool KeepAwake::TakeDisplayLocked(std::string* problem) {
    sd_bus* bus = nullptr;
    int r = sd_bus_open_user(&bus);
    if (r < 0) {
        *problem = "session bus: " + ErrorText(r, nullptr);
        return false;
    }
    sd_bus_message* reply = nullptr;
    r = Call(bus, "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
             "org.freedesktop.ScreenSaver", "Inhibit", &reply, problem, [this](sd_bus_message* m) {
                 return sd_bus_message_append(m, "ss", who_.c_str(), why_.c_str());
             });
    std::uint32_t cookie = 0;
    if (r >= 0) r = sd_bus_message_read(reply, "u", &cookie);
    sd_bus_message_unref(reply);
    // Covers a failed call, whose text Call already set, and an unreadable reply, which gets its
    // own text only when none is set.
    if (r < 0) {
        if (problem->empty()) *problem = "org.freedesktop.ScreenSaver: bad reply";
        sd_bus_flush_close_unref(bus);
        return false;
    }
    // The screensaver drops an inhibit when its owner leaves the bus, so the
    // connection stays open for as long as the cookie is held.
    sessionBus_ = bus;
    cookie_ = cookie;
    displayHeld_ = true;
    return true;
}

void KeepAwake::DropSystemLocked() {
    if (inhibitFd_ >= 0) ::close(inhibitFd_);
    inhibitFd_ = -1;
}

void KeepAwake::DropDisplayLocked() {
    if (displayHeld_) {
        sd_bus_message* reply = nullptr;
        const std::uint32_t cookie = cookie_;
        Call(sessionBus_, "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
             "org.freedesktop.ScreenSaver", "UnInhibit", &reply, nullptr,
             [cookie](sd_bus_message* m) { return sd_bus_message_append(m, "u", cookie); });
        sd_bus_message_unref(reply);
    }
    // Closing accepts a null bus and returns null, so sessionBus_ ends up null whether or not a
    // cookie was held.
    sessionBus_ = sd_bus_flush_close_unref(sessionBus_);
    cookie_ = 0;
    displayHeld_ = false;
}

// A held part clears its flag; an unheld part with a problem reports only once until it next
// succeeds. Example: the system bus is missing on three requests, giving one line on the first;
// after a success, the next failure is reported again.
KeepAwakeResult KeepAwake::ResultLocked(const std::string& systemProblem,
                                        const std::string& displayProblem) {
    KeepAwakeResult result;
    result.systemHeld = inhibitFd_ >= 0;
    result.displayHeld = displayHeld_;
    std::string report;
    if (result.systemHeld) {
        systemReported_ = false;
    } else if (!systemProblem.empty() && !systemReported_) {
        systemReported_ = true;
        report = "keep-awake: the system may sleep (" + systemProblem + ")";
    }
    if (result.displayHeld) {
        displayReported_ = false;
    } else if (!displayProblem.empty() && !displayReported_) {
        displayReported_ = true;
        report += report.empty() ? "keep-awake: " : "; ";
        report += "the display may blank (" + displayProblem + ")";
    }
    result.report = std::move(report);
    return result;
}

}  // namespace platform
