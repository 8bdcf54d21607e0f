/*
 * Runs a local reply server for tests. The constructor makes a temporary folder with certificates
 * made by the openssl command line, points environment variables at the trusted ones, then spawns
 * a python3 script and reads the ports it prints on its first stdout line. Replies, redirects and
 * recorded requests pass through files under the root folder: SetReply and SetRedirect write
 * `path`, `path`.status and `path`.location, and LastRequest and LastPeerPort read `path`.request
 * and `path`.peer. Running holds only once the spawn succeeded and a nonzero HTTPS port was read;
 * the destructor ends and reaps the child and unsets ZORVIK_CA_FILE.
 */
#include "common/ReplyServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sstream>

extern char** environ;

namespace testutil {
namespace {

// Configuration for `openssl ca`. copy_extensions carries the subjectAltName from the request into
// the certificate, and unique_subject = no lets certificates share a subject. The database and
// serial files named here are reset by each MakeCertificate call.
const char kCaConfig[] = R"([ca]
default_ca = here
[here]
database = index.txt
new_certs_dir = .
serial = serial
default_md = sha256
policy = any
copy_extensions = copy
unique_subject = no
[any]
commonName = supplied
)";

// A self-signed certificate `name`.pem / `name`.key with the given dates
// (YYYYMMDDHHMMSSZ), made with `openssl ca -selfsign` so that the valid and
// the expired certificates differ only where intended.
bool MakeCertificate(const std::string& dir, const std::string& name, const std::string& host,
                     const std::string& altName, const std::string& start, const std::string& end) {
    // Every certificate starts from serial 01 and an empty index, because both files are reset
    // first. The command makes a P-256 key without a passphrase and a request with the CN and
    // subjectAltName, then signs it with its own key. Only `dir` is quoted, so name, host and
    // altName must contain no shell specials.
    const std::string cmd =
        "cd '" + dir + "' && : > index.txt && echo 01 > serial && " +
        "openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout " + name +
        ".key -out " + name + ".csr -subj /CN=" + host + " -addext subjectAltName=" + altName +
        " && openssl ca -batch -notext -config ca.cnf -selfsign -keyfile " + name + ".key -in " +
        name + ".csr -out " + name + ".pem -startdate " + start + " -enddate " + end;
    std::string output;
    // RunCommand merges stderr into the output, so openssl's complaint is what gets printed on
    // failure.
    const int status = RunCommand(cmd, &output);
    if (status != 0) {
        std::fprintf(stderr, "certificate %s: %s\n", name.c_str(), output.c_str());
    }
    return status == 0;
}

// Formats `when` as UTC in openssl's date form: 0 becomes "19700101000000Z". The 32 bytes hold the
// 15 characters and the terminator.
std::string Stamp(std::time_t when) {
    char text[32];
    std::tm tm{};
    gmtime_r(&when, &tm);
    std::strftime(text, sizeof text, "%Y%m%d%H%M%SZ", &tm);
    return text;
}

}  // namespace

