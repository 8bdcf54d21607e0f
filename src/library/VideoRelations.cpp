/*
 * Reads and writes the relation file with pugixml. LoadRelations turns each element child of the
 * root into a source and target pair, and FormatRelations builds the same shape from a list and
 * returns it as text, leaving the writing to the caller.
 */
#include "library/VideoRelations.h"

#include <pugixml.hpp>
#include <sstream>

#include "platform/AppFolders.h"
#include "support/XmlFile.h"

namespace library {

// The file sits directly in the data home folder.
std::string VideoRelationFilePath() { return platform::DataHome() + "/VideoRelation.xml"; }

bool LoadRelations(const std::string& file, std::vector<VideoRelation>* out, std::string* why) {
    pugi::xml_document doc;
    const support::XmlFileStatus status = support::LoadXmlFile(file, doc, why);
    // Only a missing file counts as success with nothing added; any other status that is not a
    // read returns false with `out` untouched.
    if (status != support::XmlFileStatus::kRead) return status == support::XmlFileStatus::kMissing;
    // Text, comments and other non-element children are skipped; element names are never compared,
    // so any child name is read.
    for (pugi::xml_node item : doc.document_element().children()) {
        if (item.type() != pugi::node_element) continue;
        QString source;
        QString target;
        for (pugi::xml_attribute attr : item.attributes()) {
            const std::string name = attr.name();
            if (name == "VideoSrcPath") source = QString::fromUtf8(attr.value());
            if (name == "VideoTargetPath") target = QString::fromUtf8(attr.value());
        }
        // A pair is kept only when both attributes were present and non-empty.
        if (!source.isEmpty() && !target.isEmpty()) out->push_back({source, target});
    }
    return true;
}

std::string FormatRelations(const std::vector<VideoRelation>& relations) {
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("VideoRelation");
    // Items are numbered in vector order (Item0, Item1, ...), and loading walks them in document
    // order, so a save and load keeps the order.
    int index = 0;
    for (const VideoRelation& r : relations) {
        const std::string name = "Item" + std::to_string(index++);
        pugi::xml_node item = root.append_child(name.c_str());
        item.append_attribute("VideoSrcPath") = r.sourcePath.toUtf8().constData();
        item.append_attribute("VideoTargetPath") = r.targetPath.toUtf8().constData();
    }
    std::ostringstream text;
    // Tab indentation and no XML declaration, written as UTF-8.
    doc.save(text, "\t", pugi::format_default | pugi::format_no_declaration, pugi::encoding_utf8);
    return text.str();
}

}  // namespace library
