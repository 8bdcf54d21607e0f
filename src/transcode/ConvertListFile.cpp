/*
 * Turns conversion-list items into XML text and reads them back from a file, both driven by the
 * one table kFields, which pairs each attribute name with a ConvertListItem member. Writing and
 * reading therefore share the same names and order. The writer names elements Item0, Item1 and so
 * on and leaves out empty optional fields. The reader ignores element names and takes every
 * element child of the root.
 */
#include "transcode/ConvertListFile.h"

#include <pugixml.hpp>
#include <sstream>

#include "support/XmlFile.h"

namespace transcode {
namespace {

// One attribute of an item. `member` is a pointer to member, so a single loop can read or write
// any field.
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
        // The counter numbers the elements, so three items give Item0, Item1 and Item2; reading
        // does not depend on these names.
        pugi::xml_node node = root.append_child(("Item" + std::to_string(counter++)).c_str());
        for (const Field& field : kFields) {
            // Only VideoTargetPath is marked optional, so a finished task, whose target path is
            // empty, is written with eight attributes.
            if (field.optional && (item.*field.member).isEmpty()) continue;
            node.append_attribute(field.name) = (item.*field.member).toStdString().c_str();
        }
    }
    std::ostringstream out;
    // Raw format with no declaration writes the whole list as one line with no whitespace.
    doc.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return out.str();
}

ConvertListRead ReadConvertList(const std::string& path) {
    ConvertListRead read;
    pugi::xml_document doc;
    // A missing file returns the default status kMissing with no items; a damaged one returns no
    // items and keeps LoadXmlFile's reason in `why`.
    switch (support::LoadXmlFile(path, doc, &read.why)) {
        case support::XmlFileStatus::kMissing:
            return read;
        case support::XmlFileStatus::kDamaged:
            read.status = ConvertListRead::Status::kDamaged;
            return read;
        case support::XmlFileStatus::kRead:
            read.status = ConvertListRead::Status::kRead;
            break;
    }
    std::vector<ConvertListItem>& items = read.items;
    for (pugi::xml_node child : doc.document_element().children()) {
        // Skips text, comment and other non-element nodes between items.
        if (child.type() != pugi::node_element) continue;
        ConvertListItem item;
        for (const Field& field : kFields)
            item.*field.member = QString::fromUtf8(child.attribute(field.name).value());
        items.push_back(std::move(item));
    }
    return read;
}

}  // namespace transcode
