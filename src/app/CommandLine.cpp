/*
 * Parses argv into a CommandLine. It starts from ZORVIK_IP and ZORVIK_HOME, so a later --ip or
 * --home overrides them. Plain arguments, and every argument after "--", become files to add. The
 * first bad option ends parsing with an error.
 */
#include "app/CommandLine.h"

#include <cstdlib>
#include <cstring>

namespace app {

const char* UsageText() {
    return "usage: ZorvikVRClient [--headless] [--ip ADDR] [--home DIR] [--add FILE]...\n"
           "                      [--convert FILE]... [--check-update] [--] [FILE]...\n";
}

std::optional<CommandLine> ParseCommandLine(int argc, char** argv, std::string* error) {
    CommandLine cl;
    if (const char* ip = std::getenv("ZORVIK_IP")) cl.ip = ip;
    if (const char* home = std::getenv("ZORVIK_HOME")) cl.home = home;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // A plain argument is a file to add, as a file manager's "open with"
        // passes them; after "--" every argument is one.
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            if (!arg.empty()) cl.add.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // Takes the next argument as the option's value and advances i past it. A missing or empty
        // value fails, so "--ip ''" is an error rather than a way to clear the address. A value
        // beginning with '-' is still accepted, so "--add -x" adds "-x".
        auto value = [&](std::string* out) {
            if (i + 1 >= argc || argv[i + 1][0] == '\0') {
                *error = arg + " needs a value";
                return false;
            }
            *out = argv[++i];
            return true;
        };
        std::string v;
        if (arg == "--headless") {
            cl.headless = true;
        } else if (arg == "--check-update") {
            cl.checkUpdate = true;
        } else if (arg == "--ip") {
            if (!value(&cl.ip)) return std::nullopt;
        } else if (arg == "--home") {
            if (!value(&cl.home)) return std::nullopt;
        } else if (arg == "--add") {
            if (!value(&v)) return std::nullopt;
            // Repeated --add and --convert options accumulate in the order they were given.
            cl.add.push_back(v);
        } else if (arg == "--convert") {
            if (!value(&v)) return std::nullopt;
            cl.convert.push_back(v);
        } else {
            *error = "unknown option " + arg;
            return std::nullopt;
        }
    }
    return cl;
}

}  // namespace app
