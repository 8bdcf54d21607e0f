#pragma once

#include <string>
#include <string_view>

namespace support {

// Start at log-in: a desktop entry in the user's autostart folder
// ($XDG_CONFIG_HOME/autostart, by default ~/.config/autostart) that starts the
// program as its installed menu entry does (that entry's Exec line), or, for
// a copy that is not installed, the running executable; with `--home` when
// the data home is not the one the program finds by itself. The program only ever writes the entry; turning
// Base-AutoRun off leaves it in place, and the user removes it from outside.
// A user's own switch in an existing entry (Hidden, X-GNOME-Autostart-enabled)
// is kept. Returns false with `error` set when the entry could not be
// written; nothing is changed then.
bool RegisterAutoRun(std::string* error = nullptr);

// <autostart folder>/ZorvikVRClient.desktop, or "" when no configuration
// folder can be found.
std::string AutoRunEntryPath();

// The entry's text for `exePath` (with `--home homeDir` when homeDir is not
// empty), keeping the user's switches found in `previous`. A non-empty
// `installedExec` (see InstalledExecCommand) starts the program instead.
std::string BuildAutoRunEntry(const std::string& exePath, const std::string& homeDir,
                              std::string_view previous, std::string_view installedExec = {});

// The Exec value of a menu entry's main group without its file field codes
// (%f %F %u %U), as it stands in the file (still escaped); "" when missing.
std::string InstalledExecCommand(std::string_view desktopEntry);

// The installed menu entry of the running copy, "" when it is not installed.
std::string InstalledDesktopEntryPath();

// One argument of an Exec line, quoted and escaped so that a desktop-entry
// reader gets back exactly `arg`.
std::string QuoteExecArgument(std::string_view arg);

}  // namespace support
