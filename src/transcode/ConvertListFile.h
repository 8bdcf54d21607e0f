#pragma once

#include <QString>
#include <string>
#include <vector>

namespace transcode {

// One Item of ConvertList.xml: the texts of a finished task, or of the task
// that was converting when the file was written.
struct ConvertListItem {
    QString videoName;
    QString videoPath;  // the converted file
    QString videoSize;
    QString videoScreenPath;
    QString videoTime;
    QString videoWidth;
    QString videoHeight;
    QString videoConvertType;  // the task state as "%d"
    // The output a converting task is writing; written only when not empty
    // (finished tasks have it in videoPath).
    QString videoTargetPath;
};

// ConvertList.xml: root element ConvertList, one element Item0, Item1, ...
// per item with the eight attributes in the order of the struct (and
// VideoTargetPath when there is one), no XML declaration and no whitespace,
// UTF-8.
std::string ConvertListXml(const std::vector<ConvertListItem>& items);

struct ConvertListRead {
    enum class Status {
        kMissing,  // no file (or an empty one): nothing was saved yet
        kRead,
        kDamaged,  // there, but not well-formed XML: `why` says where
    };
    Status status = Status::kMissing;
    std::vector<ConvertListItem> items;
    std::string why;
};

// Reads every element child of the root, whatever its name, in document
// order; attributes it lacks read as empty texts, other children are skipped.
ConvertListRead ReadConvertList(const std::string& path);

}  // namespace transcode
