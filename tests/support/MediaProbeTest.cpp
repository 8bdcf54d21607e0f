/*
 * Checks ProbeMediaFile against three sample files that the suite makes once in a shared temp
 * folder: a two-second 320x240 clip and a two-second AAC sound, both made by ffmpeg, and a plain
 * text file. SetUpTestSuite only records whether ffmpeg succeeded, and SetUp stops each test that
 * would otherwise run without its samples. Every field of a result is compared as text: the
 * duration as milliseconds within 100 of 2000, the size against the file system, and width and
 * height as exact numbers or empty.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <clocale>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/TestUtil.h"
#include "support/MediaProbe.h"

namespace {

namespace fs = std::filesystem;
using support::MediaProbeResult;
using support::ProbeMediaFile;

// Sample files shared by every test of the suite, made once.
class MediaProbeTest : public ::testing::Test {
protected:
    // An ffmpeg failure is kept in the two flags instead of failing here, so each test's SetUp
    // reports it by name.
    static void SetUpTestSuite() {
        dir_ = std::make_unique<testutil::TempDir>();
        // Two seconds at 320x240 are the values the tests below expect for the clip.
        videoMade_ = testutil::MakeClip(Video(), 2, 320, 240, true);
        // A zero exit status counts as success; the path is wrapped in single quotes for the
        // shell, so the temp path must hold none.
        audioMade_ = testutil::RunCommand(
                         "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi "
                         "-i sine=frequency=440:duration=2 -c:a aac '" +
                         Audio() + "'") == 0;
        // This file gives a case the library cannot parse but can still size.
        testutil::WriteFile(Text(), "not a media file\n");
    }
    static void TearDownTestSuite() { dir_.reset(); }

    void SetUp() override {
        ASSERT_TRUE(videoMade_) << "ffmpeg could not make the sample clip";
        ASSERT_TRUE(audioMade_) << "ffmpeg could not make the sample sound";
    }

    static std::string Video() { return *dir_ / "clip.mp4"; }
    static std::string Audio() { return *dir_ / "sound.m4a"; }
    static std::string Text() { return *dir_ / "notes.txt"; }
    static std::string Size(const std::string& path) { return std::to_string(fs::file_size(path)); }

    // stoi reads only the leading digits, so "2000" or "2000.5" both give 2000; an empty string is
    // stopped first because stoi would throw on it.
    static void ExpectTwoSeconds(const std::string& duration) {
        ASSERT_FALSE(duration.empty());
        const int ms = std::stoi(duration);
        EXPECT_GE(ms, 1900) << duration;
        EXPECT_LE(ms, 2100) << duration;
    }

    // Static so the samples outlive each test; TearDownTestSuite resets it, which removes the
    // folder and everything in it.
    static std::unique_ptr<testutil::TempDir> dir_;
    static bool videoMade_;
    static bool audioMade_;
};

std::unique_ptr<testutil::TempDir> MediaProbeTest::dir_;
bool MediaProbeTest::videoMade_ = false;
bool MediaProbeTest::audioMade_ = false;

// Kept first in this file: these are the process's first probes, so all the
// threads race to load the library.
TEST_F(MediaProbeTest, ConcurrentFirstProbesAgree) {
    constexpr int kThreads = 8;
    // Sized up front so each thread writes only its own slot and no lock is needed.
    std::vector<MediaProbeResult> results(kThreads);
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            // Each thread counts itself in, then spins until all eight have, so the probes start
            // as close together as possible.
            ready.fetch_add(1);
            while (ready.load() < kThreads) std::this_thread::yield();
            results[i] = ProbeMediaFile(Video());
        });
    }
    // All threads are joined before any result is read.
    for (auto& t : threads) t.join();
    for (const auto& r : results) {
        ExpectTwoSeconds(r.Duration);
        EXPECT_EQ(r.FileSize, Size(Video()));
        EXPECT_EQ(r.Width, "320");
        EXPECT_EQ(r.Height, "240");
    }
}

TEST_F(MediaProbeTest, ReadsWhatTheFileHas) {
    const MediaProbeResult video = ProbeMediaFile(Video());
    ExpectTwoSeconds(video.Duration);
    EXPECT_EQ(video.FileSize, Size(Video()));
    EXPECT_EQ(video.Width, "320");
    EXPECT_EQ(video.Height, "240");

    const MediaProbeResult audio = ProbeMediaFile(Audio());
    ExpectTwoSeconds(audio.Duration);
    EXPECT_EQ(audio.FileSize, Size(Audio()));
    EXPECT_EQ(audio.Width, "");
    EXPECT_EQ(audio.Height, "");

    // The library still knows the size of a file it cannot parse.
    const MediaProbeResult text = ProbeMediaFile(Text());
    EXPECT_EQ(text.Duration, "");
    EXPECT_EQ(text.FileSize, Size(Text()));
    EXPECT_EQ(text.Width, "");
    EXPECT_EQ(text.Height, "");

    const MediaProbeResult missing = ProbeMediaFile(*dir_ / "missing.mp4");
    // Concatenating the four fields checks in one line that every one of them is empty.
    EXPECT_EQ(missing.Duration + missing.FileSize + missing.Width + missing.Height, "");
}

TEST_F(MediaProbeTest, OpensNonAsciiNamesUnderUtf8Locale) {
    const std::string name = *dir_ / "视频 é.mp4";
    fs::copy_file(Video(), name);
    // Copied into a string because the text that setlocale returns may be overwritten by the next
    // setlocale call.
    const std::string previous = std::setlocale(LC_CTYPE, nullptr);
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    const MediaProbeResult r = ProbeMediaFile(name);
    // The locale is put back before the checks, so a failed expectation leaves the process locale
    // as it was.
    std::setlocale(LC_CTYPE, previous.c_str());
    EXPECT_EQ(r.Width, "320");
    // The copy holds the same bytes, so its size must match the original clip's.
    EXPECT_EQ(r.FileSize, Size(Video()));
}

}  // namespace
