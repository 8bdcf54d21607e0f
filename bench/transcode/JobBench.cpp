// Wall time of a conversion through TranscodeJob against the same ffmpeg
// command line run from a shell, alternating, on one clip.
//   job_bench CLIP WIDTH HEIGHT DURATION_MS OUTDIR RUNS
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/FfmpegLocator.h"
#include "transcode/ConvertPreset.h"
#include "transcode/OutputNaming.h"
#include "transcode/TranscodeJob.h"
#include "transcode/TranscoderCommand.h"

namespace {

using Clock = std::chrono::steady_clock;

// Wraps an argument in single quotes for the shell; each quote inside becomes '\'' (close, escaped
// quote, reopen), so it's turns into 'it'\''s'.
std::string Quoted(const std::string& arg) {
    std::string q = "'";
    for (char c : arg) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Takes the upper middle after sorting, so {4, 1, 3, 2} gives 3. runs is at least 1, so neither
// list that reaches it is empty.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// CPU time of this process itself (not its children): what the job adds.
double OwnCpuSeconds() {
    // Adds user and system time; the microsecond parts are summed before dividing, so a total
    // above one million just carries into the seconds.
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double Seconds(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 7) {
        std::fprintf(stderr, "usage: %s CLIP WIDTH HEIGHT DURATION_MS OUTDIR RUNS\n", argv[0]);
        return 2;
    }
    QCoreApplication app(argc, argv);
    const std::string clip = argv[1];
    const std::string outDir = argv[5];
    const int runs = std::max(1, std::atoi(argv[6]));
    struct stat st {};
    if (::stat(clip.c_str(), &st) != 0) return 2;

    // The clip's byte count goes in as text, followed by DURATION_MS, WIDTH and HEIGHT, in that
    // order.
    const transcode::Preset preset =
        transcode::SelectPreset(QString::number(st.st_size), argv[4], argv[2], argv[3], 1);
    const std::string target =
        transcode::TargetPathFor(QString::fromStdString(outDir), "bench.mkv").toStdString();
    const std::string program = platform::FfmpegProgram();
    std::string command = Quoted(program);
    for (const std::string& arg : transcode::TranscodeArguments(
             clip, preset.format, target, transcode::AudioEncoderFor(program)))
        command += " " + Quoted(arg);
    // Input from /dev/null keeps ffmpeg from reading the terminal, and its output is discarded so
    // that only the timings are printed.
    command += " </dev/null >/dev/null 2>&1";
    std::printf("command: %s\n", command.c_str());

    QObject receiver;
    auto runJob = [&] {
        ::unlink(target.c_str());
        transcode::JobSetup setup;
        setup.key = "{BENCH}";
        setup.name = "bench.mkv";
        setup.sourcePath = QString::fromStdString(clip);
        setup.duration = argv[4];
        setup.format = preset.format;
        setup.outputFolder = QString::fromStdString(outDir);
        setup.queue = &receiver;
        // Timing starts before the job is built, so its setup counts toward the job's time.
        const auto start = Clock::now();
        transcode::TranscodeJob job(setup);
        if (!job.Start()) return -1.0;
        while (!job.WaitFinished(1000)) {
        }
        const double s = Seconds(start);
        QCoreApplication::processEvents();  // drop the job's messages
        // A job that ends in any other way counts as a failure, -1.
        return job.outcome() == transcode::TranscodeJob::Outcome::Finished ? s : -1.0;
    };
    auto runByHand = [&] {
        ::unlink(target.c_str());
        const auto start = Clock::now();
        // system returns 0 only when the shell exited 0, which here is ffmpeg's own status.
        const int rc = std::system(command.c_str());
        return rc == 0 ? Seconds(start) : -1.0;
    };

    // One untimed round first: disk cache, the encoder probe.
    if (runJob() < 0 || runByHand() < 0) {
        // Both ways must get through the untimed round; a failure here ends the bench before any
        // timing.
        std::fprintf(stderr, "conversion failed\n");
        return 1;
    }
    std::vector<double> job, hand;
    double ownCpu = 0;
    for (int i = 0; i < runs; ++i) {
        // Only the job's run is bracketed. RUSAGE_SELF leaves out ffmpeg's time as a child, so the
        // difference is what this process spent driving the job.
        const double cpuBefore = OwnCpuSeconds();
        job.push_back(runJob());
        ownCpu += OwnCpuSeconds() - cpuBefore;
        hand.push_back(runByHand());
        std::printf("run %d: job %.3f s, by hand %.3f s\n", i + 1, job.back(), hand.back());
        // The run is printed before a failure ends the bench, so its -1 is visible.
        if (job.back() < 0 || hand.back() < 0) return 1;
    }
    std::printf("median: job %.3f s, by hand %.3f s, ratio %.3f\n", Median(job), Median(hand),
                Median(job) / Median(hand));
    std::printf("the job's own CPU time: %.1f ms a conversion\n", ownCpu * 1000 / runs);
    return 0;
}
