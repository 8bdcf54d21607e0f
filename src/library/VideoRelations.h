#pragma once

#include <QString>
#include <string>
#include <vector>

namespace library {

// A converted file and the source it was made from, both "/" separated.
struct VideoRelation {
    QString sourcePath;
    QString targetPath;
};

// VideoRelation.xml: root element "VideoRelation" with one child per
// relation, named Item0, Item1, ..., each with the attributes VideoSrcPath
// and VideoTargetPath. UTF-8, no declaration.

// The file in the program's folder.
std::string VideoRelationFilePath();

// Appends the relations of the file to `out`. A missing (or empty) file adds
// nothing. The children's names are not looked at; attribute names are
// case-sensitive, the last of repeated ones counts, and a child lacking
// either value is dropped. False when the file is there but cannot be read
// as XML; `why` then says where it broke and nothing was added.
bool LoadRelations(const std::string& file, std::vector<VideoRelation>* out,
                   std::string* why = nullptr);

// The document's bytes for `relations`.
std::string FormatRelations(const std::vector<VideoRelation>& relations);

}  // namespace library
