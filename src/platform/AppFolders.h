#pragma once

#include <string>

namespace platform {

// The program has two folders:
// - the program folder, where the executable and the files installed with it
//   live (the skin, a bundled ffmpeg): the running executable's folder;
// - the data home, where the program keeps its working files (config.ini,
//   file_root, logs, the XML files): the program folder unless `--home DIR`
//   or ZORVIK_HOME names another one.
// Both are returned without a trailing "/" and are thread-safe.

std::string ProgramDir();

std::string DataHome();

// Replaces the data home for the rest of the process (the `--home` option,
// tests). A relative folder is taken from the current working folder; an
// empty one goes back to ZORVIK_HOME or the program folder.
void SetDataHome(const std::string& dir);

}  // namespace platform
