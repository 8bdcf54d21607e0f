// Wall and CPU time of one thumbnail: the maker's key-frame path, its exact
// command run alone, and a thumbnailer program, taking turns on one clip.
//   thumbnail_bench CLIP DURATION_MS RUNS OUTDIR [THUMBNAILER]
// CPU time is what the children used (user + system), from getrusage.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "library/JpegSize.h"
#include "library/ThumbnailCommand.h"
#include "library/ThumbnailMaker.h"
#include "platform/ChildProcess.h"
#include "platform/FfmpegLocator.h"

namespace {

using Clock = std::chrono::steady_clock;

double ChildrenCpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Runs a program to its end, output drained; true when it exited 0.
bool Run(const std::string& program, const std::vector<std::string>& args) {
    platform::ChildProcess child;
    if (!child.Start(program, args)) return false;
    std::string chunk;
    while (child.Read(chunk) != platform::ChildProcess::ReadResult::End) {
    }
    const platform::ChildOutcome outcome = child.Wait();
    return outcome.kind == platform::ChildOutcome::Kind::Exited && outcome.exitCode == 0;
}

struct Way {
    std::string name;
    std::string output;
    std::function<bool()> make;  // one thumbnail; false when it made none
    std::vector<double> wall, cpu;
    int failures = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s CLIP DURATION_MS RUNS OUTDIR [THUMBNAILER]\n", argv[0]);
        return 2;
    }
    const std::string clip = argv[1];
    const std::int64_t durationMs = std::atoll(argv[2]);
    const int runs = std::max(1, std::atoi(argv[3]));
    const std::string outDir = argv[4];
    const std::string thumbnailer = argc > 5 ? argv[5] : "";

    library::ThumbnailMaker maker(1);
    bool keyFrame = true;
    std::vector<Way> ways;
    ways.push_back({"our key-frame path", outDir + "/fast.jpg", nullptr, {}, {}, 0});
    ways.back().make = [&maker, &keyFrame, &clip, durationMs, output = ways.back().output] {
        bool ok = false;
        maker.Request(1, clip, output, durationMs,
                      [&ok, &keyFrame](const library::ThumbnailMaker::Outcome& outcome) {
                          ok = outcome.ok;
                          keyFrame = keyFrame && outcome.keyFrame;
                      });
        maker.Wait();  // `done` has run when this returns
        return ok;
    };
    ways.push_back({"our exact command", outDir + "/exact.jpg", nullptr, {}, {}, 0});
    ways.back().make = [&clip, durationMs, output = ways.back().output] {
        return Run(platform::FfmpegProgram(),
                   library::ExactThumbnailArguments(clip, output,
                                                    library::ThumbnailSeekMs(durationMs)));
    };
    if (!thumbnailer.empty()) {
        ways.push_back({"ffmpegthumbnailer", outDir + "/thumbnailer.jpg", nullptr, {}, {}, 0});
        ways.back().make = [&thumbnailer, &clip, durationMs, output = ways.back().output] {
            return Run(thumbnailer,
                       {"-i", clip, "-o", output, "-s", "128", "-t",
                        library::SeekText(library::ThumbnailSeekMs(durationMs))});
        };
    }

    // One untimed round fills the page cache; then the ways take turns, so
    // that other load on the machine falls on all of them alike.
    for (Way& way : ways) way.make();
    for (int run = 0; run < runs; ++run) {
        for (Way& way : ways) {
            std::remove(way.output.c_str());
            const double cpu = ChildrenCpuSeconds();
            const auto start = Clock::now();
            const bool ok = way.make();
            way.wall.push_back(std::chrono::duration<double>(Clock::now() - start).count());
            way.cpu.push_back(ChildrenCpuSeconds() - cpu);
            if (!ok || library::JpegFileSize(way.output).width == 0) ++way.failures;
        }
    }

    std::printf("%s, %lld ms, %d runs each, medians per thumbnail:\n", clip.c_str(),
                static_cast<long long>(durationMs), runs);
    for (const Way& way : ways) {
        const library::PictureSize size = library::JpegFileSize(way.output);
        std::printf("  %-20s wall %6.3f s   cpu %6.3f s   picture %dx%d", way.name.c_str(),
                    Median(way.wall), Median(way.cpu), size.width, size.height);
        if (way.failures) std::printf("   (%d runs made no picture)", way.failures);
        std::printf("\n");
    }
    if (!keyFrame) std::printf("  note: the key-frame path fell back to the exact command\n");
    if (ways.size() > 2 && Median(ways[2].wall) > 0)
        std::printf("  key-frame path / ffmpegthumbnailer wall: %.2fx (goal at most 1.5x)\n",
                    Median(ways[0].wall) / Median(ways[2].wall));
    return 0;
}
