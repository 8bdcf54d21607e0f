/*
 * Runs entry loads on a worker pool and thumbnail jobs on a thumbnail maker. Each result is posted
 * through a mailbox, so the handlers run from the mailbox and not inside the worker. The in-flight
 * counters go up in the calling methods and down in the posted callbacks. Shutdown blocks new
 * work, clears queued loads, cancels thumbnails, waits for running loads, then cancels again and
 * waits for the thumbnails.
 */
#include "library/LoadWorkers.h"

#include <QThread>

namespace library {
namespace {

int DefaultThreads(int wanted) {
    // A positive count is used as given; zero or less means one thread per core, and at least 1.
    if (wanted > 0) return wanted;
    const int cores = QThread::idealThreadCount();
    return cores > 0 ? cores : 1;
}

}  // namespace

LoadWorkers::LoadWorkers(conservice::Service& service, int loadThreads, int thumbnailSlots,
                         LoadHandler onLoaded, ThumbnailHandler onThumbnail)
    : service_(service),
      onLoaded_(std::move(onLoaded)),
      onThumbnail_(std::move(onThumbnail)),
      loadPool_(std::make_unique<WorkerPool>(DefaultThreads(loadThreads))),
      thumbnails_(std::make_unique<ThumbnailMaker>(DefaultThreads(thumbnailSlots))) {}

LoadWorkers::~LoadWorkers() { Shutdown(); }

void LoadWorkers::Shutdown() {
    shutdown_ = true;
    loadPool_->Clear();
    thumbnails_->CancelAll();
    // Running loads must be finished before the second cancel below.
    loadPool_->WaitForDone();
    // Loads that ended just now may have queued thumbnails.
    thumbnails_->CancelAll();
    thumbnails_->Wait();
}

bool LoadWorkers::Load(const LoadRequest& request) {
    if (shutdown_) return false;
    ++loadsInFlight_;
    // The service is captured by pointer and the request by value, so the worker never touches the
    // entry.
    conservice::Service* service = &service_;
    loadPool_->Submit([this, service, request] {
        LoadResult result = LoadEntry(request, *service);
        // The result is moved into the posted callback; onLoaded_ runs where the mailbox delivers
        // it, not on the pool thread.
        mailbox_.Post([this, result = std::move(result)] {
            --loadsInFlight_;
            onLoaded_(result);
        });
    });
    return true;
}

bool LoadWorkers::Thumbnail(std::uint64_t id, const std::string& input, const std::string& output,
                            std::int64_t durationMs) {
    if (shutdown_) return false;
    const bool taken = thumbnails_->Request(id, input, output, durationMs,
                                            [this](const ThumbnailMaker::Outcome& outcome) {
                                                mailbox_.Post([this, outcome] {
                                                    --thumbnailsInFlight_;
                                                    onThumbnail_(outcome);
                                                });
                                            });
    // Counted only when the maker took the request.
    if (taken) ++thumbnailsInFlight_;
    return taken;
}

}  // namespace library
