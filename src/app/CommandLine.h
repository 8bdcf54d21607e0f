#pragma once

#include <optional>
#include <string>
#include <vector>

namespace app {

// The program's options. Kept stable once introduced.
struct CommandLine {
    bool headless = false;
    std::string ip;    // --ip ADDR or ZORVIK_IP
    std::string home;  // --home DIR or ZORVIK_HOME
    std::vector<std::string> add;  // --add FILE and plain FILE arguments
    std::vector<std::string> convert;
    bool checkUpdate = false;
};

// Parses argv; on a bad option returns nullopt and sets `error`.
std::optional<CommandLine> ParseCommandLine(int argc, char** argv, std::string* error);

const char* UsageText();

}  // namespace app
