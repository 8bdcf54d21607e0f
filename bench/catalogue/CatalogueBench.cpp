// Catalogue requests per second with 64 phones connected over loopback.
//   catalogue_bench [SECONDS]
// Prints one line per mode: full replies (35 entries, every request asks
// with stamp 0) and unchanged replies (the stamp repeated, 15 bytes).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "ConService/Service.h"
#include "platform/AppFolders.h"

namespace {

// Worker threads split the phones by index modulo kThreads, so with 64 phones and 4 threads each
// thread drives 16 of them, and both runs reuse the same connections.
constexpr int kPhones = 64;
constexpr int kThreads = 4;

// Tries up to 100 times, 50 ms apart, which gives the service about 5 seconds to start listening.
// A failed socket is closed before the next try. If every attempt fails, the process exits with
// status 1 instead of returning.
int ConnectPhone() {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(11718);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) return fd;
        ::close(fd);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::fprintf(stderr, "cannot connect\n");
    std::exit(1);
}

// Builds an 11-byte request: a fixed 7-byte prefix, then the stamp in little-endian order. For
// example, stamp 0x01020304 appends the bytes 04 03 02 01. Casting to uint32_t first keeps the
// shifts defined for negative stamps.
std::string Request(std::int32_t stamp) {
    std::string r("wqmx\x01\x00\x01", 7);
    for (int i = 0; i < 4; ++i) r.push_back(static_cast<char>((static_cast<std::uint32_t>(stamp) >> (8 * i)) & 0xFF));
    return r;
}

// Reads one reply of `expected` bytes (known from the first exchange).
bool ReadExactly(int fd, char* buf, std::size_t expected) {
    // Loops because recv on a stream socket may return only part of a reply. It returns false when
    // the peer closes (0) or recv fails (negative), and the workers treat that as fatal.
    std::size_t got = 0;
    while (got < expected) {
        const ssize_t n = ::recv(fd, buf + got, expected - got, 0);
        if (n <= 0) return false;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

// With repeatStamp, each request repeats the stamp that phone got in the first exchange; without
// it, every request asks with stamp 0. *replySize is the exact byte count each worker then reads
// per reply.
double Run(std::vector<int>& phones, bool repeatStamp, double seconds, std::size_t* replySize) {
    // The first exchange gives each phone its stamp and the reply sizes.
    std::vector<std::int32_t> stamps(phones.size());
    // A full reply must arrive in this single recv for the size and stamp below to be right.
    char buf[8192];
    std::size_t fullSize = 0;
    for (std::size_t i = 0; i < phones.size(); ++i) {
        const std::string req = Request(0);
        ::send(phones[i], req.data(), req.size(), 0);
        const ssize_t n = ::recv(phones[i], buf, sizeof buf, 0);
        // The last phone's reply size stands for all of them, so every full reply must have this
        // length for ReadExactly to stay aligned.
        fullSize = static_cast<std::size_t>(n);
        // The stamp sits in reply bytes 7 to 10, little-endian, the same order Request writes it
        // in. The top byte is widened to uint32_t before the 24-bit shift.
        stamps[i] = static_cast<std::int32_t>(static_cast<unsigned char>(buf[7]) |
                                              static_cast<unsigned char>(buf[8]) << 8 |
                                              static_cast<unsigned char>(buf[9]) << 16 |
                                              static_cast<std::uint32_t>(static_cast<unsigned char>(buf[10])) << 24);
    }
    *replySize = repeatStamp ? 15 : fullSize;

    // Workers finish the round they are in after stop is set. Each adds its own count to replies
    // once, after its loop ends.
    std::atomic<bool> stop{false};
    std::atomic<long> replies{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            char local[8192];
            long mine = 0;
            // All of a thread's requests go out before any reply is read, so each phone has
            // exactly one request in flight per round.
            while (!stop.load(std::memory_order_relaxed)) {
                // Each thread drives its share of the phones in lockstep.
                for (std::size_t i = static_cast<std::size_t>(t); i < phones.size(); i += kThreads) {
                    const std::string req = Request(repeatStamp ? stamps[i] : 0);
                    ::send(phones[i], req.data(), req.size(), 0);
                }
                for (std::size_t i = static_cast<std::size_t>(t); i < phones.size(); i += kThreads) {
                    if (!ReadExactly(phones[i], local, *replySize)) std::exit(1);
                    ++mine;
                }
            }
            replies += mine;
        });
    }
    // elapsed runs until all threads have joined, so it includes the final round. For example,
    // 100000 replies over 5.02 s reports about 19920 requests/s.
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    stop = true;
    for (auto& th : threads) th.join();
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return static_cast<double>(replies.load()) / elapsed;
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
    char pattern[] = "/tmp/zorvik-bench-XXXXXX";
    // mkdtemp replaces the XXXXXX in place, and the service's data home points into this folder.
    const std::string home = ::mkdtemp(pattern);
    platform::SetDataHome(home);
    {
        // The scope closes the phones and destroys the service before the folder is removed at the
        // end.
        conservice::Service service;
        // Adds 35 files whose names carry 40 extra characters each, which lengthens the full
        // reply; the digests are not used.
        for (int i = 0; i < 35; ++i) {
            const std::string path = home + "/video-" + std::to_string(i) + std::string(40, 'x') + ".mp4";
            std::ofstream(path) << "video";
            std::string digest;
            service.AddFile(path, 1, &digest);
        }
        service.ChangeIp("127.0.0.1");
        std::vector<int> phones;
        for (int i = 0; i < kPhones; ++i) phones.push_back(ConnectPhone());

        std::size_t size = 0;
        const double full = Run(phones, false, seconds, &size);
        std::printf("catalogue requests/s, 64 phones, full 35-entry replies (%zu bytes): %.0f\n", size, full);
        // The second run repeats the first exchange, so each phone's stamp is read afresh.
        const double same = Run(phones, true, seconds, &size);
        std::printf("catalogue requests/s, 64 phones, unchanged replies (%zu bytes): %.0f\n", size, same);
        for (int fd : phones) ::close(fd);
    }
    std::system(("rm -rf '" + home + "'").c_str());
    return 0;
}
