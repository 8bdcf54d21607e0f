#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ConService/FileStatusChangeListener.h"
#include "ConService/ParserHandler.h"
#include "ConService/PublishedFile.h"
#include "ConService/Format/WireFormat.h"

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

    // Takes the program's folder (platform::ExeDir) and makes sure
    // file_root/image exists under it.
    Service();
    // Stops both threads, then rewrites every record's descriptor file.
    ~Service() override;
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;

    // Set before the first start; told about existence-flag changes.
    FileStatusChangeListener* listener = nullptr;
    // Set before the first start; told once per start of each thread, on that
    // thread, whether its socket opened on `address` (FLAG_UDP_RUNNING for the
    // socket thread, FLAG_HTTP_RUNNING for the HTTP thread). It must only post.
    std::function<void(std::uint32_t runningFlag, bool opened, const std::string& address)>
        onThreadSetup;

    // Starts the service on `address`, or moves it there. False for text that
    // is not four numbers, for the address it already has (no restart), or
    // when the threads could not be launched. Whether the sockets opened
    // shows in Flags() afterwards.
    bool ChangeIp(const std::string& address);
    bool Start();
    // Ends both threads and waits for them; the flags word is 0 afterwards.
    void Stop();

    std::uint32_t Flags() const { return flags_.load(); }
    std::string Address() const;
    int ConnectedClients() const { return connected_.load(); }

    // Catalogue. Paths and names are in the narrow code page, "/" separated.
    int AddFile(const std::string& path, int type, std::string* digestOut);
    // Loads file_root/<fileName> into its list; false when it was skipped.
    bool LoadDescriptor(const std::string& fileName);
    struct FileInfo {
        std::uint8_t fileFlag = 0;
        std::uint8_t thumbFlag = 0;
        std::string name;
        std::string digest;
        std::string path;
    };
    bool NextFile(int type, FileInfo* out);
    // A copy of the list's records in order; empty for an unknown type.
    std::vector<FileInfo> ListSnapshot(int type) const;
    void RemoveFile(int type, const std::string& path);
    int FileCount(int type) const;

    // Packet protocol, on the socket thread.
    void OnPacket(ClientSlot& slot, int length) override;
    int BuildCatalogueReply(int list, ClientSlot& slot, std::int32_t clientStamp);
    const unsigned char* ReplyBuffer() const { return reply_.data(); }

    const std::string& FileRoot() const { return fileRoot_; }

private:
    bool StartLocked();
    void StopLocked();
    void SocketThreadMain(std::string address);
    void HttpThreadMain(std::string address);
    bool StopRequested(std::uint32_t stopBit) const;
    void ReportSetup(std::uint32_t runningFlag, bool opened, const std::string& address) const;

    PublishedFileList* ListFor(int type);
    const PublishedFileList* ListFor(int type) const;
    // Re-tests the record's two files; true when a flag changed.
    bool RefreshFlags(PublishedFile& record) const;
    void SaveRecord(PublishedFile& record) const;
    std::string ThumbnailPath(const std::string& digest) const;
    std::size_t SerialiseList(PublishedFileList& list, bool* entryChanged);
    void SetAllStamps(std::int32_t stamp);
    std::int32_t NextStamp();

    const std::string exeDir_;
    const std::string fileRoot_;

    mutable std::mutex catalogueMutex_;
    PublishedFileList list1_;
    PublishedFileList list2_;

    // Socket thread only.
    std::vector<unsigned char> reply_;
    std::array<unsigned char, kRecvBufferSize> scratch_{};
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
    // Wakes the socket thread's poll and the HTTP thread's wait on Stop.
    int wakeFd_ = -1;
    std::mutex stopMutex_;
    std::condition_variable stopSignal_;
};

}  // namespace conservice
