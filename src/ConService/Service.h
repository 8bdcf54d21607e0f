#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "ConService/ClientLimits.h"
#include "ConService/DigestLocks.h"
#include "ConService/FileStatusChangeListener.h"
#include "ConService/Format/WireFormat.h"
#include "ConService/HttpServer/HttpFeed.h"
#include "ConService/MediaFacts.h"
#include "ConService/ParserHandler.h"
#include "ConService/PublishedFile.h"

namespace conservice {

class LanServer;

// The LAN media service: the two published catalogues, the socket thread
// (discovery broadcast and the catalogue protocol on TCP 11718) and the HTTP
// thread (the media on 11717), both bound to one IPv4 address.
class Service : public ParserHandler {
public:
    static constexpr std::uint32_t FLAG_UDP_RUNNING = 0x1;
    static constexpr std::uint32_t FLAG_HTTP_RUNNING = 0x2;
    static constexpr std::uint32_t FLAG_UDP_STOP = 0x4;
    static constexpr std::uint32_t FLAG_HTTP_STOP = 0x8;

    // Results of AddFile.
    static constexpr int kAdded = 0;
    static constexpr int kListFull = 1;
    static constexpr int kInvalid = 2;
    // The descriptor file could not be written, so the HTTP server could not
    // find the file: nothing is published.
    static constexpr int kNotSaved = 3;

    // Takes the program's folder (platform::ExeDir) and makes sure
    // file_root/image exists under it. A folder it cannot make, or a wake-up
    // event it cannot get, is logged; without the event the service does not
    // start (Start and ChangeIp return false).
    Service();
    // Stops both threads, then rewrites every record's descriptor file.
    ~Service() override;
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;

    // Set before the first start; told about existence-flag changes, on the
    // socket thread, after the catalogue lock is released.
    FileStatusChangeListener* listener = nullptr;
    // Set before the first start; told by each thread, on that thread,
    // whether its socket opened on `address` (FLAG_UDP_RUNNING for the socket
    // thread, FLAG_HTTP_RUNNING for the HTTP thread). A thread whose socket
    // cannot open (a port taken by another program, say) reports that with
    // `why` (the port and the system's reason) and tries again every
    // kBindRetry until it opens, when it reports again, or until a stop.
    // A failure is told again only when its reason changes. It must only post.
    std::function<void(std::uint32_t runningFlag, bool opened, const std::string& address,
                       const std::string& why)>
        onThreadSetup;
    // Set before a start; read by the socket thread as it starts.
    ClientLimits clientLimits;

    static constexpr std::chrono::seconds kBindRetry{3};

    // Starts the service on `address`, or moves it there. False for text that
    // is not four numbers, for the address it already has (no restart),
    // without a wake-up event (logged; nothing changes), or when the threads
    // could not be launched. Whether the sockets opened shows in Flags()
    // afterwards.
    bool ChangeIp(const std::string& address);
    bool Start();
    // Ends both threads and waits for them; the flags word is 0 afterwards.
    void Stop();

    std::uint32_t Flags() const { return flags_.load(); }
    std::string Address() const;
    int ConnectedClients() const { return connected_.load(); }

    // Catalogue. Paths and names are in the narrow code page, "/" separated.
    // The lock guards the lists only: descriptor writes, deletions and the
    // existence tests run outside it, so phones and the UI never wait on the
    // disk. Adds and removals of one path run their file work in turn.
    //
    // Publishes `path` in list `type` (1 or 2) and writes its descriptor file.
    // Returns kAdded (the digest goes to digestOut), kListFull, kInvalid, or
    // kNotSaved with a short English reason in whyOut, for the caller to report.
    int AddFile(const std::string& path, int type, std::string* digestOut,
                std::string* whyOut = nullptr);
    // Loads file_root/<fileName> into its list; false when it was skipped.
    bool LoadDescriptor(const std::string& fileName);
    // What a start-up load of file_root found.
    struct CatalogueLoad {
        int loaded = 0;
        int notDescriptors = 0;  // other names, other file types, foreign content
        int overLimit = 0;       // descriptors past a full list
        // Descriptor files that broke off (a record cut short): each is set
        // aside as "<digest>.damaged-<time>", or left as it is when that failed.
        std::vector<std::string> damaged;
        std::vector<std::string> damagedKeptAs;  // same order; "" when not moved
    };
    // Loads every descriptor of file_root. Records whose video exists come
    // first, so that junk cannot push them out of a list; the rest follow
    // while the list has room.
    CatalogueLoad LoadCatalogue();
    struct FileInfo {
        std::uint8_t fileFlag = 0;
        std::uint8_t thumbFlag = 0;
        std::string name;
        std::string digest;
        std::string path;
    };
    // The shared walking cursor: two walkers take turns on it. Prefer
    // ListSnapshot.
    bool NextFile(int type, FileInfo* out);
    // A copy of the list's records in order; empty for a type other than 1, 2.
    std::vector<FileInfo> ListSnapshot(int type) const;
    void RemoveFile(int type, const std::string& path);
    int FileCount(int type) const;

