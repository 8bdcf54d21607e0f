#pragma once

#include <string>
#include <string_view>

namespace support {

// Start at log-in: a desktop entry in the user's autostart folder
// ($XDG_CONFIG_HOME/autostart, by default ~/.config/autostart) that starts the
// running executable, with `--home` when the program's folder is not the
// executable's own. The program only ever writes the entry; turning
// Base-AutoRun off leaves it in place, and the user removes it from outside.
// A user's own switch in an existing entry (Hidden, X-GNOME-Autostart-enabled)
// is kept. Returns false with `error` set when the entry could not be
// written; nothing is changed then.
bool RegisterAutoRun(std::string* error = nullptr);

// <autostart folder>/ZorvikVRClient.desktop, or "" when no configuration
// folder can be found.
std::string AutoRunEntryPath();

// The entry's text for `exePath` (with `--home homeDir` when homeDir is not
// empty), keeping the user's switches found in `previous`.
std::string BuildAutoRunEntry(const std::string& exePath, const std::string& homeDir,
                              std::string_view previous);

// One argument of an Exec line, quoted and escaped so that a desktop-entry
// reader gets back exactly `arg`.
std::string QuoteExecArgument(std::string_view arg);

}  // namespace support
