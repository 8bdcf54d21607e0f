#pragma once

#include <memory>
#include <string>

#include "ConService/HttpServer/HttpResolve.h"

struct MHD_Daemon;

namespace conservice::httpserver {

// The embedded HTTP server of the LAN service: serves on one address what the
// catalogue publishes. /<digest> is the video its record names;
// /image/<digest>.jpg is the thumbnail; folders of file_root get a listing.
// Only GET and HEAD are answered.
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
    // Returns false when the bind fails.
    bool Start(const std::string& ip, int port, const std::string& fileRoot,
               PublishedLookup published);
    // Closes every connection and joins the loops. Safe to call twice.
    void Stop();
    bool Running() const { return daemon_ != nullptr; }

private:
    struct State;
    std::unique_ptr<State> state_;
    MHD_Daemon* daemon_ = nullptr;
};

}  // namespace conservice::httpserver
