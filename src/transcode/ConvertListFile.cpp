#include "transcode/ConvertListFile.h"

#include <pugixml.hpp>
#include <sstream>

namespace transcode {
namespace {

struct Field {
    const char* name;
    QString ConvertListItem::*member;
    bool optional = false;  // left out when empty, so older files and readers still match
};

constexpr Field kFields[] = {
    {"VideoName", &ConvertListItem::videoName},
    {"VideoPath", &ConvertListItem::videoPath},
    {"VideoSize", &ConvertListItem::videoSize},
    {"VideoScreenPath", &ConvertListItem::videoScreenPath},
    {"VideoTime", &ConvertListItem::videoTime},
    {"VideoWidth", &ConvertListItem::videoWidth},
    {"VideoHeight", &ConvertListItem::videoHeight},
    {"VideoConvertType", &ConvertListItem::videoConvertType},
    {"VideoTargetPath", &ConvertListItem::videoTargetPath, true},
};

}  // namespace

std::string ConvertListXml(const std::vector<ConvertListItem>& items) {
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("ConvertList");
    int counter = 0;
    for (const ConvertListItem& item : items) {
        pugi::xml_node node = root.append_child(("Item" + std::to_string(counter++)).c_str());
        for (const Field& field : kFields) {
            if (field.optional && (item.*field.member).isEmpty()) continue;
            node.append_attribute(field.name) = (item.*field.member).toStdString().c_str();
        }
    }
    std::ostringstream out;
    doc.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return out.str();
}

ConvertListRead ReadConvertList(const std::string& path) {
    ConvertListRead read;
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed =
        doc.load_file(path.c_str(), pugi::parse_default, pugi::encoding_utf8);
    if (parsed.status == pugi::status_file_not_found ||
        (parsed.status == pugi::status_no_document_element && parsed.offset == 0)) {
        return read;
    }
    if (!parsed) {
        read.status = ConvertListRead::Status::kDamaged;
        read.why = std::string(parsed.description()) + " at byte " + std::to_string(parsed.offset);
        return read;
    }
    read.status = ConvertListRead::Status::kRead;
    std::vector<ConvertListItem>& items = read.items;
    for (pugi::xml_node child : doc.document_element().children()) {
        if (child.type() != pugi::node_element) continue;
        ConvertListItem item;
        for (const Field& field : kFields)
            item.*field.member = QString::fromUtf8(child.attribute(field.name).value());
        items.push_back(std::move(item));
    }
    return read;
}

}  // namespace transcode
