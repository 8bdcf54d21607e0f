/*
 * Gathers facts about the machine and acts on its processes. It lists IPv4 addresses from
 * getifaddrs, kills the current user's processes that match a name by walking /proc, makes random
 * version-4 GUID texts from getrandom, and formats kernel and application version numbers. The
 * process killer ties the helpers together: ParsePid picks out process entries, ReadComm and
 * ReadExeName supply the two names compared ignoring ASCII case, and ProcessHandle holds a
 * descriptor opened before those checks. The functions share no state.
 */
#include "support/SystemUtils.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <errno.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "Version.h"

namespace support {
namespace {

// Only A–Z are folded, so non-ASCII bytes must match exactly, and texts of different lengths never
// match.
bool EqualsIgnoreAsciiCase(const std::string& a, const std::string& b) {
    auto lower = [](char c) {
        return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return lower(x) == lower(y); });
}

// All-digit names under /proc are processes.
bool ParsePid(const char* name, pid_t* pid) {
    // For example, "1234" gives 1234, while "self", "12a" and "" give false.
    if (!*name) return false;
    long value = 0;
    for (const char* p = name; *p; ++p) {
        if (*p < '0' || *p > '9') return false;
        value = value * 10 + (*p - '0');
        // Stopping once the value passes 0x3FFFFFFF keeps the running product from overflowing on
        // long digit strings.
        if (value > 0x3FFFFFFF) return false;
    }
    *pid = static_cast<pid_t>(value);
    // "0" still writes *pid but reports false.
    return value > 0;
}

std::string ReadComm(const std::string& procDir) {
    // A missing file, as when the process has exited, leaves the stream failed and the result
    // empty.
    std::ifstream in(procDir + "/comm");
    std::string comm;
    std::getline(in, comm);
    return comm;
}

// Base name of the executable file; empty for kernel threads and processes we
// may not inspect.
std::string ReadExeName(const std::string& procDir) {
    std::array<char, 4096> buf{};
    // readlink adds no terminator and truncates silently, so one byte is kept spare and the string
    // is built from n.
    const ssize_t n = ::readlink((procDir + "/exe").c_str(), buf.data(), buf.size() - 1);
    if (n <= 0) return {};
    std::string path(buf.data(), static_cast<size_t>(n));
    const std::string deleted = " (deleted)";
    // The " (deleted)" suffix is stripped, so "/opt/app/player (deleted)" gives "player".
    if (path.size() > deleted.size() &&
        path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0) {
        path.resize(path.size() - deleted.size());
    }
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A process descriptor pins the process: a signal sent through it can never
// reach a later process that happens to reuse the pid.
class ProcessHandle {
public:
    explicit ProcessHandle(pid_t pid) : pid_(pid) {
#ifdef SYS_pidfd_open
        // Without a SYS_pidfd_open definition, fd_ stays -1 and openError_ stays 0, so Kill uses
        // kill().
        fd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
        if (fd_ < 0) openError_ = errno;
#endif
    }
    ~ProcessHandle() {
        if (fd_ >= 0) ::close(fd_);
    }
    ProcessHandle(const ProcessHandle&) = delete;
    ProcessHandle& operator=(const ProcessHandle&) = delete;

    bool Kill() const {
#ifdef SYS_pidfd_send_signal
        if (fd_ >= 0) return ::syscall(SYS_pidfd_send_signal, fd_, SIGKILL, nullptr, 0) == 0;
#endif
        // ESRCH from pidfd_open means the process is gone; any other open error falls through to
        // the pid-based kill below.
        if (openError_ == ESRCH) return false;  // exited before we looked at it
        // Kernels before 5.3 have no process descriptors.
        return ::kill(pid_, SIGKILL) == 0;
    }

private:
    pid_t pid_;
    int fd_ = -1;
    int openError_ = 0;
};

}  // namespace

std::vector<std::string> EnumAdapterAddresses() {
    std::vector<std::string> addresses;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return addresses;
    // The guard frees the list on every return path.
    std::unique_ptr<ifaddrs, decltype(&::freeifaddrs)> guard(list, &::freeifaddrs);

    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET) continue;
        if (!(entry->ifa_flags & IFF_UP) || (entry->ifa_flags & IFF_LOOPBACK)) continue;
        // The AF_INET check above is what makes this address a sockaddr_in.
        const in_addr address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr;
        const uint32_t host = ntohl(address.s_addr);
        if (host == 0 || (host >> 24) == 127) continue;
        char text[INET_ADDRSTRLEN] = {};
        if (!::inet_ntop(AF_INET, &address, text, sizeof text)) continue;
        addresses.emplace_back(text);
    }
    return addresses;
}

