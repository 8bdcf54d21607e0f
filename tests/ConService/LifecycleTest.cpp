// Starting, moving and stopping the service.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "PhoneClient.h"
#include "ServiceFixture.h"

using conservice::Service;

namespace {

using LifecycleTest = ServiceFixture;
constexpr auto kBoth = Service::FLAG_UDP_RUNNING | Service::FLAG_HTTP_RUNNING;

bool WaitForFlags(Service& service, std::uint32_t flags) {
    for (int i = 0; i < 200; ++i) {
        if (service.Flags() == flags) return true;
        ::usleep(10000);
    }
    return false;
}

// Holds a TCP port on 127.0.0.1 the way another program would.
struct PortHolder {
    explicit PortHolder(int port) {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<std::uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bound = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
                ::listen(fd, 1) == 0;
    }
    ~PortHolder() { ::close(fd); }
    int fd;
    bool bound;
};

double CpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

TEST_F(LifecycleTest, ChangeIpTakesOnlyNewAddresses) {
    EXPECT_FALSE(service->Start());  // no address yet
    for (const char* bad : {"", "localhost", "1.2.3", "1.2.3.4.5", "256.1.1.1", "1.2.3.4x"})
        EXPECT_FALSE(service->ChangeIp(bad)) << bad;
    EXPECT_EQ(service->Flags(), 0u);

    ASSERT_TRUE(service->ChangeIp("127.0.0.1"));
    ASSERT_TRUE(WaitForFlags(*service, kBoth));
    PhoneClient phone;
    ASSERT_TRUE(phone.Connect());
    ASSERT_TRUE(phone.Request(1, 0));
    EXPECT_EQ(service->ConnectedClients(), 1);

    // The same numbers written differently: no restart, the phone stays.
    EXPECT_FALSE(service->ChangeIp("127.000.000.001"));
    EXPECT_FALSE(service->ChangeIp("bad text"));
    EXPECT_EQ(service->Address(), "127.0.0.1");
    EXPECT_TRUE(phone.Request(1, 0));

    // Another address: every client is dropped and the service moves.
    ASSERT_TRUE(service->ChangeIp("127.0.0.2"));
    EXPECT_EQ(service->Address(), "127.0.0.2");
    EXPECT_FALSE(phone.Request(1, 0));
    ASSERT_TRUE(WaitForFlags(*service, kBoth));
    EXPECT_EQ(service->ConnectedClients(), 0);
}

TEST_F(LifecycleTest, ATakenPortStopsOnlyItsOwnThread) {
    {
        PortHolder http(11717);
        ASSERT_TRUE(http.bound);
        ASSERT_TRUE(service->ChangeIp("127.0.0.1"));
        ASSERT_TRUE(WaitForFlags(*service, Service::FLAG_UDP_RUNNING));
        PhoneClient phone;
        ASSERT_TRUE(phone.Connect());
        EXPECT_TRUE(phone.Request(1, 0));
        service->Stop();
        EXPECT_EQ(service->Flags(), 0u);
    }
    {
        PortHolder tcp(11718);
        ASSERT_TRUE(tcp.bound);
        ASSERT_TRUE(service->Start());
        ASSERT_TRUE(WaitForFlags(*service, Service::FLAG_HTTP_RUNNING));
        service->Stop();
        EXPECT_EQ(service->Flags(), 0u);
    }
    // Both ports free again: a start brings both threads up.
    ASSERT_TRUE(service->Start());
    EXPECT_TRUE(WaitForFlags(*service, kBoth));
}

// What the threads report through onThreadSetup, in order. Stops the
// service when it goes, so no thread reports to it afterwards.
class SetupReports {
public:
    explicit SetupReports(Service& service) : service_(service) {
        service.onThreadSetup = [this](std::uint32_t flag, bool opened, const std::string&,
                                       const std::string& why) {
            std::lock_guard<std::mutex> lock(mutex_);
            reports_.push_back({flag, opened, why});
        };
    }
    ~SetupReports() { service_.Stop(); }
    SetupReports(const SetupReports&) = delete;
    SetupReports& operator=(const SetupReports&) = delete;
    struct Report {
        std::uint32_t flag;
        bool opened;
        std::string why;
    };
    // The next report of `flag` from `seen` on (which it moves past it),
    // waiting up to `timeoutMs` for it.
    std::optional<Report> Next(std::uint32_t flag, std::size_t& seen, int timeoutMs) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        do {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                for (; seen < reports_.size(); ++seen)
                    if (reports_[seen].flag == flag) return reports_[seen++];
            }
            ::usleep(10000);
        } while (std::chrono::steady_clock::now() < deadline);
        return std::nullopt;
    }

private:
    Service& service_;
    std::mutex mutex_;
    std::vector<Report> reports_;
};

