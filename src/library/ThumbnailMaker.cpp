#include "library/ThumbnailMaker.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "library/JpegSize.h"
#include "library/ThumbnailCommand.h"
#include "platform/ChildProcess.h"
#include "platform/FfmpegLocator.h"
#include "platform/FileSystem.h"

namespace library {

struct ThumbnailMaker::Job {
    std::uint64_t id = 0;
    std::string input;
    std::string output;
    // ffmpeg writes here, beside the output, and only a picture that decodes
    // is renamed over it: a kill half-way leaves a hidden temporary that the
    // next start removes, never a truncated thumbnail.
    std::string scratch;
    std::int64_t seekMs = kThumbnailSeekMs;
    Done done;
    std::atomic<bool> cancelled{false};
    std::mutex childMutex;
    platform::ChildProcess* child = nullptr;  // guarded by childMutex while an attempt runs
};

ThumbnailMaker::ThumbnailMaker(int slotCount)
    : slots_(slotCount < 1 ? 1 : slotCount), pool_(slots_) {}

ThumbnailMaker::~ThumbnailMaker() {
    CancelAll();
    Wait();
}

void ThumbnailMaker::Wait() {
    // Queued requests are not dropped: cancelled ones end at once, and every
    // request gets its one call of `done`.
    pool_.WaitForDone();
}

bool ThumbnailMaker::Request(std::uint64_t id, const std::string& input, const std::string& output,
                             std::int64_t durationMs, Done done) {
    auto job = std::make_shared<Job>();
    job->id = id;
    job->input = input;
    job->output = output;
    job->scratch = platform::TemporaryPathBeside(output);
    job->seekMs = ThumbnailSeekMs(durationMs);
    job->done = std::move(done);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!jobs_.emplace(id, job).second) return false;
    }
    pool_.Submit([this, job] { Run(job); });
    return true;
}

void ThumbnailMaker::Cancel(std::uint64_t id) {
    std::shared_ptr<Job> job;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = jobs_.find(id);
        if (it == jobs_.end()) return;
        job = it->second;
        jobs_.erase(it);
    }
    job->cancelled = true;
    std::lock_guard<std::mutex> lock(job->childMutex);
    if (job->child) job->child->Kill();
}

void ThumbnailMaker::CancelAll() {
    std::vector<std::uint64_t> ids;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& [id, job] : jobs_) ids.push_back(id);
    }
    for (std::uint64_t id : ids) Cancel(id);
}

int ThumbnailMaker::Pending() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(jobs_.size());
}

void ThumbnailMaker::Run(const std::shared_ptr<Job>& job) {
    Outcome outcome;
    outcome.id = job->id;
    outcome.output = job->output;
    bool final = false;
    // The key frame is tried once: when it writes nothing, that comes from
    // the file, and a second run would write nothing again.
    ++outcome.attempts;
    outcome.keyFrame =
        Attempt(*job, KeyFrameThumbnailArguments(job->input, job->scratch, job->seekMs),
                &outcome.why, &final);
    outcome.ok = outcome.keyFrame;
    for (int exact = 0; !outcome.ok && !job->cancelled && !final && exact < kAttempts; ++exact) {
        ++outcome.attempts;
        outcome.ok = Attempt(*job, ExactThumbnailArguments(job->input, job->scratch, job->seekMs),
                             &outcome.why, &final);
    }
    if (outcome.ok && ::rename(job->scratch.c_str(), job->output.c_str()) != 0) {
        outcome.ok = false;
        outcome.why = "cannot rename the picture to " + job->output;
    }
    ::unlink(job->scratch.c_str());  // what a failed run left
    if (outcome.ok) outcome.why.clear();
    outcome.cancelled = job->cancelled.load();
    // A picture that does not decode would only make phones and the tile show
    // a broken image: leave no file rather than a bad one.
    if (!outcome.ok && !outcome.cancelled && JpegFileSize(job->output).width == 0)
        ::unlink(job->output.c_str());
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = jobs_.find(job->id);
        if (it != jobs_.end() && it->second == job) jobs_.erase(it);
    }
    if (job->done) job->done(outcome);
}

bool ThumbnailMaker::Attempt(Job& job, const std::vector<std::string>& arguments, std::string* why,
                             bool* final) {
    platform::ChildProcess child;
    {
        std::lock_guard<std::mutex> lock(job.childMutex);
        if (job.cancelled) return false;
        if (!child.Start(platform::FfmpegProgram(), arguments)) {
            *why = "ffmpeg " + child.outcome().Describe();
            *final = true;  // nothing will change on a second try
            return false;
        }
        job.child = &child;
    }
    const int running = ++children_;
    int peak = peakChildren_.load();
    while (running > peak && !peakChildren_.compare_exchange_weak(peak, running)) {
    }

    // The output is only drained; the end shows as the pipe closing.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kAttemptTimeoutMs);
    std::string chunk;
    bool timedOut = false;
    for (;;) {
        const auto result = child.Read(chunk, 4095, 200);
        if (result == platform::ChildProcess::ReadResult::End) break;
        if (std::chrono::steady_clock::now() > deadline) {
            timedOut = true;
            child.Kill();
        }
    }
    const platform::ChildOutcome ended = child.Wait();
    {
        std::lock_guard<std::mutex> lock(job.childMutex);
        job.child = nullptr;
    }
    --children_;

    if (job.cancelled) {
        // Killed half-way (the entry went, or the program ends): the child is
        // reaped, so nothing writes the file any more; a partial picture must
        // not stay behind.
        ::unlink(job.scratch.c_str());
        return false;
    }
    const PictureSize size = JpegFileSize(job.scratch);
    if (size.width > 0) return true;
    *why = timedOut ? "ffmpeg took longer than " + std::to_string(kAttemptTimeoutMs / 1000) + " s"
                    : "ffmpeg " + ended.Describe() + " without a usable picture";
    return false;
}

}  // namespace library
