/*
 * Runs the LAN service's two threads on one IPv4 address and keeps the catalogue's files on disk.
 * Start and ChangeIp, taken one at a time under lifecycleMutex_, launch the socket thread and the
 * HTTP thread. Each thread retries its bind every kBindRetry until it opens or a stop arrives, and
 * records success in the shared flags_ word. StopLocked sets both stop bits, wakes the threads
 * through the condition variable and the eventfd, joins them and clears the word.
 */
#include "ConService/Service.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <list>
#include <system_error>

#include "ConService/Announcement.h"
#include "ConService/BindProbe.h"
#include "ConService/ClientSlot.h"
#include "ConService/HttpServer/HttpServer.h"
#include "ConService/LanServer.h"
#include "ConService/ServiceTrace.h"
#include "platform/AppFolders.h"
#include "platform/FileSystem.h"

namespace conservice {

Service::Service() : exeDir_(platform::DataHome()), fileRoot_(exeDir_ + "/file_root") {
    if (!platform::MakeDirectories(fileRoot_ + "/image"))
        LogProblem("cannot create the folder " + fileRoot_ +
                   "/image: descriptor files and thumbnails cannot be saved");
    EnsureWakeFd();
}

// The threads are joined first, so the socket thread no longer touches the lists; the records are
// then written without holding the lock.
Service::~Service() {
    Stop();
    // List 1, then list 2, taken out under the lock and written without it.
    std::list<PublishedFile> records;
    {
        std::lock_guard<std::mutex> lock(catalogueMutex_);
        records = list1_.TakeAll();
        records.splice(records.end(), list2_.TakeAll());
    }
    for (PublishedFile& record : records) {
        std::string why;
        if (!SaveRecord(record, &why)) LogProblem(why);
    }
    if (wakeFd_ >= 0) ::close(wakeFd_);
}

// The eventfd is made once and kept across restarts; only the destructor closes it.
bool Service::EnsureWakeFd() {
    if (wakeFd_ >= 0) return true;
    wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd_ >= 0) return true;
    // Threads that cannot be woken would make every stop wait for time-outs.
    LogProblem(std::string("cannot create the wake-up event (") + std::strerror(errno) +
               "): the LAN service does not start");
    return false;
}

std::string Service::Address() const {
    std::lock_guard<std::mutex> lock(addressMutex_);
    return address_;
}

bool Service::ChangeIp(const std::string& address) {
    const auto numbers = ParseIpv4(address);
    if (!numbers) return false;
    std::lock_guard<std::mutex> lifecycle(lifecycleMutex_);
    const auto current = ParseIpv4(Address());
    if (current && *current == *numbers) return false;
    if (!EnsureWakeFd()) return false;

    // Stored in canonical form: "192.168.001.005" is announced as 192.168.1.5.
    char canonical[32];
    std::snprintf(canonical, sizeof canonical, "%u.%u.%u.%u", (*numbers)[0], (*numbers)[1],
                  (*numbers)[2], (*numbers)[3]);
    {
        std::lock_guard<std::mutex> lock(addressMutex_);
        address_ = canonical;
    }
    // address_ is stored before the restart, so the new threads read the new address.
    StopLocked();
    return StartLocked();
}

bool Service::Start() {
    std::lock_guard<std::mutex> lifecycle(lifecycleMutex_);
    return StartLocked();
}

void Service::Stop() {
    std::lock_guard<std::mutex> lifecycle(lifecycleMutex_);
    StopLocked();
}

bool Service::StartLocked() {
    const std::string address = Address();
    // Threads waiting to bind a taken port count as running: they end only
    // on a stop.
    if (address.empty() || flags_.load() != 0 || socketThread_.joinable() ||
        httpThread_.joinable() || !EnsureWakeFd())
        return false;
    // Drains wake-ups left by the previous stop, so the new socket thread's first poll does not
    // return at once.
    std::uint64_t stale;
    while (::read(wakeFd_, &stale, sizeof stale) > 0) {
    }
    try {
        socketThread_ = std::thread(&Service::SocketThreadMain, this, address);
        httpThread_ = std::thread(&Service::HttpThreadMain, this, address);
    } catch (const std::system_error&) {
        // If the second thread cannot be launched, StopLocked stops and joins the first.
        StopLocked();
        return false;
    }
    return true;
}