TEST_F(LifecycleTest, ATakenPortIsReportedAndBoundOnceFree) {
    struct Case {
        int port;
        std::uint32_t blocked;
    };
    for (const Case c :
         {Case{11718, Service::FLAG_UDP_RUNNING}, Case{11717, Service::FLAG_HTTP_RUNNING}}) {
        SCOPED_TRACE(c.port);
        service = std::make_unique<Service>();
        SetupReports reports(*service);
        std::size_t seen = 0;
        auto holder = std::make_unique<PortHolder>(c.port);
        ASSERT_TRUE(holder->bound);
        ASSERT_TRUE(service->ChangeIp("127.0.0.1"));

        const auto failed = reports.Next(c.blocked, seen, 3000);
        ASSERT_TRUE(failed);
        EXPECT_FALSE(failed->opened);
        EXPECT_NE(failed->why.find("port " + std::to_string(c.port) + " on 127.0.0.1"),
                  std::string::npos)
            << failed->why;
        EXPECT_NE(failed->why.find(std::strerror(EADDRINUSE)), std::string::npos) << failed->why;
        EXPECT_TRUE(WaitForFlags(*service, kBoth & ~c.blocked));
        EXPECT_FALSE(service->Start());  // it runs, waiting for its port

        // Freed, the port is bound at the next try, reported once more.
        const auto freed = std::chrono::steady_clock::now();
        holder.reset();
        const auto bound = reports.Next(c.blocked, seen, 5000);
        ASSERT_TRUE(bound);
        EXPECT_TRUE(bound->opened);
        EXPECT_LT(std::chrono::steady_clock::now() - freed,
                  Service::kBindRetry + std::chrono::milliseconds(1000));
        EXPECT_TRUE(WaitForFlags(*service, kBoth));

        // While it waits for its port, a switch and a stop go at once.
        holder = std::make_unique<PortHolder>(c.port);
        service->Stop();
        ASSERT_TRUE(service->Start());
        ASSERT_TRUE(reports.Next(c.blocked, seen, 3000));
        ::usleep(300000);
        auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(service->ChangeIp("127.0.0.2"));  // the holder has 127.0.0.1 only
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
        EXPECT_TRUE(WaitForFlags(*service, kBoth));
        ASSERT_TRUE(service->ChangeIp("127.0.0.1"));
        ASSERT_TRUE(reports.Next(c.blocked, seen, 3000));
        ::usleep(300000);
        start = std::chrono::steady_clock::now();
        service->Stop();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
        EXPECT_EQ(service->Flags(), 0u);
    }
}

TEST_F(LifecycleTest, StopEndsBothThreadsWithoutSpinning) {
    ASSERT_TRUE(service->ChangeIp("127.0.0.1"));
    ASSERT_TRUE(WaitForFlags(*service, kBoth));
    PhoneClient phone;
    ASSERT_TRUE(phone.Connect());
    ::usleep(300000);  // let a poll pass begin its one-second wait

    const double cpuBefore = CpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    service->Stop();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(service->Flags(), 0u);
    EXPECT_EQ(service->ConnectedClients(), 0);
    // Generous bounds: the stop wakes the threads instead of waiting out the
    // poll, and the waiter sleeps rather than burning a core.
    EXPECT_LT(seconds, 1.5);
    EXPECT_LT(CpuSeconds() - cpuBefore, 0.5 + seconds / 2);
    EXPECT_TRUE(phone.GetsNothing(1000));

    service->Stop();  // a second stop is harmless
    EXPECT_EQ(service->Flags(), 0u);
}

// Takes every free descriptor below a lowered limit, so the next open fails.
class DescriptorsExhausted {
public:
    DescriptorsExhausted() {
        ::getrlimit(RLIMIT_NOFILE, &saved_);
        rlimit low = saved_;
        low.rlim_cur = 256;
        ::setrlimit(RLIMIT_NOFILE, &low);
        for (int fd; (fd = ::dup(0)) >= 0;) taken_.push_back(fd);
    }
    ~DescriptorsExhausted() {
        for (int fd : taken_) ::close(fd);
        ::setrlimit(RLIMIT_NOFILE, &saved_);
    }

private:
    rlimit saved_{};
    std::vector<int> taken_;
};

TEST_F(LifecycleTest, WithoutItsWakeUpEventTheServiceDoesNotStart) {
    service.reset();
    testing::internal::CaptureStderr();
    {
        DescriptorsExhausted exhausted;
        service = std::make_unique<Service>();
        EXPECT_FALSE(service->ChangeIp("127.0.0.1"));
    }
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("ConService: cannot create the wake-up event"), std::string::npos) << log;
    EXPECT_EQ(service->Address(), "");  // nothing changed, so the same address can be tried again
    EXPECT_EQ(service->Flags(), 0u);

    // Descriptors free again: the event is made at the next start.
    ASSERT_TRUE(service->ChangeIp("127.0.0.1"));
    ASSERT_TRUE(WaitForFlags(*service, kBoth));
    service->Stop();
    EXPECT_EQ(service->Flags(), 0u);
}

TEST_F(LifecycleTest, StopRightAfterStartDoesNotHang) {
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(service->ChangeIp(i % 2 ? "127.0.0.1" : "127.0.0.3"));
        service->Stop();
        ASSERT_EQ(service->Flags(), 0u);
    }
}

}  // namespace
