/*
 * Provides POSIX file helpers for saving and recovering files: creating folder chains, checking
 * that a folder can take new files, writing a file through a hidden sibling temporary that is
 * renamed over it, clearing such temporaries left by a killed process, and renaming an unreadable
 * file aside under a time-stamped name. WriteFileAtomically takes its temporary names from
 * TemporaryPathBeside, and RemoveStaleTemporaries recognises that same pattern, so the two must
 * change together. Errors become text built from errno by ErrnoText. Functions that can fail
 * return false or an empty string rather than throwing.
 */
#include "platform/FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>

namespace platform {
namespace {

// Joins an action, a path and the system message for err, such as "cannot write /x/y: No space
// left on device"; err is passed in because later calls may already have changed errno.
std::string ErrnoText(const std::string& what, const std::string& path, int err) {
    return what + " " + path + ": " + std::strerror(err);
}

}  // namespace

bool MakeDirectories(const std::string& path) {
    struct stat st {};
    // An existing path answers at once: true only for a folder, so a plain file in the way gives
    // false without any mkdir.
    if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    // The search starts at index 1 so the leading slash of an absolute path does not yield an
    // empty first level; "/a/b/c" creates "/a" and "/a/b" here and "/a/b/c" below.
    for (std::size_t pos = path.find('/', 1); pos != std::string::npos;
         pos = path.find('/', pos + 1)) {
        const std::string level = path.substr(0, pos);
        // EEXIST is accepted at every level, even for a level that is a plain file; the final stat
        // catches that case.
        if (::mkdir(level.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) return false;
    // mkdir also reports EEXIST for a plain file, and a trailing slash makes "a/b/" repeat the
    // level "a/b", so only this stat decides the result.
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool PathExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

bool WriteAll(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // A short write advances done and loops for the rest; EINTR retries the same range.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::string TemporaryPathBeside(const std::string& path) {
    // A hidden name: same file system as the file, skipped by listings.
    thread_local std::mt19937_64 rng{std::random_device{}()};
    const std::size_t slash = path.rfind('/');
    const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
    // For "/x/y.conf" this gives "/x/.y.conf.tmp" plus up to nine digits, a name
    // IsAtomicWriteTemporary accepts; a path without a slash gets a name in the current folder.
    return path.substr(0, base) + "." + path.substr(base) + ".tmp" +
           std::to_string(rng() % 1000000000ULL);
}

bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string* error) {
    auto fail = [&](const std::string& text) {
        if (error) *error = text;
        return false;
    };

    // Replace the file a link points to, not the link.
    std::string target = path;
    struct stat st {};
    // lstat sees the link itself, while realpath resolves the whole chain of links to an absolute
    // target.
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char* resolved = ::realpath(path.c_str(), nullptr);
        // A link whose target cannot be reached (an unmounted drive) stays
        // as it is rather than being replaced by a plain file.
        if (!resolved) return fail(ErrnoText("cannot follow the link", path, errno));
        target = resolved;
        std::free(resolved);
    }
    bool keepMode = false;
    // This stat overwrites st with the target's data, whose mode is used below; a missing target
    // is fine and simply gets a new file.
    if (::stat(target.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return fail(target + " is a folder, not a file");
        keepMode = true;
    }

    std::string temp;
    int fd = -1;
    // O_EXCL makes creation fail rather than reuse a name that is already taken, so a clash draws
    // a new name, up to 16 times; any other error stops at once, and its errno is reported below.
    for (int attempt = 0; fd < 0 && attempt < 16; ++attempt) {
        temp = TemporaryPathBeside(target);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return fail(ErrnoText("cannot write", path, errno));

    int err = 0;
    // The mask keeps the permission, set-id and sticky bits; a file that did not exist gets 0666
    // less the umask instead.
    if (keepMode && ::fchmod(fd, st.st_mode & 07777) != 0) err = errno;
    for (std::size_t done = 0; err == 0 && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            err = errno;
        } else {
            done += static_cast<std::size_t>(n);
        }
    }
    // Contents are flushed before the rename so the name never points to data not yet on disk;
    // each later step runs only while err is 0, so the first error is the one reported.
    if (err == 0 && ::fsync(fd) != 0) err = errno;
    if (::close(fd) != 0 && err == 0) err = errno;
    // The temporary sits in the resolved target's own folder, so the rename stays within one file
    // system and replaces the old file in one step.
    if (err == 0 && ::rename(temp.c_str(), target.c_str()) != 0) err = errno;
    if (err != 0) {
        ::unlink(temp.c_str());
        return fail(ErrnoText("cannot write", path, err));
    }
    return true;
}

namespace {

// ".<name>.tmp<digits>" with a name of at least one character.
bool IsAtomicWriteTemporary(const std::string& name) {
    // Seven characters is the shortest match, ".a.tmp0".
    if (name.size() < 7 || name[0] != '.') return false;
    const std::size_t tmp = name.rfind(".tmp");
    // tmp < 2 demands at least one name character between the leading dot and ".tmp", and the size
    // test demands at least one digit after it.
    if (tmp == std::string::npos || tmp < 2 || tmp + 4 == name.size()) return false;
    for (std::size_t i = tmp + 4; i < name.size(); ++i)
        if (name[i] < '0' || name[i] > '9') return false;
    return true;
}

}  // namespace

int RemoveStaleTemporaries(const std::string& dir) {
    DIR* folder = ::opendir(dir.c_str());
    // A folder that cannot be opened counts as nothing removed.
    if (!folder) return 0;
    int removed = 0;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        if (!IsAtomicWriteTemporary(name)) continue;
        const std::string path = dir + "/" + name;
        struct stat st {};
        // lstat with S_ISREG skips links, folders and other entries that merely match the name; an
        // entry that cannot be unlinked stays and is not counted.
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::unlink(path.c_str()) == 0)
            ++removed;
    }
    ::closedir(folder);
    return removed;
}

bool EnsureWritableFolder(const std::string& path, std::string* error) {
    struct stat st {};
    // Checked first so that a file at the path gets its own message rather than an errno from
    // MakeDirectories.
    if (::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
        if (error) *error = path + " is not a folder";
        return false;
    }
    if (!MakeDirectories(path)) {
        if (error) *error = ErrnoText("cannot create the folder", path, errno);
        return false;
    }
    // O_TMPFILE makes a file with no name in the folder, which vanishes when closed.
    int fd = ::open(path.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    // These errors mean O_TMPFILE is unavailable here; any other error, such as EACCES, is a real
    // answer and skips the fallback.
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        // No nameless files here: a named one, removed at once.
        std::string name = path + "/.write-test.XXXXXX";
        // mkostemp rewrites the XXXXXX in name's buffer in place, so the unlink below uses the
        // name actually created.
        fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd >= 0) ::unlink(name.c_str());
    }
    if (fd < 0) {
        if (error) *error = ErrnoText("cannot write in", path, errno);
        return false;
    }
    ::close(fd);
    return true;
}

