#pragma once

#include <QString>
#include <optional>
#include <string>
#include <vector>

namespace transcode {

// One Item of ConvertList.xml: the texts of a finished task.
struct ConvertListItem {
    QString videoName;
    QString videoPath;  // the converted file
    QString videoSize;
    QString videoScreenPath;
    QString videoTime;
    QString videoWidth;
    QString videoHeight;
    QString videoConvertType;  // the task state as "%d"
};

// ConvertList.xml: root element ConvertList, one element Item0, Item1, ...
// per item with the eight attributes in the order of the struct, no XML
// declaration and no whitespace, UTF-8.
std::string ConvertListXml(const std::vector<ConvertListItem>& items);

// Reads every element child of the root, whatever its name, in document
// order; attributes it lacks read as empty texts, other children are skipped.
// Nothing when the file is missing or not well-formed.
std::optional<std::vector<ConvertListItem>> ReadConvertList(const std::string& path);

}  // namespace transcode
