#pragma once

#include <string>

namespace conservice {

// Why a TCP listener cannot be bound to address:port (the system's error
// text), or "" when it can be. Binds the way the HTTP server does, with
// SO_REUSEADDR, and closes the socket again at once.
std::string BindProbe(const std::string& address, int port);

}  // namespace conservice
