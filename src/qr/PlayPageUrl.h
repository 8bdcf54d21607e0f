#pragma once

#include <string>

namespace qr {

// The browser page of the library as a phone on the LAN opens it:
// "http://<address>:11717/play/".
std::string PlayPageUrl(const std::string& address);

}  // namespace qr
