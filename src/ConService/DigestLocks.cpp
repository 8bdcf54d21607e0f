/*
 * Guard blocks in its constructor until no other guard holds the same digest. It frees the digest
 * in its destructor, waking the waiters.
 */
#include "ConService/DigestLocks.h"

#include <utility>

namespace conservice {

DigestLocks::Guard::Guard(DigestLocks& locks, std::string digest)
    : locks_(locks), digest_(std::move(digest)) {
    std::unique_lock<std::mutex> lock(locks_.mutex_);
    locks_.released_.wait(lock, [this] { return locks_.busy_.count(digest_) == 0; });
    locks_.busy_.insert(digest_);
}

DigestLocks::Guard::~Guard() {
    {
        std::lock_guard<std::mutex> lock(locks_.mutex_);
        locks_.busy_.erase(digest_);
    }
    // notify_all, because waiters on every digest share one condition variable.
    locks_.released_.notify_all();
}

}  // namespace conservice
