// A stand-in for ffmpeg in the child-process tests. Each argument is one step:
//   out:TEXT   write TEXT to standard output      err:TEXT  ... to standard error
//   sleep:MS   pause                              exit:N    end with status N
//   crash      die of SIGSEGV                     stdin     write "stdin:eof" or "stdin:data"
//   fds        write "fds:" and the open descriptors above 2
// Writes are unbuffered, so the order of the steps is the order on the pipe.
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void Write(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) std::_Exit(120);
        done += static_cast<std::size_t>(n);
    }
}

std::string OpenDescriptors() {
    std::string list;
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir) return "?";
    while (const dirent* entry = ::readdir(dir)) {
        const int fd = std::atoi(entry->d_name);
        if (fd > 2 && fd != ::dirfd(dir)) list += (list.empty() ? "" : ",") + std::to_string(fd);
    }
    ::closedir(dir);
    return list;
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string step = argv[i];
        const std::string value = step.substr(step.find(':') + 1);
        if (step.rfind("out:", 0) == 0) {
            Write(STDOUT_FILENO, value);
        } else if (step.rfind("err:", 0) == 0) {
            Write(STDERR_FILENO, value);
        } else if (step.rfind("sleep:", 0) == 0) {
            ::usleep(static_cast<useconds_t>(std::atoi(value.c_str())) * 1000);
        } else if (step.rfind("exit:", 0) == 0) {
            return std::atoi(value.c_str());
        } else if (step == "crash") {
            ::signal(SIGSEGV, SIG_DFL);  // past any sanitizer's handler
            ::raise(SIGSEGV);
        } else if (step == "stdin") {
            char c;
            Write(STDOUT_FILENO, ::read(STDIN_FILENO, &c, 1) == 0 ? "stdin:eof" : "stdin:data");
        } else if (step == "fds") {
            Write(STDOUT_FILENO, "fds:" + OpenDescriptors());
        } else {
            Write(STDERR_FILENO, "fake child: unknown step " + step + "\n");
            return 125;
        }
    }
    return 0;
}
