#pragma once

#include <string>
#include <string_view>

namespace platform {

// Creates `path` and every missing folder above it ("mkdir -p"). True when
// the folder exists afterwards.
bool MakeDirectories(const std::string& path);

// True when stat() of the native path succeeds.
bool PathExists(const std::string& path);

// Writes all bytes, retrying after interruptions; false on the first error.
bool WriteAll(int fd, std::string_view bytes);

// ".<name>.tmp<digits>" beside `path`: where a file is written before it is
// renamed over `path`, and what RemoveStaleTemporaries cleans away after a
// kill. The digits are random; the caller creates the file exclusively.
std::string TemporaryPathBeside(const std::string& path);

// Replaces the file's contents at once: the bytes go to a hidden temporary
// file in the same folder, are flushed to disk and renamed over the old file,
// so a crash or a concurrent reader never sees half a file. A symbolic link
// is followed (the link stays) and the old file's permission bits are kept.
// On failure the old file is untouched and `error` says what went wrong.
bool WriteFileAtomically(const std::string& path, std::string_view bytes,
                         std::string* error = nullptr);

// Removes the temporary files WriteFileAtomically leaves in `dir` when the
// process is killed while writing (".<name>.tmp<digits>", regular files
// only). For start-up, before anything writes there. Returns how many went.
int RemoveStaleTemporaries(const std::string& dir);

// Makes `path` (as MakeDirectories) and proves that a file can be created in
// it, with a nameless temporary file where the file system allows (nothing
// is left behind even if the process dies). `error` says why not.
bool EnsureWritableFolder(const std::string& path, std::string* error = nullptr);

// Moves a file that cannot be read as what it should be out of the way, so
// that the next save does not overwrite what the user may still recover:
// "<path>.damaged-<YYYYMMDD-HHMMSS>" (a "-2", "-3"... is added rather than
// replacing an earlier one). Returns the new path, or "" with `error` set.
std::string SetAsideDamaged(const std::string& path, std::string* error = nullptr);

// SetAsideDamaged for a file that could not be read as `what` ("the
// conversion list") because of `why`, returning the line that tells the user
// where it went. When it cannot be moved, `keptInPlace` is set: the caller
// then must not save over it.
std::string SetAsideUnreadable(const std::string& path, const std::string& what,
                               const std::string& why, bool* keptInPlace);

}  // namespace platform
