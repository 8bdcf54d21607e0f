// A stand-in for ffmpeg in the conversion tests. It takes the conversion's
// arguments, and the file named after "-i" is its script, one step a line:
//   out:TEXT       write TEXT ("\r" and "\n" written as escapes)
//   progress:S     write a progress line with time= S seconds, ended by "\r"
//   write          create the output file (the last argument) holding the arguments
//   sleep:MS       pause
//   waitfile:PATH  pause until PATH exists
//   exit:N         end with status N
// A missing input file ends it as ffmpeg would: a message and status 1.
// With "-encoders" it lists FAKE_FFMPEG_ENCODERS (else only "aac").
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

void Write(const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(STDERR_FILENO, text.data() + done, text.size() - done);
        if (n <= 0) std::_Exit(120);
        done += static_cast<std::size_t>(n);
    }
}

std::string Unescape(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == 'r' || text[i + 1] == 'n')) {
            out += text[++i] == 'r' ? '\r' : '\n';
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string Clock(int seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.00", seconds / 3600, seconds / 60 % 60,
                  seconds % 60);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    std::string input;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "-encoders") {
            const char* list = std::getenv("FAKE_FFMPEG_ENCODERS");
            Write(list ? list : " A..... aac                  AAC (Advanced Audio Coding)\n");
            return 0;
        }
        if (args[i] == "-i" && i + 1 < args.size()) input = args[i + 1];
    }
    std::ifstream script(input);
    if (!script) {
        Write(input + ": No such file or directory\n");
        return 1;
    }
    std::string line;
    while (std::getline(script, line)) {
        const std::string value = line.substr(line.find(':') + 1);
        if (line.rfind("out:", 0) == 0) {
            Write(Unescape(value));
        } else if (line.rfind("progress:", 0) == 0) {
            Write("frame=   24 fps=0.0 q=28.0 size=       0kB time=" +
                  Clock(std::atoi(value.c_str())) + " bitrate=   0.0kbits/s speed=2.00x    \r");
        } else if (line == "write") {
            std::ofstream out(args.back());
            for (const std::string& arg : args) out << arg << "\n";
        } else if (line.rfind("sleep:", 0) == 0) {
            ::usleep(static_cast<useconds_t>(std::atoi(value.c_str())) * 1000);
        } else if (line.rfind("waitfile:", 0) == 0) {
            struct stat st {};
            while (::stat(value.c_str(), &st) != 0) ::usleep(5000);
        } else if (line.rfind("exit:", 0) == 0) {
            return std::atoi(value.c_str());
        }
    }
    return 0;
}
