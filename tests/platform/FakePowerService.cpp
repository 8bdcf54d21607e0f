// A stand-in for logind and the screensaver on a private test bus. It owns
// org.freedesktop.login1 and (unless "--no-screensaver") org.freedesktop.ScreenSaver
// and appends one line per event to a record file:
//   ready
//   login1.Inhibit what=.. who=.. why=.. mode=..     login1.released
//   ScreenSaver.Inhibit app=.. reason=.. cookie=N    ScreenSaver.UnInhibit cookie=N
// "login1.released" is written when the client's end of an inhibitor
// descriptor has been closed everywhere, the way logind notices it.
// Usage: fake_power_service BUS-ADDRESS RECORD-FILE [--no-screensaver]
#include <fcntl.h>
#include <poll.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Append-only descriptor of the record file, opened in main; every Record call writes to it.
int g_record = -1;
std::vector<int> g_inhibitors;  // our read ends; EOF once the client lets go
// Each ScreenSaver.Inhibit takes the next value, so cookies are distinct within one run and a test
// can match an UnInhibit to its Inhibit.
std::uint32_t g_nextCookie = 41;

// Each line goes out in a single write call; a failure is printed to stderr and otherwise ignored.
void Record(const std::string& line) {
    const std::string text = line + "\n";
    if (::write(g_record, text.data(), text.size()) < 0) std::perror("record");
}

int LoginInhibit(sd_bus_message* m, void*, sd_bus_error*) {
    const char* what = nullptr;
    const char* who = nullptr;
    const char* why = nullptr;
    const char* mode = nullptr;
    int r = sd_bus_message_read(m, "ssss", &what, &who, &why, &mode);
    if (r < 0) return r;
    int ends[2];
    // The write end goes to the client as the inhibitor descriptor. The read end stays here so the
    // main loop can see when every copy of the write end is gone.
    if (::pipe2(ends, O_CLOEXEC) != 0) return -errno;
    Record(std::string("login1.Inhibit what=") + what + " who=" + who + " why=" + why +
           " mode=" + mode);
    // Closing the local write end right after replying leaves the client's copies as the only
    // ones, so EOF on the read end means the client let go.
    r = sd_bus_reply_method_return(m, "h", ends[1]);  // the message sends a copy
    ::close(ends[1]);
    g_inhibitors.push_back(ends[0]);
    return r;
}

int ScreenSaverInhibit(sd_bus_message* m, void*, sd_bus_error*) {
    const char* app = nullptr;
    const char* reason = nullptr;
    const int r = sd_bus_message_read(m, "ss", &app, &reason);
    if (r < 0) return r;
    const std::uint32_t cookie = g_nextCookie++;
    Record(std::string("ScreenSaver.Inhibit app=") + app + " reason=" + reason +
           " cookie=" + std::to_string(cookie));
    return sd_bus_reply_method_return(m, "u", cookie);
}

int ScreenSaverUnInhibit(sd_bus_message* m, void*, sd_bus_error*) {
    std::uint32_t cookie = 0;
    const int r = sd_bus_message_read(m, "u", &cookie);
    if (r < 0) return r;
    Record("ScreenSaver.UnInhibit cookie=" + std::to_string(cookie));
    return sd_bus_reply_method_return(m, "");
}

const sd_bus_vtable kLoginVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Inhibit", "ssss", "h", LoginInhibit, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END,
};

const sd_bus_vtable kScreenSaverVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Inhibit", "ss", "u", ScreenSaverInhibit, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("UnInhibit", "u", "", ScreenSaverUnInhibit, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END,
};

// Turns a negative sd-bus return into its errno text and gives main exit status 1.
int Fail(const char* what, int r) {
    std::fprintf(stderr, "fake power service: %s: %s\n", what, std::strerror(-r));
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    // The screensaver is served unless the third argument is exactly --no-screensaver.
    const bool screenSaver = !(argc > 3 && std::strcmp(argv[3], "--no-screensaver") == 0);
    g_record = ::open(argv[2], O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (g_record < 0) return 2;

    sd_bus* bus = nullptr;
    // Each step runs only if every earlier one succeeded, so r holds the first failure.
    // negotiate_fds is needed for the Inhibit reply to carry a descriptor.
    int r = sd_bus_new(&bus);
    if (r >= 0) r = sd_bus_set_address(bus, argv[1]);
    if (r >= 0) r = sd_bus_set_bus_client(bus, 1);
    if (r >= 0) r = sd_bus_negotiate_fds(bus, 1);
    if (r >= 0) r = sd_bus_start(bus);
    if (r < 0) return Fail("connect", r);

    r = sd_bus_add_object_vtable(bus, nullptr, "/org/freedesktop/login1",
                                 "org.freedesktop.login1.Manager", kLoginVtable, nullptr);
    if (r >= 0) r = sd_bus_request_name(bus, "org.freedesktop.login1", 0);
    if (r >= 0 && screenSaver) {
        r = sd_bus_add_object_vtable(bus, nullptr, "/org/freedesktop/ScreenSaver",
                                     "org.freedesktop.ScreenSaver", kScreenSaverVtable, nullptr);
        if (r >= 0) r = sd_bus_request_name(bus, "org.freedesktop.ScreenSaver", 0);
    }
    if (r < 0) return Fail("register", r);
    // "ready" is written only after every requested name is owned, so a test that waits for it can
    // call the service at once.
    Record("ready");

    for (;;) {
        // Drains every queued message before polling, since sd_bus_process returns a positive
        // value for as long as it did work.
        do {
            r = sd_bus_process(bus, nullptr);
        } while (r > 0);
        if (r < 0) return Fail("process", r);

        std::vector<pollfd> fds;
        // Slot 0 is always the bus, and slots from 1 hold the inhibitor read ends in g_inhibitors
        // order.
        fds.push_back({sd_bus_get_fd(bus), static_cast<short>(sd_bus_get_events(bus)), 0});
        for (int fd : g_inhibitors) fds.push_back({fd, POLLIN, 0});
        // The 100 ms timeout bounds how long pending bus work waits, and an interrupted poll just
        // runs the loop again.
        if (::poll(fds.data(), fds.size(), 100) < 0 && errno != EINTR) return Fail("poll", -errno);

        for (std::size_t i = 1; i < fds.size(); ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char byte;
            // Stray bytes are discarded; only EOF or a read error counts as a release.
            if (::read(fds[i].fd, &byte, 1) > 0) continue;
            Record("login1.released");
            ::close(fds[i].fd);
            // Slot i holds g_inhibitors[i - 1] because slot 0 is the bus.
            g_inhibitors.erase(g_inhibitors.begin() + static_cast<long>(i - 1));
            break;  // indices moved; poll again
        }
    }
}
