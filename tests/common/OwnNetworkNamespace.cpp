// Linked into every test that binds the service's fixed ports. Such a test
// only means something in the network namespace run-in-netns made for it:
// in the machine's own namespace it can fail on a port a running copy of the
// program holds, or pass by talking to that copy. Started any other way, the
// test program runs nothing and leaves with the skip code, 77, and the reason
// (GTEST_SKIP here would end with "PASSED").
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// "net:[4026532239]" for the namespace this process is in.
std::string CurrentNetworkNamespace() {
    char link[64];
    const ssize_t n = ::readlink("/proc/self/ns/net", link, sizeof link);
    return n > 0 ? std::string(link, static_cast<std::size_t>(n)) : std::string();
}

constexpr int kSkipCode = 77;

class OwnNetworkNamespace : public ::testing::Environment {
public:
    void SetUp() override {
        // run-in-netns names the namespace it made for us.
        const char* made = std::getenv("ZORVIK_OWN_NETNS");
        const std::string current = CurrentNetworkNamespace();
        if (made && !current.empty() && current == made) return;
        std::fprintf(stderr,
                     "SKIPPED: needs a network namespace of its own; run it through ctest or "
                     "tests/common/run-in-netns PROGRAM [ARG...]\n");
        std::fflush(nullptr);
        std::_Exit(kSkipCode);
    }
};

// GoogleTest owns the environments it is given.
const ::testing::Environment* const kOwnNetworkNamespace =
    ::testing::AddGlobalTestEnvironment(new OwnNetworkNamespace);

}  // namespace
