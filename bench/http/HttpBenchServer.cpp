// The HTTP server alone, for run-http-bench:
//   http_bench_server PORT FILE_ROOT VIDEO
// Publishes VIDEO (its descriptor file in FILE_ROOT, its record in the lookup), prints
// "digest <name>" once it listens on 127.0.0.1:PORT, and serves until
// SIGINT or SIGTERM.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "ConService/Format/DescriptorFile.h"
#include "ConService/HttpServer/HttpServer.h"
#include "platform/FileSystem.h"
#include "platform/OpenFileLimit.h"
#include "support/Digest.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s PORT FILE_ROOT VIDEO\n", argv[0]);
        return 2;
    }
    platform::RaiseOpenFileLimit();
    const int port = std::atoi(argv[1]);
    const std::string root = argv[2];
    const std::string video = argv[3];

    conservice::DescriptorRecord record;
    record.type = 1;
    record.fileFlag = 1;
    record.name = video.substr(video.rfind('/') + 1);
    record.digest = support::Md5Hex(video);
    record.path = video;
    if (!platform::WriteFileAtomically(root + "/" + record.digest,
                                       conservice::EncodeDescriptor(record))) {
        std::fprintf(stderr, "cannot write the descriptor in %s\n", root.c_str());
        return 1;
    }

    // Block the stop signals before the workers start, so only sigwait sees them.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    conservice::httpserver::HttpServer server;
    const auto published = [&record](const std::string& digest) -> std::optional<std::string> {
        if (digest == record.digest) return record.path;
        return std::nullopt;
    };
    if (!server.Start("127.0.0.1", port, root, published)) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1:%d\n", port);
        return 1;
    }
    std::printf("digest %s\n", record.digest.c_str());
    std::fflush(stdout);
    int signal = 0;
    sigwait(&stop, &signal);
    server.Stop();
    return 0;
}
