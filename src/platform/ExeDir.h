#pragma once

#include <string>

namespace platform {

// The folder every working file of the program is placed under: the running
// executable's folder, unless `--home DIR` or ZORVIK_HOME names another one.
// Returned without a trailing "/". Thread-safe.
std::string ExeDir();

// Replaces the folder for the rest of the process (the `--home` option, tests).
// A relative folder is taken from the current working folder; an empty one
// goes back to ZORVIK_HOME or the executable's folder.
void SetExeDir(const std::string& dir);

}  // namespace platform
