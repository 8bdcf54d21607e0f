// A program with children, for the tests of what its death does to them.
// Starts `count` copies of the given program (argv[2...]) through
// ChildProcess, each from a thread that ends right after the start, prints
// "child <pid>" for each, then "ready", and stays until it is killed
// (or 30 s pass, exit 3).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/ChildProcess.h"

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const int count = std::atoi(argv[1]);
    const std::vector<std::string> args(argv + 3, argv + argc);
    std::vector<std::unique_ptr<platform::ChildProcess>> children;
    for (int i = 0; i < count; ++i) {
        children.push_back(std::make_unique<platform::ChildProcess>());
        platform::ChildProcess& child = *children.back();
        bool started = false;
        std::thread([&] { started = child.Start(argv[2], args); }).join();
        if (!started) return 4;
        std::printf("child %d\n", static_cast<int>(child.pid()));
    }
    std::printf("ready\n");
    std::fflush(stdout);
    ::sleep(30);
    return 3;
}