void Service::StopLocked() {
    if (!socketThread_.joinable() && !httpThread_.joinable() && flags_.load() == 0) return;
    {
        // Setting the bits under stopMutex_ means a thread between testing its predicate and going
        // to sleep cannot miss the notify.
        std::lock_guard<std::mutex> lock(stopMutex_);
        flags_.fetch_or(FLAG_UDP_STOP | FLAG_HTTP_STOP);
    }
    stopSignal_.notify_all();
    const std::uint64_t one = 1;
    // The eventfd write wakes the socket thread out of poll at once, instead of after up to a
    // second.
    if (::write(wakeFd_, &one, sizeof one) < 0) {
        // The counter is full, so the socket thread is awake anyway.
    }
    if (socketThread_.joinable()) socketThread_.join();
    if (httpThread_.joinable()) httpThread_.join();
    // A thread stopped while it waited to bind never cleared its stop bit.
    flags_.store(0);
    Trace("服务器关闭suc!\n");
}

bool Service::StopRequested(std::uint32_t stopBit) const { return (flags_.load() & stopBit) != 0; }

bool Service::WaitForStop(std::uint32_t stopBit) {
    std::unique_lock<std::mutex> lock(stopMutex_);
    // True as soon as the stop bit is set; false after kBindRetry (3 s) without one.
    return stopSignal_.wait_for(lock, kBindRetry, [&] { return StopRequested(stopBit); });
}

void Service::ReportSetup(std::uint32_t runningFlag, bool opened, const std::string& address,
                          const std::string& why) const {
    if (onThreadSetup) onThreadSetup(runningFlag, opened, address, why);
}

void Service::SocketThreadMain(std::string address) {
    LanServer server(*this, connected_, wakeFd_, clientLimits);
    std::string why;
    // `told` holds the last reason reported, so a port that stays taken is reported once, not
    // every 3 s, and again only when the reason changes.
    for (std::string told; !server.Open(address, &why); told = why) {
        if (why != told) ReportSetup(FLAG_UDP_RUNNING, false, address, why);
        if (WaitForStop(FLAG_UDP_STOP)) return;
    }
    // server_ points at this stack object only while the thread is serving.
    server_ = &server;
    flags_.fetch_or(FLAG_UDP_RUNNING);
    ReportSetup(FLAG_UDP_RUNNING, true, address);

    const auto announcement = BuildAnnouncement(address);
    TraceHexDump("广播", announcement.data(), announcement.size());
    server.SetAnnouncement(announcement);

    while ((flags_.load() & FLAG_UDP_RUNNING) && !StopRequested(FLAG_UDP_STOP)) server.Poll();

    // Poll returns within a second, or at once when StopLocked writes the wake descriptor, so the
    // stop bit is seen promptly.
    server.Close();
    server_ = nullptr;
    Trace("UDP线程 end, flags %u\n", flags_.load());
    flags_.fetch_and(~(FLAG_UDP_RUNNING | FLAG_UDP_STOP));
}

void Service::HttpThreadMain(std::string address) {
    httpserver::HttpServer http;
    const auto published = [this](const std::string& digest) { return PublishedPath(digest); };
    const auto feed = [this] { return FeedItems(); };
    for (std::string told; !http.Start(address, kHttpPort, fileRoot_, published, feed);) {
        // BindProbe's text names why the bind failed; when it is empty, a generic reason is used.
        std::string why = BindProbe(address, kHttpPort);
        if (why.empty()) why = "the server did not start";
        why = "HTTP port " + std::to_string(kHttpPort) + " on " + address + ": " + why;
        if (why != told) ReportSetup(FLAG_HTTP_RUNNING, false, address, why);
        told = why;
        if (WaitForStop(FLAG_HTTP_STOP)) return;
    }
    flags_.fetch_or(FLAG_HTTP_RUNNING);
    ReportSetup(FLAG_HTTP_RUNNING, true, address);
    {
        // The HTTP server runs its own event loops, so this thread only sleeps until its stop bit
        // is set.
        std::unique_lock<std::mutex> lock(stopMutex_);
        stopSignal_.wait(lock, [this] { return StopRequested(FLAG_HTTP_STOP); });
    }
    http.Stop();
    Trace("关闭http服务完毕 %u!\n", flags_.load());
    flags_.fetch_and(~(FLAG_HTTP_RUNNING | FLAG_HTTP_STOP));
}

}  // namespace conservice
