#pragma once

#include <cstdint>
#include <string>

namespace conservice {

// Told when a published file or its thumbnail appears or disappears. Called
// on the service's socket thread without the catalogue lock, before the reply
// that noticed the change is sent: an implementation should hand the news on
// quickly (the phone waits) and must not stop the service (Stop joins that
// thread). The record may have been removed again by the time it is told.
class FileStatusChangeListener {
public:
    virtual ~FileStatusChangeListener() = default;
    virtual void OnFileStatusChanged(std::uint8_t type, std::uint8_t fileFlag,
                                     std::uint8_t thumbFlag, const std::string& name,
                                     const std::string& digest, const std::string& path) = 0;
};

}  // namespace conservice
