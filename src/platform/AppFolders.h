#pragma once

#include <string>

namespace platform {

// The program has three folders:
// - the program folder: the running executable's folder;
// - the resource folder, where the read-only files installed with the
//   program live (the skin, a bundled ffmpeg): the program folder for a copy
//   run where it was built, <prefix>/share/ZorvikVRClient for an installed
//   copy (one whose executable sits in <prefix>/bin beside that folder);
// - the data home, where the program keeps its working files (config.ini,
//   file_root, logs, the XML files): `--home DIR` or ZORVIK_HOME when given,
//   else $XDG_DATA_HOME/ZorvikVRClient (~/.local/share/ZorvikVRClient) for
//   an installed copy, which must not write beside its executable, else the
//   program folder.
// All are returned without a trailing "/" and are thread-safe.

inline constexpr const char kProgramName[] = "ZorvikVRClient";

std::string ProgramDir();

std::string ResourceDir();

// True when the running copy is an installed one (see ResourceDir).
bool IsInstalledCopy();

std::string DataHome();

// Replaces the data home for the rest of the process (the `--home` option,
// tests). A relative folder is taken from the current working folder; an
// empty one goes back to the default above.
void SetDataHome(const std::string& dir);

// The folder layout rules above, for a given executable folder and
// environment; the functions above apply them to the running process.
// `xdgDataHome` counts only when absolute; `home` is the user's home folder.
std::string InstalledResourceDir(const std::string& programDir);
std::string DefaultDataHomeFor(const std::string& programDir, const char* zorvikHome,
                               const char* xdgDataHome, const std::string& home);

}  // namespace platform
