/*
 * Writes the entry that starts the program at log-in. RegisterAutoRun finds the autostart folder
 * (AutoRunEntryPath), the running binary, and whether a --home argument is needed. It borrows the
 * Exec line of the installed menu entry when there is one, then builds the text with
 * BuildAutoRunEntry and writes the file in one call. The old entry is read first so that the
 * user's Hidden and X-GNOME-Autostart-enabled lines survive. Paths are escaped in a fixed order:
 * QuoteExecArgument for the Exec argument rules, then EscapeValue for the desktop-entry string
 * rules.
 */
#include "support/AutoRun.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/AppFolders.h"
#include "platform/FileSystem.h"
#include "support/IniFile.h"

namespace support {
namespace {

constexpr std::string_view kEntryName = "ZorvikVRClient.desktop";
// The menu entry's name is used only to find the installed copy's Exec line under
// share/applications.
constexpr std::string_view kMenuEntryName = "com.zorvik.ZorvikVRClient.desktop";

// HOME is used when it is set and not empty; otherwise the password-database folder of the real
// user id. When neither gives a folder the result is "", which AutoRunEntryPath turns into a
// failure.
std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    if (home && *home) return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "";
}

std::string RunningExecutable() {
    std::error_code ec;
    std::string exe = std::filesystem::read_symlink("/proc/self/exe", ec).string();
    if (ec) return "";
    // A binary replaced while running (an update) shows as "path (deleted)";
    // the new one sits at the same path.
    constexpr std::string_view kDeleted = " (deleted)";
    // The suffix is cut only when the full text names no existing file, so a binary whose real
    // name ends in " (deleted)" keeps its name.
    if (exe.size() > kDeleted.size() &&
        exe.compare(exe.size() - kDeleted.size(), kDeleted.size(), kDeleted) == 0 &&
        !platform::PathExists(exe)) {
        exe.resize(exe.size() - kDeleted.size());
    }
    return exe;
}

// Escapes for a desktop-entry string value.
std::string EscapeValue(std::string_view text) {
    std::string out;
    // Only the backslash and the three control characters are rewritten; every other byte,
    // including UTF-8 beyond ASCII, is copied as it is.
    for (const char c : text) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Calls `visit` with each line of the "[Desktop Entry]" group (without its
// CR LF or LF) until it returns false.
template <typename Visit>
void ForEachMainGroupLine(std::string_view text, Visit visit) {
    // Only lines after a "[Desktop Entry]" header and before the next header are passed on; lines
    // before any header and other groups are skipped. A header is any line whose first character
    // is '[' (leading blanks are not trimmed). Comment and blank lines inside the group are passed
    // as well.
    bool inMainGroup = false;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!line.empty() && line.front() == '[')
            inMainGroup = line == "[Desktop Entry]";
        else if (inMainGroup && !visit(line))
            return;
    }
}

}  // namespace

// Example: /opt/a$b%1 becomes "/opt/a\$b%%1"; BuildAutoRunEntry then runs this through
// EscapeValue, which doubles that backslash.
std::string QuoteExecArgument(std::string_view arg) {
    // Always quoted: inside double quotes only ", `, $ and \ need a backslash;
    // a literal % is written %% everywhere in an Exec line. The string-value
    // escapes (\\, \n, ...) are applied on top when the line is written.
    std::string out = "\"";
    for (const char c : arg) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
        if (c == '%') out += '%';
        out += c;
    }
    out += '"';
    return out;
}

std::string AutoRunEntryPath() {
    std::string config;
    // Only an absolute XDG_CONFIG_HOME counts; a relative one is to be ignored.
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/') {
        config = xdg;
    } else {
        const std::string home = HomeFolder();
        if (home.empty()) return "";
        config = home + "/.config";
    }
    while (config.size() > 1 && config.back() == '/') config.pop_back();
    return config + "/autostart/" + std::string(kEntryName);
}

std::string InstalledExecCommand(std::string_view desktopEntry) {
    std::string command;
    ForEachMainGroupLine(desktopEntry, [&](std::string_view line) {
        // Only the first Exec line of the main group counts, because the visitor returns false
        // after it. The key must be written exactly "Exec=", with no blank before the equals sign.
        if (line.substr(0, 5) != "Exec=") return true;
        line.remove_prefix(5);
        // The menu passes the files opened with it; at log-in there are none.
        while (!line.empty()) {
            // Words are split on single spaces and joined again with one space; empty words from
            // repeated spaces are dropped. Example: "Exec=app  %U --x" gives "app --x".
            const std::size_t space = line.find(' ');
            const std::string_view word = line.substr(0, space);
            line.remove_prefix(space == std::string_view::npos ? line.size() : space + 1);
            if (word.empty() || word == "%f" || word == "%F" || word == "%u" || word == "%U")
                continue;
            if (!command.empty()) command += ' ';
            command += word;
        }
        return false;
    });
    return command;
}

