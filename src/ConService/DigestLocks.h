#pragma once

#include <condition_variable>
#include <mutex>
#include <set>
#include <string>

namespace conservice {

// Lets the file work of one digest (writing or deleting file_root/<digest>
// and its thumbnail) run one call at a time, while the file work of other
// digests and every reader of the catalogue go on. Without it a removal could
// delete the descriptor file that an add of the same path has just written.
class DigestLocks {
public:
    class Guard {
    public:
        Guard(DigestLocks& locks, std::string digest);
        ~Guard();
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;

    private:
        DigestLocks& locks_;
        const std::string digest_;
    };

private:
    std::mutex mutex_;
    std::condition_variable released_;
    std::set<std::string> busy_;
};

}  // namespace conservice
