// The catalogue operations of Service: publishing, loading, walking and
// removing records, and keeping their descriptor files.
#include <unistd.h>

#include "ConService/Format/DescriptorFile.h"
#include "ConService/Service.h"
#include "ConService/ServiceTrace.h"
#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "support/Digest.h"

namespace conservice {
namespace {

// Catalogue paths are narrow text; the file system wants native text. A path
// that cannot be converted cannot exist here.
bool NarrowPathExists(const std::string& narrowPath) {
    const auto native = platform::NarrowToNative(narrowPath);
    return native && platform::PathExists(*native);
}

}  // namespace

PublishedFileList* Service::ListFor(int type) {
    return type == 1 ? &list1_ : type == 2 ? &list2_ : nullptr;
}

const PublishedFileList* Service::ListFor(int type) const {
    return type == 1 ? &list1_ : type == 2 ? &list2_ : nullptr;
}

std::string Service::ThumbnailPath(const std::string& digest) const {
    return fileRoot_ + "/image/" + digest + ".jpg";
}

bool Service::RefreshFlags(PublishedFile& record) const {
    const std::uint8_t fileFlag = NarrowPathExists(record.path) ? 1 : 0;
    const std::uint8_t thumbFlag = platform::PathExists(ThumbnailPath(record.digest)) ? 1 : 0;
    const bool changed = fileFlag != record.fileFlag || thumbFlag != record.thumbFlag;
    record.fileFlag = fileFlag;
    record.thumbFlag = thumbFlag;
    return changed;
}

void Service::SaveRecord(PublishedFile& record) const {
    if (record.name.empty() || record.path.empty() || record.digest.size() != kDigestLength)
        return;
    RefreshFlags(record);
    const std::string bytes =
        EncodeDescriptor({record.type, record.fileFlag, record.thumbFlag, record.name,
                          record.digest, record.path});
    const std::string target = fileRoot_ + "/" + record.digest;
    if (platform::WriteFileAtomically(target, bytes)) return;
    // file_root may have been removed while the program ran.
    if (!platform::MakeDirectories(fileRoot_) || !platform::WriteFileAtomically(target, bytes))
        Trace("cannot write descriptor %s\n", target.c_str());
}

int Service::AddFile(const std::string& path, int type, std::string* digestOut) {
    const std::size_t slash = path.rfind('/');
    if (path.empty() || slash == std::string::npos) return kInvalid;
    const std::string name = path.substr(slash + 1);
    // An empty name (a path ending in "/") could never be served or saved.
    if (name.empty() || name.size() > kMaxNameBytes) return kInvalid;
    PublishedFileList* list = ListFor(type);
    if (!list) return kInvalid;

    PublishedFile record;
    record.type = static_cast<std::uint8_t>(type);
    record.name = name;
    record.digest = support::Md5Hex(path);
    record.path = path;

    std::lock_guard<std::mutex> lock(catalogueMutex_);
    if (list->Count() >= kMaxRecordsPerList) return kListFull;
    SaveRecord(record);  // also sets both existence flags
    if (digestOut) *digestOut = record.digest;
    list->Append(std::move(record));
    return kAdded;
}

bool Service::LoadDescriptor(const std::string& fileName) {
    if (fileName.size() != kDigestLength) return false;
    const auto bytes = ReadDescriptorBytes(fileRoot_ + "/" + fileName);
    if (!bytes) return false;
    const auto descriptor = ParseDescriptor(*bytes);
    // Only what AddFile could have written is taken back: anything else would
    // not fit the catalogue reply.
    if (!descriptor || descriptor->digest.size() != kDigestLength ||
        descriptor->name.size() > kMaxNameBytes)
        return false;
    PublishedFileList* list = ListFor(descriptor->type);
    if (!list) return false;

    PublishedFile record;
    record.type = descriptor->type;
    record.fileFlag = descriptor->fileFlag;
    record.thumbFlag = descriptor->thumbFlag;
    record.name = descriptor->name;
    record.digest = descriptor->digest;
    record.path = descriptor->path;

    std::lock_guard<std::mutex> lock(catalogueMutex_);
    if (list->Count() >= kMaxRecordsPerList) {
        Trace("list %d full, descriptor %s skipped\n", record.type, fileName.c_str());
        return false;
    }
    list->Append(std::move(record));
    return true;
}

bool Service::NextFile(int type, FileInfo* out) {
    PublishedFileList* list = ListFor(type);
    if (!list) return false;
    std::lock_guard<std::mutex> lock(catalogueMutex_);
    const PublishedFile* record = list->Next();
    if (!record) return false;
    if (out) *out = FileInfo{record->fileFlag, record->thumbFlag, record->name, record->digest,
                             record->path};
    return true;
}

std::vector<Service::FileInfo> Service::ListSnapshot(int type) const {
    std::vector<FileInfo> out;
    const PublishedFileList* list = ListFor(type);
    if (!list) return out;
    std::lock_guard<std::mutex> lock(catalogueMutex_);
    for (const PublishedFile& r : list->Records())
        out.push_back({r.fileFlag, r.thumbFlag, r.name, r.digest, r.path});
    return out;
}

void Service::RemoveFile(int type, const std::string& path) {
    PublishedFileList* list = ListFor(type);
    if (!list) return;
    std::lock_guard<std::mutex> lock(catalogueMutex_);
    PublishedFile removed;
    if (!list->Remove(path, &removed)) return;
    // Another record of the same path keeps the shared descriptor and thumbnail.
    for (const PublishedFileList* any : {&list1_, &list2_})
        for (const PublishedFile& other : any->Records())
            if (other.digest == removed.digest) return;
    ::unlink((fileRoot_ + "/" + removed.digest).c_str());
    ::unlink(ThumbnailPath(removed.digest).c_str());
}

int Service::FileCount(int type) const {
    const PublishedFileList* list = ListFor(type);
    if (!list) return 0;
    std::lock_guard<std::mutex> lock(catalogueMutex_);
    return list->Count();
}

}  // namespace conservice
