#pragma once

#include <cstdint>
#include <string>

namespace conservice {

// Told when a published file or its thumbnail appears or disappears. Called
// with the catalogue lock held: an implementation must not block and must not
// call back into the service; it only hands the news on.
class FileStatusChangeListener {
public:
    virtual ~FileStatusChangeListener() = default;
    virtual void OnFileStatusChanged(std::uint8_t type, std::uint8_t fileFlag,
                                     std::uint8_t thumbFlag, const std::string& name,
                                     const std::string& digest, const std::string& path) = 0;
};

}  // namespace conservice
