/*
 * Restart rebuilds the service from file_root, and MakeVideo writes a real file under the
 * temporary home.
 */
#include "ServiceFixture.h"

#include <dirent.h>

#include <filesystem>

void ServiceFixture::Restart() {
    // The reset comes first so the old service rewrites its descriptors before the new one reads
    // them.
    service.reset();
    service = std::make_unique<conservice::Service>();
    DIR* dir = ::opendir(FileRoot().c_str());
    ASSERT_NE(dir, nullptr);
    while (const dirent* entry = ::readdir(dir)) service->LoadDescriptor(entry->d_name);
    ::closedir(dir);
}

std::string ServiceFixture::MakeVideo(const std::string& name, const std::string& bytes) {
    std::filesystem::create_directories(home / "videos");
    const std::string path = home / ("videos/" + name);
    testutil::WriteFile(path, bytes);
    return path;
}
