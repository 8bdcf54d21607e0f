// The catalogue operations of Service: publishing, loading, walking and
// removing records, and keeping their descriptor files. The catalogue lock
// is held for the lists only; every file operation runs outside it.
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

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

void DeleteIfPresent(const std::string& path) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        LogProblem("cannot delete " + path + ": " + std::strerror(errno));
}

PublishedFile RecordOf(const DescriptorRecord& descriptor) {
    PublishedFile record;
    record.type = descriptor.type;
    record.fileFlag = descriptor.fileFlag;
    record.thumbFlag = descriptor.thumbFlag;
    record.name = descriptor.name;
    record.digest = descriptor.digest;
    record.path = descriptor.path;
    return record;
}

bool IsDigestName(const std::string& name) {
    return name.size() == kDigestLength && std::all_of(name.begin(), name.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// What file_root/<name> holds for the catalogue.
struct DescriptorRead {
    enum class Kind {
        kNotDescriptor,  // another name, another file type, foreign or unfit content
        kDamaged,        // ours, but cut short
        kRecord,
    };
    Kind kind = Kind::kNotDescriptor;
    PublishedFile record;
};

// Only what AddFile could have written is taken back: a file named by its
// digest, for list 1 or 2, with a name that fits the catalogue reply.
DescriptorRead ReadDescriptorFile(const std::string& fileRoot, const std::string& name) {
    DescriptorRead read;
    const auto bytes =
        IsDigestName(name) ? ReadDescriptorBytes(fileRoot + "/" + name) : std::nullopt;
    if (!bytes) return read;
    const auto descriptor = ParseDescriptor(*bytes);
    if (!descriptor) {
        const auto* raw = reinterpret_cast<const unsigned char*>(bytes->data());
        if (HasMagic(raw, bytes->size())) read.kind = DescriptorRead::Kind::kDamaged;
        return read;
    }
    if (descriptor->digest != name || descriptor->name.size() > kMaxNameBytes ||
        (descriptor->type != 1 && descriptor->type != 2))
        return read;
    read.kind = DescriptorRead::Kind::kRecord;
    read.record = RecordOf(*descriptor);
    return read;
}

Service::FileInfo InfoOf(const PublishedFile& record) {
    return {record.fileFlag, record.thumbFlag, record.name, record.digest, record.path};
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

void Service::TestFiles(FlagCheck& check) const {
    check.fileFlag = NarrowPathExists(check.path) ? 1 : 0;
    check.thumbFlag = platform::PathExists(ThumbnailPath(check.digest)) ? 1 : 0;
}

bool Service::DigestListed(const std::string& digest) const {
    for (const PublishedFileList* list : {&list1_, &list2_})
        for (const PublishedFile& record : list->Records())
            if (record.digest == digest) return true;
    return false;
}

std::optional<std::string> Service::PublishedPath(const std::string& digest) const {
    std::lock_guard<std::mutex> lock(catalogueMutex_);
    for (const PublishedFileList* list : {&list1_, &list2_})
        for (const PublishedFile& record : list->Records())
            if (record.digest == digest) return record.path;
    return std::nullopt;
}

bool Service::SaveRecord(PublishedFile& record, std::string* why) const {
    // Nothing could be served for such a record; there is nothing to save.
    if (record.name.empty() || record.path.empty() || record.digest.size() != kDigestLength)
        return true;
    FlagCheck check{0, record.path, record.digest};
    TestFiles(check);
    record.fileFlag = check.fileFlag;
    record.thumbFlag = check.thumbFlag;
    const std::string bytes = EncodeDescriptor(
        {record.type, record.fileFlag, record.thumbFlag, record.name, record.digest, record.path});
    const std::string target = fileRoot_ + "/" + record.digest;
    std::string error;
    if (platform::WriteFileAtomically(target, bytes, &error)) return true;
    // file_root may have been removed while the program ran.
    if (!platform::MakeDirectories(fileRoot_)) {
        *why = "cannot save descriptor: cannot create the folder " + fileRoot_;
        return false;
    }
    if (platform::WriteFileAtomically(target, bytes, &error)) return true;
    *why = "cannot save descriptor: " + error;
    return false;
}

int Service::AddFile(const std::string& path, int type, std::string* digestOut,
                     std::string* whyOut) {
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
    const std::string digest = record.digest;

    const DigestLocks::Guard fileWork(digestLocks_, digest);
    {
        std::lock_guard<std::mutex> lock(catalogueMutex_);
        if (!list->HasRoom()) return kListFull;
        list->Reserve();
    }
    std::string why;
    const bool saved = SaveRecord(record, &why);  // also sets both existence flags
    {
        std::lock_guard<std::mutex> lock(catalogueMutex_);
        list->ReleaseReservation();
        if (saved) list->Append(std::move(record));
    }
    if (!saved) {
        // The caller reports it (the library logs it and shows a toast).
        if (whyOut) *whyOut = why;
        return kNotSaved;
    }
    if (digestOut) *digestOut = digest;
    return kAdded;
}

bool Service::LoadDescriptor(const std::string& fileName) {
    // A removal cannot delete the file between its reading and the append.
    const DigestLocks::Guard fileWork(digestLocks_, fileName);
    DescriptorRead read = ReadDescriptorFile(fileRoot_, fileName);
    if (read.kind != DescriptorRead::Kind::kRecord) return false;
    PublishedFileList* list = ListFor(read.record.type);

    std::lock_guard<std::mutex> lock(catalogueMutex_);
    if (!list->HasRoom()) {
        Trace("list %d full, descriptor %s skipped\n", read.record.type, fileName.c_str());
        return false;
    }
    list->Append(std::move(read.record));
    return true;
}

Service::CatalogueLoad Service::LoadCatalogue() {
    CatalogueLoad report;
    struct Candidate {
        PublishedFile record;
        bool resolves = false;
    };
    std::vector<Candidate> candidates;
    DIR* dir = ::opendir(fileRoot_.c_str());
    if (!dir) {
        LogProblem("cannot read " + fileRoot_ + ": " + std::strerror(errno));
        return report;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == ".." || name == "image") continue;
        DescriptorRead read = ReadDescriptorFile(fileRoot_, name);
        switch (read.kind) {
            case DescriptorRead::Kind::kNotDescriptor:
                ++report.notDescriptors;
                break;
            case DescriptorRead::Kind::kDamaged:
                // Ours, but cut short: the user is told, and the file is kept.
                report.damaged.push_back(name);
                break;
            case DescriptorRead::Kind::kRecord: {
                Candidate candidate;
                candidate.resolves = NarrowPathExists(read.record.path);
                candidate.record = std::move(read.record);
                candidates.push_back(std::move(candidate));
                break;
            }
        }
    }
    ::closedir(dir);

    for (const std::string& name : report.damaged)
        report.damagedKeptAs.push_back(platform::SetAsideDamaged(fileRoot_ + "/" + name));

    // Name order, as a folder listing gives it, so the lists come back the
    // same at every start; then the real entries ahead of the rest.
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        return a.record.digest < b.record.digest;
    });
    std::stable_partition(candidates.begin(), candidates.end(),
                          [](const Candidate& c) { return c.resolves; });
    std::lock_guard<std::mutex> lock(catalogueMutex_);
    for (Candidate& candidate : candidates) {
        PublishedFileList* list = ListFor(candidate.record.type);
        if (!list->HasRoom()) {
            ++report.overLimit;
            continue;
        }
        list->Append(std::move(candidate.record));
        ++report.loaded;
    }
    return report;
}

