#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "ConService/Service.h"
#include "common/TestUtil.h"
#include "platform/CodePage.h"
#include "platform/AppFolders.h"

// A service whose program folder is a fresh temporary folder.
class ServiceFixture : public ::testing::Test {
protected:
    void SetUp() override {
        platform::SetDataHome(home.path());
        platform::SetNarrowCodePage("CP1252");
        service = std::make_unique<conservice::Service>();
    }
    void TearDown() override { service.reset(); }

    // Destroys the service (rewriting its descriptors) and builds a new one
    // that loads file_root like the program does at start.
    void Restart();

    std::string FileRoot() const { return home / "file_root"; }
    // A real file under the temporary folder, published path style.
    std::string MakeVideo(const std::string& name, const std::string& bytes = "video");

    testutil::TempDir home;
    std::unique_ptr<conservice::Service> service;
};
