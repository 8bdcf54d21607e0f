#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "ConService/HttpServer/HttpServer.h"

namespace httptest {

// The HTTP server on 127.0.0.1:11717 with a catalogue and a feed the test
// fills, as the service hands them over.
class FeedServer {
public:
    static constexpr int kPort = 11717;
    static std::string Base() { return "http://127.0.0.1:" + std::to_string(kPort); }

    bool Start(const std::string& fileRoot);
    void Stop() { server_.Stop(); }
    // Lists `item` (its digest set here, unless given) for the file at
    // `path`; returns the digest.
    std::string Publish(const std::string& path, conservice::httpserver::FeedItem item);
    void Clear();

private:
    std::mutex mutex_;
    std::map<std::string, std::string> paths_;  // by digest
    std::vector<conservice::httpserver::FeedItem> items_;
    unsigned count_ = 0;
    conservice::httpserver::HttpServer server_;
};

}  // namespace httptest
