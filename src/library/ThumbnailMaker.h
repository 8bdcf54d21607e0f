#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "library/WorkerPool.h"

namespace library {

// Makes thumbnails with ffmpeg: a picture 15 seconds into a video (the middle
// of a shorter one), scaled to 128x72, written as a JPEG. The key frame there
// is tried first, as decoding it alone is many times faster than decoding up
// to the exact frame; when that writes no picture (no key frame follows the
// point) the exact frame is taken. At most `slotCount` ffmpeg children run at
// once; further requests wait their turn. Each ffmpeg run is bounded in time,
// and a failed exact one (no picture, or one that does not decode) is retried
// once; after that the caller is told it failed and an unusable file is
// deleted.
class ThumbnailMaker {
public:
    struct Outcome {
        std::uint64_t id = 0;
        std::string output;
        bool ok = false;
        bool cancelled = false;
        bool keyFrame = false;  // the picture is the key frame, not the exact frame
        int attempts = 0;       // ffmpeg runs, key frame and exact ones
        std::string why;        // on failure, for the log
    };
    // Called on a worker thread exactly once for every request taken, when it
    // ends: made, failed or cancelled.
    using Done = std::function<void(const Outcome&)>;

    static constexpr int kAttempts = 2;              // runs of the exact command
    static constexpr int kAttemptTimeoutMs = 60000;  // for each ffmpeg run

    explicit ThumbnailMaker(int slotCount);
    // Cancels everything and waits for the workers.
    ~ThumbnailMaker();
    ThumbnailMaker(const ThumbnailMaker&) = delete;
    ThumbnailMaker& operator=(const ThumbnailMaker&) = delete;

    // Queues a thumbnail of `input` into `output`; `durationMs` is the
    // video's duration, 0 when unknown. A request for an id that is already
    // queued or running is refused (false).
    bool Request(std::uint64_t id, const std::string& input, const std::string& output,
                 std::int64_t durationMs, Done done);
    // Drops a queued request, or kills its running ffmpeg.
    void Cancel(std::uint64_t id);
    void CancelAll();
    // Drops queued requests and waits for the running ones to end.
    void Wait();

    int Slots() const { return slots_; }
    // Requests queued or running.
    int Pending() const;
    // The most ffmpeg children that ran at the same time.
    int PeakChildren() const { return peakChildren_.load(); }

private:
    struct Job;
    void Run(const std::shared_ptr<Job>& job);
    // Runs ffmpeg once; true when it left a picture that decodes.
    bool Attempt(Job& job, const std::vector<std::string>& arguments, std::string* why,
                 bool* final);

    const int slots_;
    mutable std::mutex mutex_;
    std::map<std::uint64_t, std::shared_ptr<Job>> jobs_;
    std::atomic<int> children_{0};
    std::atomic<int> peakChildren_{0};
    WorkerPool pool_;  // last: its threads end before the rest goes
};

}  // namespace library
