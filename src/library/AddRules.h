#pragma once

#include <QString>

namespace library {

class EntryList;

// What may enter the library.
inline constexpr int kMaxEntries = 70;     // tested when an add starts
inline constexpr int kMaxNameLength = 60;  // UTF-16 code units, with the extension

// One of the accepted extensions, in lower or upper case.
bool HasVideoExtension(const QString& path);

// The last path component. "/" is the only separator here: a "\" is part of
// a file name.
QString LastComponent(const QString& path);

// The toast that refuses `path` (name too long, already in the library), or
// 0 when it may be added.
int AddRefusal(const EntryList& entries, const QString& path);

}  // namespace library