    // Packet protocol, on the socket thread.
    void OnPacket(ClientSlot& slot, int length) override;
    int BuildCatalogueReply(int list, ClientSlot& slot, std::int32_t clientStamp);
    const unsigned char* ReplyBuffer() const { return reply_.data(); }

    const std::string& FileRoot() const { return fileRoot_; }
    // The path the record of `digest` names (lists 1 and 2), or nullopt: what
    // the HTTP server may serve as /<digest>. Called from its threads.
    std::optional<std::string> PublishedPath(const std::string& digest) const;

    // The library tells what it measured of a published video; ignored for
    // a digest no list has. Dropped with the digest's last record.
    void SetMediaFacts(const std::string& digest, const MediaFacts& facts);
    // Both lists in order with their facts, names in UTF-8: what the feed and
    // the browser page show. Called from the HTTP server's threads.
    std::vector<httpserver::FeedItem> FeedItems() const;

private:
    bool StartLocked();
    void StopLocked();
    void SocketThreadMain(std::string address);
    void HttpThreadMain(std::string address);
    bool StopRequested(std::uint32_t stopBit) const;
    // Waits up to kBindRetry for a stop; true when one was asked for.
    bool WaitForStop(std::uint32_t stopBit);
    void ReportSetup(std::uint32_t runningFlag, bool opened, const std::string& address,
                     const std::string& why = {}) const;

    bool EnsureWakeFd();

    // A record's existence flags, tested without the lock and written back
    // to the record of the same id, if it is still listed.
    struct FlagCheck {
        std::uint64_t id = 0;
        std::string path;
        std::string digest;
        std::uint8_t fileFlag = 0;
        std::uint8_t thumbFlag = 0;
    };

    PublishedFileList* ListFor(int type);
    const PublishedFileList* ListFor(int type) const;
    // Tests the record's two files (a stat each) and stores the flags.
    void TestFiles(FlagCheck& check) const;
    // Refreshes the flags and writes the descriptor file, without the
    // catalogue lock; the caller keeps other file work of the digest away
    // (its digest lock, or the destructor's sole use). False with the reason
    // when the file could not be written.
    bool SaveRecord(PublishedFile& record, std::string* why) const;
    // True when a record of either list has this digest; caller holds the lock.
    bool DigestListed(const std::string& digest) const;
    std::string ThumbnailPath(const std::string& digest) const;
    // Socket thread: the three steps of a reply's refresh and serialisation.
    void TakeFlagChecks(const PublishedFileList& list);
    std::size_t SerialiseList(PublishedFileList& list, bool* entryChanged);
    void TellListener();
    void SetAllStamps(std::int32_t stamp);
    std::int32_t NextStamp();

    const std::string exeDir_;
    const std::string fileRoot_;

    mutable std::mutex catalogueMutex_;
    PublishedFileList list1_;
    PublishedFileList list2_;
    std::unordered_map<std::string, MediaFacts> mediaFacts_;  // by digest
    DigestLocks digestLocks_;

    // Socket thread only.
    std::vector<unsigned char> reply_;
    std::array<unsigned char, kRecvBufferSize> scratch_{};
    std::vector<FlagCheck> flagChecks_;
    std::vector<PublishedFile> statusChanges_;
    LanServer* server_ = nullptr;
    std::int32_t lastStamp_ = 0;

    std::atomic<std::uint32_t> flags_{0};
    std::atomic<int> connected_{0};

    // Start, Stop and ChangeIp run one at a time.
    std::mutex lifecycleMutex_;
    mutable std::mutex addressMutex_;
    std::string address_;
    std::thread socketThread_;
    std::thread httpThread_;
    // Wakes the socket thread's poll and the threads' waits on Stop.
    int wakeFd_ = -1;
    std::mutex stopMutex_;
    std::condition_variable stopSignal_;
};

}  // namespace conservice
