// Feeds arbitrary requests to the packet handler of a service holding a few
// published files, and checks that every answer is a well-formed reply.
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "ConService/ClientSlot.h"
#include "ConService/Service.h"
#include "platform/AppFolders.h"

namespace {

// Built once per process: a private data home, a service holding three published files, and a
// socket pair whose first end is the slot's socket, so replies are read from the second.
struct Harness {
    Harness() {
        char pattern[] = "/tmp/zorvik-fuzz-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) ::abort();
        home = pattern;
        platform::SetDataHome(home);
        service = std::make_unique<conservice::Service>();
        std::string digest;
        service->AddFile("/videos/a.mp4", 1, &digest);
        service->AddFile("/videos/" + std::string(56, 'n') + ".mp4", 1, &digest);
        service->AddFile("/videos/converted.mp4", 2, &digest);
        ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds);
        slot.socket = fds[0];
    }
    ~Harness() {
        // The service goes first, while its socket and folder still exist.
        service.reset();
        ::close(fds[0]);
        ::close(fds[1]);
        std::filesystem::remove_all(home);
    }
    std::string home;
    std::unique_ptr<conservice::Service> service;
    conservice::ClientSlot slot;
    int fds[2] = {-1, -1};
};

// A 10-byte reply must equal the fixed bytes. Any other has a 15-byte head and a 4-byte tail. The
// little-endian count in bytes 11-14 gives entries, each a 4-byte head whose bytes 2-3 hold a
// length, that many bytes, then 34 bytes starting with 32. One entry of length 5: 15 + 4 + 5 + 34
// + 4 = 62.
bool WellFormed(const unsigned char* p, std::size_t n) {
    static const unsigned char generic[10] = {0x77, 0x71, 0x6D, 0x78, 1, 0xFF, 0xFF, 0, 0, 0};
    if (n == 10) return std::memcmp(p, generic, 10) == 0;
    if (n < 15 || std::memcmp(p, "wqmx\x01", 5) != 0 || std::memcmp(p + n - 4, "xmqw", 4) != 0)
        return false;
    if (n == 15) return true;
    std::size_t pos = 15;
    const std::uint32_t count = p[11] | p[12] << 8 | p[13] << 16 | static_cast<std::uint32_t>(p[14]) << 24;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (pos + 4 > n) return false;
        pos += 4 + (p[pos + 2] | p[pos + 3] << 8);
        if (pos + 34 > n || (p[pos] | p[pos + 1] << 8) != 32) return false;
        pos += 34;
    }
    return pos + 4 == n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Harness h;
    // Input is cut to the slot's buffer, and the buffer is zeroed so bytes from a longer earlier
    // input don't trail a shorter one.
    const std::size_t length = size < sizeof h.slot.buffer ? size : sizeof h.slot.buffer;
    std::memset(h.slot.buffer, 0, sizeof h.slot.buffer);
    std::memcpy(h.slot.buffer, data, length);
    h.service->OnPacket(h.slot, static_cast<int>(length));

    unsigned char reply[8192];
    // Doesn't block: with no reply written, n is not positive, which fails any non-empty input.
    const ssize_t n = ::recv(h.fds[1], reply, sizeof reply, MSG_DONTWAIT);
    if (length > 0 && (n <= 0 || !WellFormed(reply, static_cast<std::size_t>(n)))) ::abort();
    return 0;
}
