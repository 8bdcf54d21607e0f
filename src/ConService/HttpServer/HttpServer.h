#pragma once

#include <memory>
#include <string>

struct mg_context;

namespace conservice::httpserver {

// The embedded HTTP server of the LAN service: serves file_root on one
// address. /<digest> is resolved through its descriptor file to the published
// video; /image/<digest>.jpg is the thumbnail; folders get a listing. Only GET
// and HEAD are answered and nothing outside file_root is reachable except
// through a descriptor.
class HttpServer {
public:
    HttpServer();
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds ip:port and starts the server's workers. `fileRoot` is a native
    // path without a trailing "/". Returns false when the bind fails.
    bool Start(const std::string& ip, int port, const std::string& fileRoot);
    // Closes every connection and joins the workers. Safe to call twice.
    void Stop();
    bool Running() const { return context_ != nullptr; }

private:
    struct State;
    std::unique_ptr<State> state_;
    mg_context* context_ = nullptr;
};

}  // namespace conservice::httpserver
