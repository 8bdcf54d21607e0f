// Takes the program's single-instance lock as the program does. The first
// copy prints "holding" and stays until it is killed (or 30 s pass, exit 3);
// a later copy exits at once with 0, as the second program copy must.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/SingleInstance.h"

int main() {
    std::string error;
    switch (platform::AcquireSingleInstance(&error)) {
        case platform::InstanceCheck::AlreadyRunning:
            return 0;
        case platform::InstanceCheck::Unchecked:
            std::fprintf(stderr, "unchecked: %s\n", error.c_str());
            return 2;
        case platform::InstanceCheck::First:
            break;
    }
    const char holding[] = "holding";
    if (::write(STDOUT_FILENO, holding, sizeof holding - 1) < 0) return 4;
    ::sleep(30);
    return 3;
}
