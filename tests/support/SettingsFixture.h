/*
 * Gives each settings test a fresh temp folder holding a data home and an XDG config home, points
 * the platform layer and XDG_CONFIG_HOME at them, selects the GBK narrow code page, and clears the
 * current IP and convert path. SetUp records XDG_CONFIG_HOME and HOME before changing anything,
 * and TearDown puts them back, unsetting any that were absent, then empties the data home and the
 * code page.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/TestUtil.h"
#include "platform/CodePage.h"
#include "platform/AppFolders.h"
#include "support/AppSettings.h"
#include "support/AutoRun.h"

namespace settingstest {

// A program folder of its own, a private autostart folder and the GBK code
// page; the process-wide state is put back afterwards.
class SettingsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // HOME is saved although SetUp does not change it, so a test may set it and still have it
        // restored.
        for (const char* name : {"XDG_CONFIG_HOME", "HOME"}) {
            const char* value = std::getenv(name);
            saved_.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
        }
        std::filesystem::create_directories(home());
        std::filesystem::create_directories(xdg());
        platform::SetDataHome(home());
        platform::SetNarrowCodePage("GBK");
        ::setenv("XDG_CONFIG_HOME", xdg().c_str(), 1);
        support::SetCurrentIP("");
        support::SetConvertPath("");
    }

    void TearDown() override {
        for (const auto& [name, value] : saved_) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
        platform::SetDataHome("");
        platform::SetNarrowCodePage("");
    }

    std::string home() const { return dir_ / "home"; }
    std::string xdg() const { return dir_ / "xdg"; }
    std::string configIni() const { return home() + "/config.ini"; }
    std::string autostartEntry() const { return xdg() + "/autostart/ZorvikVRClient.desktop"; }

    testutil::TempDir dir_;

private:
    // nullopt marks a variable that was unset, so TearDown unsets it rather than setting it to an
    // empty value.
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace settingstest