ReplyServer::ReplyServer() {
    const std::string certs = dir_ / "certs";
    const std::string root = dir_ / "root";
    // On any early return pid_ stays -1, so Running is false and each test's SetUp fails its
    // assertion.
    if (RunCommand("mkdir -p '" + certs + "' '" + root + "'") != 0) {
        return;
    }
    WriteFile(certs + "/ca.cnf", kCaConfig);
    const std::time_t now = std::time(nullptr);
    // Valid from one day before now to two days after it, while the expired certificate gets fixed
    // dates long past.
    const std::string from = Stamp(now - 86400);
    const std::string until = Stamp(now + 2 * 86400);
    // Clients check the host name: the certificates for this machine name
    // the address the tests connect to, and "localhost".
    const std::string local = "IP:127.0.0.1,DNS:localhost";
    if (!MakeCertificate(certs, "good", "127.0.0.1", local, from, until) ||
        !MakeCertificate(certs, "other", "other.example", "DNS:other.example", from, until) ||
        !MakeCertificate(certs, "expired", "127.0.0.1", local, "20200101000000Z",
                         "20200201000000Z") ||
        !MakeCertificate(certs, "untrusted", "127.0.0.1", local, from, until)) {
        return;
    }
    // The bundle holds good, other and expired but not untrusted. Only the untrusted listener
    // fails on its chain; other fails on its host name and expired on its dates.
    WriteFile(certs + "/trusted.pem", ReadFile(certs + "/good.pem") +
                                          ReadFile(certs + "/other.pem") +
                                          ReadFile(certs + "/expired.pem"));
    // no_proxy is set in both cases because clients read either spelling, so a proxy set in the
    // environment is bypassed for loopback.
    setenv("ZORVIK_CA_FILE", (certs + "/trusted.pem").c_str(), 1);
    setenv("no_proxy", "127.0.0.1,localhost", 1);
    setenv("NO_PROXY", "127.0.0.1,localhost", 1);

    // The child's stdout goes into the pipe. The parent closes its copy of the write end after the
    // spawn, so the read below sees end of file if the child exits without printing.
    int out[2];
    if (pipe(out) != 0) {
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    const std::string script = ZORVIK_REPLY_SERVER;
    const std::string good = certs + "/good.pem:" + certs + "/good.key";
    const std::string other = certs + "/other.pem:" + certs + "/other.key";
    const std::string expired = certs + "/expired.pem:" + certs + "/expired.key";
    const std::string untrusted = certs + "/untrusted.pem:" + certs + "/untrusted.key";
    // The pairs are "cert:key", given in the order good, other, expired, untrusted. The "-" stands
    // where the port line has the plain HTTP port: https, other, expired, http, untrusted.
    const char* argv[] = {"python3",    script.c_str(),    root.c_str(),
                          good.c_str(), other.c_str(),     expired.c_str(),
                          "-",          untrusted.c_str(), nullptr};
    const int rc =
        posix_spawnp(&pid_, "python3", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (rc != 0) {
        pid_ = -1;
        close(out[0]);
        return;
    }
    std::string line;
    char c = 0;
    // Reads one byte at a time up to the first newline, consuming nothing past the port line. This
    // blocks until the script prints the line or closes stdout. Any ports it fails to read stay 0.
    while (read(out[0], &c, 1) == 1 && c != '\n') {
        line += c;
    }
    close(out[0]);
    std::istringstream(line) >> httpsPort_ >> otherPort_ >> expiredPort_ >> httpPort_ >>
        untrustedPort_;
}

ReplyServer::~ReplyServer() {
    if (pid_ > 0) {
        // The child is reaped here, before the member dir_ is destroyed and its folder removed.
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    unsetenv("ZORVIK_CA_FILE");
}

std::string ReplyServer::HttpsUrl(std::string_view path) const {
    return "https://127.0.0.1:" + std::to_string(httpsPort_) + "/" + std::string(path);
}
std::string ReplyServer::OtherHostUrl(std::string_view path) const {
    return "https://127.0.0.1:" + std::to_string(otherPort_) + "/" + std::string(path);
}
std::string ReplyServer::ExpiredUrl(std::string_view path) const {
    return "https://127.0.0.1:" + std::to_string(expiredPort_) + "/" + std::string(path);
}
std::string ReplyServer::HttpUrl(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(httpPort_) + "/" + std::string(path);
}
std::string ReplyServer::UntrustedUrl(std::string_view path) const {
    return "https://127.0.0.1:" + std::to_string(untrustedPort_) + "/" + std::string(path);
}

std::string ReplyServer::CertFile(std::string_view name) const {
    return dir_ / "certs" + "/" + std::string(name) + ".pem";
}

void ReplyServer::SetRedirect(std::string_view path, std::string_view location) {
    // Parent folders are made first: "a/b" writes root/a/b.location.
    const std::string file = dir_ / "root" + "/" + std::string(path);
    RunCommand("mkdir -p \"$(dirname '" + file + "')\"");
    WriteFile(file + ".location", location);
}

// A status file exists only for non-200 statuses, so setting 200 removes a stale one. Removing
// `.request` makes LastRequest return "" until a new request file appears.
void ReplyServer::SetReply(std::string_view path, std::string_view body, int status) {
    const std::string file = dir_ / "root" + "/" + std::string(path);
    RunCommand("mkdir -p \"$(dirname '" + file + "')\"");
    WriteFile(file, body);
    const std::string statusFile = file + ".status";
    if (status != 200) {
        WriteFile(statusFile, std::to_string(status));
    } else {
        std::remove(statusFile.c_str());
    }
    std::remove((file + ".request").c_str());
}

std::string ReplyServer::LastRequest(std::string_view path) const {
    const std::string file = dir_ / "root" + "/" + std::string(path) + ".request";
    return FileExists(file) ? ReadFile(file) : std::string();
}

std::string ReplyServer::LastPeerPort(std::string_view path) const {
    const std::string file = dir_ / "root" + "/" + std::string(path) + ".peer";
    return FileExists(file) ? ReadFile(file) : std::string();
}

// Binding port 0 on loopback lets the kernel choose a free port, which getsockname reports;
// closing releases it. Returns 0 when socket, bind or getsockname fails.
int UnusedPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof addr;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length) == 0) {
        port = ntohs(addr.sin_port);
    }
    close(fd);
    return port;
}

// Shared by every test of a suite: set in SetUpTestSuite and reset in TearDownTestSuite.
std::unique_ptr<ReplyServer> ReplyServerTest::server_;

}  // namespace testutil
