#pragma once

#include <pugixml.hpp>
#include <string>

namespace support {

enum class XmlFileStatus {
    kMissing,  // no file (or an empty one): nothing was saved yet
    kRead,
    kDamaged,  // there, but not well-formed XML
};

// Loads one of the program's own XML files (UTF-8) into `doc`. For a damaged
// file `why` says what broke and at which byte.
XmlFileStatus LoadXmlFile(const std::string& path, pugi::xml_document& doc, std::string* why);

}  // namespace support