int KillProcessByName(const std::string& name) {
    if (name.empty()) return 0;
    struct DirCloser {
        void operator()(DIR* dir) const { ::closedir(dir); }
    };
    // DirCloser closes the /proc listing on every return.
    std::unique_ptr<DIR, DirCloser> proc(::opendir("/proc"));
    if (!proc) return 0;

    const pid_t self = ::getpid();
    const uid_t user = ::geteuid();
    int killed = 0;
    while (const dirent* entry = ::readdir(proc.get())) {
        pid_t pid = 0;
        // The caller itself is never signalled, even when its name matches.
        if (!ParsePid(entry->d_name, &pid) || pid == self) continue;
        // The handle is opened before the owner and name checks. If the pid is reused after this
        // point, the descriptor still refers to the earlier process, so the signal cannot reach
        // the newcomer.
        const ProcessHandle handle(pid);
        const std::string dir = std::string("/proc/") + entry->d_name;
        struct stat st {};
        // Only entries owned by the effective user are considered; an entry that vanished fails
        // stat and is skipped.
        if (::stat(dir.c_str(), &st) != 0 || st.st_uid != user) continue;
        // "comm" is cut to 15 characters; the executable's own name is not.
        if (!EqualsIgnoreAsciiCase(ReadComm(dir), name) &&
            !EqualsIgnoreAsciiCase(ReadExeName(dir), name)) {
            continue;
        }
        // Only signals the kernel accepted are counted, so a process that exited in the meantime
        // is not.
        if (handle.Kill()) ++killed;
    }
    return killed;
}

std::string NewGuidString() {
    std::array<unsigned char, 16> bytes{};
    size_t filled = 0;
    while (filled < bytes.size()) {
        // getrandom may fill fewer bytes than asked, so the loop resumes at `filled`. It retries
        // on EINTR and returns "" on any other error.
        const ssize_t n = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return {};
        }
        filled += static_cast<size_t>(n);
    }
    // For example, 0xA7 becomes 0x47.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4: random
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant

    // The GUID text is 38 characters of braces, hex digits and dashes, plus the terminator.
    char text[39];
    std::snprintf(
        text, sizeof text, "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
        bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8],
        bytes[9], bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

std::string GetOsVersionText() {
    utsname name{};
    if (::uname(&name) != 0) return "0.0.0 NoVersion";
    // "6.1.0-18-amd64": up to three leading numbers; the rest is no version.
    std::array<int, 3> numbers{};
    // For example, "6.1.0-18-amd64" gives 6, 1 and 0 and stops at "-", while "5.15" gives 5 and 15
    // and leaves the third number at 0.
    const char* p = name.release;
    for (size_t i = 0; i < numbers.size(); ++i) {
        // A release that does not start with a digit gives the fallback text; a non-digit later on
        // only ends the scan.
        if (*p < '0' || *p > '9') {
            if (i == 0) return "0.0.0 NoVersion";
            break;
        }
        char* end = nullptr;
        const long value = std::strtol(p, &end, 10);
        // The value is clamped so it stays in int range; strtol itself saturates at LONG_MAX.
        numbers[i] = static_cast<int>(std::min(value, 0x7FFFFFFFL));
        p = end;
        if (*p != '.') break;
        ++p;
    }
    // The kernel has no service pack: its text stays empty.
    char text[64];
    // The empty %s leaves a trailing dot, so "6.1.0-18-amd64" becomes "6.1.0.".
    std::snprintf(text, sizeof text, "%d.%d.%d.%s", numbers[0], numbers[1], numbers[2], "");
    return text;
}

std::string GetAppVersionText() {
    char text[48];
    // The three numbers come from the Version.h macros.
    std::snprintf(text, sizeof text, "%d.%d.%d", ZORVIK_VERSION_MAJOR, ZORVIK_VERSION_MINOR,
                  ZORVIK_VERSION_PATCH);
    return text;
}

}  // namespace support