std::string SetAsideDamaged(const std::string& path, std::string* error) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char stamp[32];
    // Two set-asides within the same second share this base, and the numbered suffixes below tell
    // them apart.
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string base = path + ".damaged-" + stamp;
    // Tries the base and then "-2" up to "-99", 99 names in all; RENAME_NOREPLACE fails with
    // EEXIST on a taken name, which moves on to the next.
    for (int n = 1; n < 100; ++n) {
        const std::string aside = n == 1 ? base : base + "-" + std::to_string(n);
        // Never replaces: an earlier damaged copy is as precious as this one.
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0)
            return aside;
        // Any other error, such as a file that is already gone, ends the attempt at once.
        if (errno != EEXIST) {
            if (error) *error = ErrnoText("cannot rename", path, errno);
            return {};
        }
    }
    if (error) *error = "cannot rename " + path + ": too many damaged copies beside it";
    return {};
}

std::string SetAsideUnreadable(const std::string& path, const std::string& what,
                               const std::string& why, bool* keptInPlace) {
    std::string error;
    const std::string aside = SetAsideDamaged(path, &error);
    *keptInPlace = aside.empty();
    std::string line = what + " " + path + " cannot be read (" + why + ")";
    if (aside.empty())
        return line + " and cannot be set aside (" + error +
               "); it is left as it is and nothing is saved over it";
    return line + "; it was kept as " + aside + " and a new one is started";
}

}  // namespace platform
