#pragma once

#include <QString>
#include <vector>

namespace skin {

// One line of pictures.txt: a picture's name as the windows write it
// ("Comm\Min.png"), its size and its grid of state cells.
struct ManifestEntry {
    QString name;
    int width = 0;
    int height = 0;
    int rows = 1;
    int columns = 1;
};

// Reads the picture list. Returns false with a message naming the line when a
// line is malformed or a name repeats.
bool ReadManifest(const QString& path, std::vector<ManifestEntry>* entries, QString* error);

// "Comm\Min.png" -> "Comm/Min.png".
QString RelativePath(const QString& name);

// "Comm/Min.png" -> "Comm/Min@2x.png".
QString DoubleSizePath(const QString& relativePath);

}  // namespace skin