std::string InstalledDesktopEntryPath() {
    if (!platform::IsInstalledCopy()) return "";
    // <prefix>/share/ZorvikVRClient -> <prefix>/share/applications
    const std::filesystem::path share =
        std::filesystem::path(platform::ResourceDir()).parent_path();
    const std::string entry = (share / "applications" / kMenuEntryName).string();
    // Also "" when the installed copy has no menu entry file there, so the caller falls back to
    // the running executable.
    return platform::PathExists(entry) ? entry : "";
}

std::string BuildAutoRunEntry(const std::string& exePath, const std::string& homeDir,
                              std::string_view previous, std::string_view installedExec) {
    // The installed Exec text is already escaped as it stood in its own file, so only the
    // executable path goes through both escaping layers.
    std::string exec = installedExec.empty() ? EscapeValue(QuoteExecArgument(exePath))
                                             : std::string(installedExec);
    if (!homeDir.empty()) exec += " --home " + EscapeValue(QuoteExecArgument(homeDir));

    std::string out =
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Name=ZorvikVRClient\n"
        "Exec=" +
        exec +
        "\n"
        "Terminal=false\n";

    // The user's switches from the desktop's start-up settings stay as they were.
    ForEachMainGroupLine(previous, [&](std::string_view line) {
        // The key ends at the first blank, '=' or '['. Localized forms such as Hidden[de]=true and
        // spaced forms such as "Hidden = true" are therefore kept as well, copied verbatim after
        // the fixed lines.
        const std::string_view key = line.substr(0, line.find_first_of(" =["));
        if (key == "Hidden" || key == "X-GNOME-Autostart-enabled") out += std::string(line) + "\n";
        return true;
    });
    return out;
}

bool RegisterAutoRun(std::string* error) {
    auto fail = [&](const std::string& text) {
        if (error) *error = "cannot register the program to start at log-in: " + text;
        return false;
    };
    const std::string entry = AutoRunEntryPath();
    if (entry.empty()) return fail("no home folder");
    const std::string exe = RunningExecutable();
    if (exe.empty()) return fail("the running executable is unknown");

    // The data home the program started at log-in finds without help.
    const char* xdgData = std::getenv("XDG_DATA_HOME");
    const std::string found =
        platform::DefaultDataHomeFor(platform::ProgramDir(), nullptr, xdgData, HomeFolder());
    const std::string home = platform::DataHome();
    // --home is added only when the current data home differs from what DefaultDataHomeFor gives
    // for this program folder, XDG_DATA_HOME and home folder. An empty homeArgument passes the
    // UTF-8 check below.
    const std::string homeArgument = home == found ? std::string() : home;
    if (!IsValidUtf8(exe) || !IsValidUtf8(homeArgument)) {
        return fail("the program's path is not UTF-8 text");
    }
    std::string installedExec;
    if (const std::string menuEntry = InstalledDesktopEntryPath(); !menuEntry.empty()) {
        std::string text;
        std::string readError;
        // A menu entry that is missing or unreadable is not an error: installedExec stays empty
        // and the executable path is used.
        if (ReadSmallFile(menuEntry, &text, &readError) == FileReadStatus::kRead)
            installedExec = InstalledExecCommand(text);
    }

    const std::string folder = entry.substr(0, entry.rfind('/'));
    if (!platform::MakeDirectories(folder)) return fail("cannot create folder " + folder);

    std::string previous;
    std::string readError;
    // A missing entry is fine (a first registration, so previous stays empty). Only an entry that
    // exists but cannot be read stops the call, so the user's switches are never dropped without
    // notice.
    if (ReadSmallFile(entry, &previous, &readError) == FileReadStatus::kUnreadable) {
        return fail(readError);
    }
    std::string writeError;
    if (!platform::WriteFileAtomically(
            entry, BuildAutoRunEntry(exe, homeArgument, previous, installedExec), &writeError)) {
        return fail(writeError);
    }
    return true;
}

}  // namespace support
