// One QApplication on the offscreen platform for all tests of a program, so
// widget tests run without a display.
#include <gtest/gtest.h>

#include <QApplication>
#include <memory>

#include "ui/skin/SkinFont.h"

namespace {

class OffscreenApplication : public ::testing::Environment {
public:
    void SetUp() override {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app_ = std::make_unique<QApplication>(argc_, argv_);
        ui::InstallFontSubstitutes();
    }
    void TearDown() override { app_.reset(); }

private:
    int argc_ = 1;
    char name_[9] = "ui_tests";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};

// gtest owns the environment.
[[maybe_unused]] ::testing::Environment* const kRegistered =
    ::testing::AddGlobalTestEnvironment(new OffscreenApplication);

}  // namespace