bool Service::NextFile(int type, FileInfo* out) {
    PublishedFileList* list = ListFor(type);
    if (!list) return false;
    std::lock_guard<std::mutex> lock(catalogueMutex_);
    const PublishedFile* record = list->Next();
    if (!record) return false;
    if (out) *out = InfoOf(*record);
    return true;
}

std::vector<Service::FileInfo> Service::ListSnapshot(int type) const {
    std::vector<FileInfo> snapshot;
    const PublishedFileList* list = ListFor(type);
    if (!list) return snapshot;
    std::lock_guard<std::mutex> lock(catalogueMutex_);
    snapshot.reserve(static_cast<std::size_t>(list->Count()));
    for (const PublishedFile& record : list->Records()) snapshot.push_back(InfoOf(record));
    return snapshot;
}

void Service::RemoveFile(int type, const std::string& path) {
    PublishedFileList* list = ListFor(type);
    if (!list) return;
    // AddFile names a path's records by its MD5, so this waits for an add of
    // the same path that is still writing the file deleted below.
    const DigestLocks::Guard fileWork(digestLocks_, support::Md5Hex(path));
    std::string digest;
    {
        std::lock_guard<std::mutex> lock(catalogueMutex_);
        PublishedFile removed;
        if (!list->Remove(path, &removed)) return;
        // Another record of the same path keeps the shared descriptor and thumbnail.
        if (DigestListed(removed.digest)) return;
        mediaFacts_.erase(removed.digest);
        digest = std::move(removed.digest);
    }
    DeleteIfPresent(fileRoot_ + "/" + digest);
    DeleteIfPresent(ThumbnailPath(digest));
}

int Service::FileCount(int type) const {
    const PublishedFileList* list = ListFor(type);
    if (!list) return 0;
    std::lock_guard<std::mutex> lock(catalogueMutex_);
    return list->Count();
}

}  // namespace conservice
