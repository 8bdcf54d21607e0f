/*
 * Loads an XML file with pugixml as UTF-8 and sorts the result into missing, read or damaged. For
 * the damaged case it fills an error text.
 */
#include "support/XmlFile.h"

namespace support {

XmlFileStatus LoadXmlFile(const std::string& path, pugi::xml_document& doc, std::string* why) {
    const pugi::xml_parse_result parsed =
        doc.load_file(path.c_str(), pugi::parse_default, pugi::encoding_utf8);
    // An empty file parses as having no root element at offset 0 and is treated as missing.
    if (parsed.status == pugi::status_file_not_found ||
        (parsed.status == pugi::status_no_document_element && parsed.offset == 0))
        return XmlFileStatus::kMissing;
    if (parsed) return XmlFileStatus::kRead;
    if (why) *why = std::string(parsed.description()) + " at byte " + std::to_string(parsed.offset);
    return XmlFileStatus::kDamaged;
}

}  // namespace support
