// The catalogue protocol of Service, run on the socket thread.
#include <time.h>

#include <algorithm>
#include <cstring>

#include "ConService/ClientSlot.h"
#include "ConService/LanServer.h"
#include "ConService/Service.h"
#include "ConService/ServiceTrace.h"

namespace conservice {
namespace {

constexpr unsigned char kGenericReply[10] = {0x77, 0x71, 0x6D, 0x78, 0x01, 0xFF, 0xFF, 0, 0, 0};
constexpr std::size_t kReplyOverhead = 19;  // header, stamp, count, trailer

// Milliseconds since 1970 in 32-bit wrap-around arithmetic.
std::int32_t ClockStamp() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const std::uint32_t ms = static_cast<std::uint32_t>(now.tv_sec) * 1000u +
                             static_cast<std::uint32_t>(now.tv_nsec / 1000000);
    return static_cast<std::int32_t>(ms);
}

}  // namespace

std::int32_t Service::NextStamp() {
    std::int32_t stamp = ClockStamp();
    // Two changes in one millisecond must still give a new stamp, or a client
    // holding the old one would never see the second change.
    if (stamp == lastStamp_) stamp = static_cast<std::int32_t>(static_cast<std::uint32_t>(stamp) + 1);
    if (stamp == 0) stamp = 1;
    lastStamp_ = stamp;
    return stamp;
}

void Service::OnPacket(ClientSlot& slot, int length) {
    if (length <= 0) return;
    TraceHexDump("请求数据", slot.buffer, static_cast<std::size_t>(length));

    // Bytes past the received length are zero: the buffer is cleared before
    // every receive.
    const unsigned char* p = slot.buffer;
    if (HasMagic(p, kRecvBufferSize) && p[4] == kVersion) {
        const std::uint16_t command = GetU16(p + 5);
        if (command == CMD_LIST_SOURCE || command == CMD_LIST_CONVERTED) {
            const auto clientStamp = static_cast<std::int32_t>(GetU32(p + 7));
            const int list = command == CMD_LIST_SOURCE ? 1 : 2;
            const int size = BuildCatalogueReply(list, slot, clientStamp);
            if (size > 0) slot.Send(reply_.data(), size);
            return;
        }
        // CMD_RESERVED carries a 32-byte field and a number that mean nothing
        // to us; it gets the generic reply like any unknown command.
    }
    slot.Send(kGenericReply, sizeof kGenericReply);
}

int Service::BuildCatalogueReply(int list, ClientSlot& slot, std::int32_t clientStamp) {
    PublishedFileList* records = ListFor(list);
    if (!records) return 0;

    // The existence tests stat the disk: they run between two short holds of
    // the lock, on copies, so adds, walks and removals need not wait for them.
    {
        std::lock_guard<std::mutex> lock(catalogueMutex_);
        TakeFlagChecks(*records);
    }
    for (FlagCheck& check : flagChecks_) TestFiles(check);
    std::size_t bodySize;
    {
        std::lock_guard<std::mutex> lock(catalogueMutex_);
        const std::size_t needed = records->ByteTotal() + kReplyOverhead;
        if (reply_.size() < needed) reply_.resize(needed);
        bool entryChanged = false;
        bodySize = SerialiseList(*records, &entryChanged);
        if (records->Changed() || entryChanged) {
            records->ClearChanged();
            SetAllStamps(NextStamp());
        }
        if (slot.stamp == 0) slot.stamp = NextStamp();
    }
    TellListener();

    unsigned char* out = reply_.data();
    std::memcpy(out, kMagic, 4);
    out[4] = kVersion;
    PutU16(out + 5, static_cast<std::uint16_t>(list == 1 ? CMD_LIST_SOURCE : CMD_LIST_CONVERTED));
    PutU32(out + 7, static_cast<std::uint32_t>(slot.stamp));
    std::size_t size = 11;
    if (clientStamp != slot.stamp) {
        std::memcpy(out + size, scratch_.data(), bodySize);
        size += bodySize;
    }
    std::memcpy(out + size, kTrailer, 4);
    return static_cast<int>(size + 4);
}

void Service::TakeFlagChecks(const PublishedFileList& list) {
    // Assigning into the kept entries reuses their strings' storage.
    std::size_t n = 0;
    for (const PublishedFile& record : list.Records()) {
        if (record.name.empty() || record.digest.size() != kDigestLength) continue;
        if (n == flagChecks_.size()) flagChecks_.emplace_back();
        FlagCheck& check = flagChecks_[n++];
        check.id = record.id;
        check.path = record.path;
        check.digest = record.digest;
    }
    flagChecks_.resize(n);
}

std::size_t Service::SerialiseList(PublishedFileList& list, bool* entryChanged) {
    unsigned char* out = scratch_.data();
    PutU32(out, static_cast<std::uint32_t>(list.Count()));
    std::size_t pos = 4;
    // Ids rise along the list, so one pass pairs each record with its check.
    // A record added since the checks were taken has flags just as fresh; one
    // removed since has no record left to update.
    auto check = flagChecks_.cbegin();
    for (PublishedFile& record : list.Records()) {
        while (check != flagChecks_.cend() && check->id < record.id) ++check;
        bool changed = false;
        if (check != flagChecks_.cend() && check->id == record.id) {
            changed = check->fileFlag != record.fileFlag || check->thumbFlag != record.thumbFlag;
            record.fileFlag = check->fileFlag;
            record.thumbFlag = check->thumbFlag;
        }
        const std::size_t entrySize = record.EntrySize();
        // Records are at most 35 with names of at most 60 bytes, so this holds.
        if (pos + entrySize > scratch_.size()) break;
        out[pos] = record.fileFlag;
        out[pos + 1] = record.thumbFlag;
        PutU16(out + pos + 2, static_cast<std::uint16_t>(record.name.size()));
        std::memcpy(out + pos + 4, record.name.data(), record.name.size());
        PutU16(out + pos + 4 + record.name.size(), static_cast<std::uint16_t>(kDigestLength));
        // Digests of records we keep are always 32 characters.
        std::memset(out + pos + 6 + record.name.size(), 0, kDigestLength);
        std::memcpy(out + pos + 6 + record.name.size(), record.digest.data(),
                    std::min(record.digest.size(), kDigestLength));
        pos += entrySize;
        if (changed) {
            if (listener) statusChanges_.push_back(record);
            *entryChanged = true;
        }
    }
    return pos;
}

// The listener runs without the lock: a slow one holds up this reply only,
// and it may use the catalogue operations itself.
void Service::TellListener() {
    for (const PublishedFile& record : statusChanges_)
        listener->OnFileStatusChanged(record.type, record.fileFlag, record.thumbFlag, record.name,
                                      record.digest, record.path);
    statusChanges_.clear();
}

void Service::SetAllStamps(std::int32_t stamp) {
    if (!server_) return;
    for (ClientSlot& slot : server_->Slots())
        if (!slot.Free()) slot.stamp = stamp;
}

}  // namespace conservice
