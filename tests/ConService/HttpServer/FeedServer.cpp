/*
 * Runs the HTTP server on a fixed loopback port with two callbacks that read state under mutex_:
 * one maps a digest to a file path, the other returns the feed items. Publish and Clear change
 * that state from the test thread while the server may call them.
 */
#include "FeedServer.h"

#include <cstdio>
#include <optional>
#include <utility>

namespace httptest {

bool FeedServer::Start(const std::string& fileRoot) {
    return server_.Start(
        "127.0.0.1", kPort, fileRoot,
        [this](const std::string& digest) -> std::optional<std::string> {
            std::lock_guard<std::mutex> lock(mutex_);
            const auto it = paths_.find(digest);
            if (it == paths_.end()) return std::nullopt;
            return it->second;
        },
        [this] {
            std::lock_guard<std::mutex> lock(mutex_);
            return items_;
        });
}

std::string FeedServer::Publish(const std::string& path, conservice::httpserver::FeedItem item) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (item.digest.empty()) {
        char digest[40];
        // With no digest given, the counter becomes 32 zero-padded hex digits: the first call
        // yields 31 zeros then 1.
        std::snprintf(digest, sizeof digest, "%032x", ++count_);
        item.digest = digest;
    }
    // A repeated digest replaces its path but adds a second item.
    paths_[item.digest] = path;
    items_.push_back(std::move(item));
    return items_.back().digest;
}

void FeedServer::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    paths_.clear();
    items_.clear();
}

}  // namespace httptest
