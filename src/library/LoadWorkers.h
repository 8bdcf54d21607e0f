#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "library/EntryLoader.h"
#include "library/ThumbnailMaker.h"
#include "library/WorkerPool.h"
#include "messages/Mailbox.h"

namespace conservice {
class Service;
}

namespace library {

// The library's background work: loading entries (publish, probe) on a
// bounded pool and thumbnails through a ThumbnailMaker. Workers work on
// copies and hand their reports over through a mailbox; they reach the owner
// on its thread, in the order they came.
class LoadWorkers {
public:
    using LoadHandler = std::function<void(const LoadResult&)>;
    using ThumbnailHandler = std::function<void(const ThumbnailMaker::Outcome&)>;

    LoadWorkers(conservice::Service& service, int loadThreads, int thumbnailSlots,
                LoadHandler onLoaded, ThumbnailHandler onThumbnail);
    // Shutdown(); reports not yet taken are dropped.
    ~LoadWorkers();
    LoadWorkers(const LoadWorkers&) = delete;
    LoadWorkers& operator=(const LoadWorkers&) = delete;

    // False after Shutdown.
    bool Load(const LoadRequest& request);
    // False when refused (shut down, or already queued for this id).
    // `durationMs` 0 when unknown.
    bool Thumbnail(std::uint64_t id, const std::string& input, const std::string& output,
                   std::int64_t durationMs);
    void CancelThumbnail(std::uint64_t id) { thumbnails_->Cancel(id); }

    // True while loads or thumbnails are under way or their reports are
    // still to be handled.
    bool Busy() const { return loadsInFlight_ > 0 || thumbnailsInFlight_ > 0; }
    const ThumbnailMaker& thumbnails() const { return *thumbnails_; }

    // Refuses further work, kills the thumbnail children and waits for the
    // workers. Reports not yet taken are dropped.
    void Shutdown();

private:
    conservice::Service& service_;
    const LoadHandler onLoaded_;
    const ThumbnailHandler onThumbnail_;
    int loadsInFlight_ = 0;       // loads whose report has not been handled
    int thumbnailsInFlight_ = 0;  // thumbnail requests likewise
    bool shutdown_ = false;

    messages::Mailbox mailbox_;  // outlives the workers below

    std::unique_ptr<WorkerPool> loadPool_;
    std::unique_ptr<ThumbnailMaker> thumbnails_;
};

}  // namespace library
