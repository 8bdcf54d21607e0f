#pragma once

#include <sys/types.h>

#include <mutex>
#include <string>
#include <vector>

namespace platform {

// How a child ended, or why it never ran.
struct ChildOutcome {
    enum class Kind {
        NotStarted,     // Start was not called or has not succeeded
        Running,        // started and not reaped yet
        CouldNotStart,  // the program could not be executed: `error` is the errno
        Crashed,        // ended by a signal: `signal`; `killed` when it was our Kill
        Exited,         // ended normally: `exitCode`
    };
    Kind kind = Kind::NotStarted;
    int exitCode = 0;
    int signal = 0;
    int error = 0;
    bool killed = false;

    // "exited 3", "crashed 11 (killed)", "could not start: No such file or directory"
    std::string Describe() const;
};

// Runs one program as a child: program and argument list, no shell. Its
// standard output and standard error go to one pipe, in the order they were
// written; standard input is /dev/null; no other descriptor of ours is passed
// on. The caller reads the output in chunks (ffmpeg ends its progress lines
// with "\r", so chunks are not lines), sees the end as the pipe closing, then
// collects the exit status with Wait.
//
// The child dies with the program: it gets SIGKILL when the process ends in
// any way, kill -9 included (see SpawnThread for how), so no transcoder goes
// on writing a file that nothing will record.
//
// Kill may be called from any thread while another one blocks in Read or Wait;
// it only ever signals this object's own child, never a recycled pid. The
// destructor kills and reaps a child still running, so none is left a zombie.
class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts `program` with `args` (argv[1...]; argv[0] is `program`). A
    // program without "/" is looked up in PATH. False when it could not be
    // started; outcome() then says CouldNotStart and why. Call once per object.
    bool Start(const std::string& program, const std::vector<std::string>& args);

    enum class ReadResult { Data, Timeout, End };
    // Waits for the next chunk of output, at most `maxBytes` of it (the
    // transcoder reads 4095 at a time), and replaces `chunk` with it. End when
    // the pipe has closed (every writer has gone) or was never opened; Timeout
    // when `timeoutMs` >= 0 passed without output.
    ReadResult Read(std::string& chunk, std::size_t maxBytes = 4095, int timeoutMs = -1);

    // Sends SIGKILL to the child if it has not been reaped yet.
    void Kill();

    // Blocks until the child has ended, reaps it and returns how it ended.
    // Read to End first (or Kill): a child blocked on a full pipe never ends.
    ChildOutcome Wait();

    // The outcome known so far, without waiting.
    ChildOutcome outcome() const;

    // The child's pid, 0 before a successful Start.
    pid_t pid() const { return pid_; }

private:
    void CloseOutput();

    pid_t pid_ = 0;
    int output_ = -1;  // read end of the merged pipe

    mutable std::mutex mutex_;
    ChildOutcome outcome_;  // guarded by mutex_; Running until reaped
    bool killed_ = false;   // guarded by mutex_
    std::mutex waitMutex_;  // one reaper at a time
};

}  // namespace platform
