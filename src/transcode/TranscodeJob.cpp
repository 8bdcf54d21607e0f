/*
 * Runs one ffmpeg conversion on a thread of its own. Start checks the format, fixes the target
 * path and launches Run. Run creates the output folder, starts the child, reads its output in
 * chunks and turns progress lines into percentages. Every end goes through End, which posts the
 * outcome to the queue and then marks the thread done under the mutex that WaitFinished waits on.
 * RequestStop only sets flags, which the read loop checks after each read.
 */
#include "transcode/TranscodeJob.h"

#include <unistd.h>

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <memory>

#include "messages/Mailbox.h"
#include "platform/ChildProcess.h"
#include "platform/FfmpegLocator.h"
#include "platform/FileSystem.h"
#include "support/LogRecorder.h"
#include "transcode/ConvertEvents.h"
#include "transcode/OutputNaming.h"
#include "transcode/TranscoderCommand.h"

namespace transcode {
namespace {

constexpr char kLogTag[] = "TranscodeJob";
// How long a read waits for output before the stop flag is looked at again.
constexpr int kStopPollMs = 100;

// With no queue nothing is posted. Otherwise the event's ownership passes either to the mailbox or
// to Qt's postEvent, which takes the released pointer.
void Report(const JobSetup& setup, JobReport::Kind kind, int percent = 0) {
    if (!setup.queue) return;
    auto event = std::make_unique<JobReportEvent>(JobReport{kind, setup.key, percent});
    if (setup.mailbox)
        setup.mailbox->PostEvent(setup.queue, std::move(event));
    else
        QCoreApplication::postEvent(setup.queue, event.release());
}

}  // namespace

TranscodeJob::TranscodeJob(JobSetup setup) : setup_(std::move(setup)) {}

TranscodeJob::~TranscodeJob() {
    if (thread_.joinable()) {
        // The exit flag makes a stopped end post no report, so a job destroyed mid-run stays
        // silent.
        RequestStop(true);
        thread_.join();
    }
}

bool TranscodeJob::Start() {
    const TargetFormat& f = setup_.format;
    if (f.width == 0 || f.height == 0 || f.videoKbps == 0) {
        support::LogPost("转码异常！！！ " + setup_.sourcePath.toStdString(), kLogTag);
        std::lock_guard<std::mutex> lock(mutex_);
        // Marking the thread done here lets WaitFinished return true at once, and the destructor
        // finds no thread to join.
        threadDone_ = true;  // nothing to wait for
        return false;
    }
    targetPath_ = TargetPathFor(setup_.outputFolder, setup_.name);
    // This is recorded before the thread starts, so a stop deletes the output only when the file
    // was not there beforehand.
    targetExisted_ = platform::PathExists(targetPath_.toStdString());
    thread_ = std::thread([this] { Run(); });
    return true;
}

void TranscodeJob::RequestStop(bool exitFlag) {
    if (exitFlag) exit_ = true;
    stop_ = true;
}

bool TranscodeJob::WaitFinished(int timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate covers spurious wakeups and an End that ran before this wait began.
    return ended_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [this] { return threadDone_; });
}

void TranscodeJob::Run() {
    const std::string target = targetPath_.toStdString();
    const std::string program = platform::FfmpegProgram();
    // ffmpeg does not create the output folder.
    if (!platform::MakeDirectories(setup_.outputFolder.toStdString())) {
        support::LogPost(
            "转码失败 cannot create the output folder " + setup_.outputFolder.toStdString(),
            kLogTag);
        End(Outcome::Failed);
        return;
    }
    const std::vector<std::string> args = TranscodeArguments(
        setup_.sourcePath.toStdString(), setup_.format, target, AudioEncoderFor(program));

    platform::ChildProcess child;
    if (!child.Start(program, args)) {
        support::LogPost("创建cmd通道失败 " + program + ": " + child.outcome().Describe(), kLogTag);
        End(Outcome::Failed);
        return;
    }

    const std::int64_t durationMs = ParseLeadingInt64(setup_.duration);
    bool progressSeen = false;
    // A progress line counts as progress even without elapsed seconds. The exchange posts a report
    // only when the percentage changes, so 37 read twice posts once.
    auto take = [&](const ChunkProgress& p) {
        if (!p.seen) return;
        progressSeen = true;
        if (!p.elapsedSeconds) return;
        const int percent = PercentOf(*p.elapsedSeconds, durationMs);
        if (percent != progress_.exchange(percent))
            Report(setup_, JobReport::Kind::Progress, percent);
    };
    ProgressScanner scanner;
    std::string chunk;
    for (;;) {
        // Each read waits at most kStopPollMs, so a stop is noticed within about 100 ms.
        const auto result = child.Read(chunk, 4095, kStopPollMs);
        // The stop flag is checked before the read result, so a stop wins even when the child
        // ended in the same read.
        if (stop_) {
            child.Kill();
            child.Wait();
            progress_ = 0;
            if (!targetExisted_) std::remove(target.c_str());
            End(Outcome::Stopped);
            return;
        }
        if (result == platform::ChildProcess::ReadResult::End) break;
        if (result == platform::ChildProcess::ReadResult::Data) take(scanner.Feed(chunk));
    }
    take(scanner.Finish());
    const platform::ChildOutcome ended = child.Wait();
    // ffmpeg that stops part-way (disk full, a broken source) has reported
    // progress but leaves a truncated file: only a clean exit is a success.
    const bool cleanExit =
        ended.kind == platform::ChildOutcome::Kind::Exited && ended.exitCode == 0;
    if (!progressSeen || !cleanExit) {
        support::LogPost("转码失败 " + setup_.sourcePath.toStdString() + ": " + ended.Describe(),
                         kLogTag);
        End(Outcome::Failed);
        return;
    }
    // This guarantees one report of 100 before the finished report, unless 100 was already
    // reported.
    if (progress_.exchange(100) != 100) Report(setup_, JobReport::Kind::Progress, 100);
    End(Outcome::Finished);
}

void TranscodeJob::End(Outcome outcome) {
    outcome_ = outcome;
    switch (outcome) {
        case Outcome::Finished:
            Report(setup_, JobReport::Kind::Finished);
            break;
        case Outcome::Failed:
            Report(setup_, JobReport::Kind::Failed);
            break;
        case Outcome::Stopped:
            // Under the exit flag, a stop posts nothing.
            if (!exit_) Report(setup_, JobReport::Kind::Stopped);
            break;
        case Outcome::Running:
            break;
    }
    // The flag is set only after the report is posted, so a waiter that sees the thread done knows
    // the report has already gone out.
    std::lock_guard<std::mutex> lock(mutex_);
    threadDone_ = true;
    ended_.notify_all();
}

}  // namespace transcode
