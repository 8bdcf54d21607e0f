#pragma once

#include <memory>
#include <string>

#include "ConService/HttpServer/HttpFeed.h"
#include "ConService/HttpServer/HttpResolve.h"

struct MHD_Daemon;

namespace conservice::httpserver {

// The embedded HTTP server of the LAN service: serves on one address what the
// catalogue publishes. /<digest> is the video its record names;
// /image/<digest>.jpg is the thumbnail; folders of file_root get a listing.
// /deovr and /deovr/<digest> describe the published videos to headset
// players; /play/ is a page that lists and plays them in a browser. Only GET
// and HEAD are answered, and POST with a small body on the two feed paths.
//
// Connections wait in a few event loops rather than on a thread each, so
// idle or slow peers cost a socket and a little memory, never a worker, and
// one peer address may hold only so many of them.
class HttpServer {
public:
    HttpServer();
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds ip:port and starts the event loops. `fileRoot` is a native path
    // without a trailing "/"; `published` is called from the loops' threads.
    // `feed` (optional) too; without it the feed and the page list nothing.
    // The feed's URLs name ip:port. Returns false when the bind fails.
    bool Start(const std::string& ip, int port, const std::string& fileRoot,
               PublishedLookup published, FeedLookup feed = {});
    // Closes every connection and joins the loops. Safe to call twice.
    void Stop();
    bool Running() const { return daemon_ != nullptr; }

private:
    struct State;
    std::unique_ptr<State> state_;
    MHD_Daemon* daemon_ = nullptr;
};

}  // namespace conservice::httpserver
