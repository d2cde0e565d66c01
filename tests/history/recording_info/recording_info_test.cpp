// What a recording's tooltip shows: read from a real recording, from a file
// that is no recording, from names that must never be opened, and read on
// the loader's thread.

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "foundation/common/path_spec.h"
#include "history/recording_info/recording_info.h"
#include "platform/messages/message_layer_startup.h"
#include "platform/messages/message_loop.h"
#include "platform/messages/messages.h"
#include "tests/recording/wmv/wmv_test_support.h"
#include "tests/support/startup_environment.h"

namespace fs = std::filesystem;

// Starts the message layer for this test binary; the loader test below creates a window handle and
// runs the message loop, both from that layer's headers.
VANTYRA_TEST_STARTUP(CMessageLayerStartup);

namespace {

// Upper bound for each wait below on the loader's thread: 30 000 ms.
constexpr DWORD kTimeoutMs = 30000;

// Test paths are UTF-8 std::strings, and the code under test takes wxString.
wxString W(const std::string& path) { return wxString::FromUTF8(path); }

// The expected size text comes from the file's real size on disk, so the tests don't depend on how
// many bytes the writer produced.
wxString FormatByteSizeTextFor(const std::string& path) { return FormatByteSizeText(fs::file_size(path)); }

// A 1280 x 720 recording of 3 s (60 frames of 50 ms).
std::string MakeRecording(const wmvtest::TempDir& dir)
{
    wmvtest::RecordingSpec spec;
    spec.width = 1280;
    spec.height = 720;
    spec.frames = 60;
    const std::string path = dir.File("take.wmv");
    // A write failure is reported with EXPECT, not ASSERT, because gtest's ASSERT cannot be used
    // in a function that returns a value; a bad write then shows as failures further on.
    const std::string error = wmvtest::WriteRecording(path, spec);
    EXPECT_EQ(error, "");
    return path;
}

TEST(RecordingInfo, ARecordingGivesItsFirstFrameLengthAndFrameSize)
{
    wmvtest::TempDir dir;
    const std::string path = MakeRecording(dir);
    CRecordingInfo info;
    // With icon size 16 the box stays at the 256 x 256 setting; a 1280 x 720 frame fitted into it
    // keeps its 16:9 shape, so it comes out 256 x 144 (720 * 256 / 1280).
    ASSERT_TRUE(ReadRecordingInfo(W(path), GetThumbnailBox(SIZE{256, 256}, 16), &info));
    EXPECT_EQ(info.picture.GetWidth(), 256);
    EXPECT_EQ(info.picture.GetHeight(), 144);
    // 60 frames of 50 ms each make 3000 ms, which is 3 whole seconds.
    EXPECT_EQ(info.lengthSeconds, 3);
    const wxString size = FormatByteSizeTextFor(path);
    EXPECT_EQ(DescribeRecording(info), "Size: " + size + "\nLength: 00:00:03\nFrame: 1280x720");
}

TEST(RecordingInfo, AFileWithoutPictureGivesItsLinesAndNamesThatAreNoFilesGiveNothing)
{
    wmvtest::TempDir dir;
    // The text "not a recording" is 15 bytes, which gives the "15.00 B" below.
    std::ofstream(dir.File("notes.wmv")) << "not a recording";
    CRecordingInfo info;
    // A readable file that cannot be decoded still counts as read: it keeps its size, but its
    // picture, length and frame stay empty or zero.
    ASSERT_TRUE(ReadRecordingInfo(W(dir.File("notes.wmv")), SIZE{256, 256}, &info));
    EXPECT_TRUE(info.picture.IsEmpty());
    EXPECT_EQ(DescribeRecording(info), "Size: 15.00 B\nLength: 00:00:00\nFrame: 0x0");

    // A pipe would block whoever opens it: it is never opened.
    ASSERT_EQ(::mkfifo(dir.File("pipe.wmv").c_str(), 0600), 0);
    // Covers a pipe, an absent file, a folder and a bare relative name. The same info is reused
    // from the successful read above, so the empty description also shows that a failed read
    // clears what was there.
    for (const std::string& name : {dir.File("pipe.wmv"), dir.File("missing.wmv"), dir.path(), std::string("take.wmv")}) {
        EXPECT_FALSE(ReadRecordingInfo(W(name), SIZE{256, 256}, &info)) << name;
        EXPECT_EQ(DescribeRecording(info), "") << name;
    }
}

TEST(RecordingInfo, LongAndLargeRecordingsAreDescribedWhole)
{
    CRecordingInfo info;
    // 5 << 30 bytes is past 32 bits, and it prints as "5.00 GB", so the size units here are steps
    // of 1024.
    info.sizeText = FormatByteSizeText(5ull << 30);
    info.hasRecording = true;
    // 25 * 3600 + 61 = 90 061 s, which prints as 25:01:01: hours go past 24 instead of wrapping.
    info.lengthSeconds = 25 * 3600 + 61;
    info.frameWidth = 1920;
    info.frameHeight = 1080;
    EXPECT_EQ(DescribeRecording(info), "Size: 5.00 GB\nLength: 25:01:01\nFrame: 1920x1080");
}

TEST(RecordingInfo, ThePictureBoxFollowsTheSettingAndTheIconSizeWithinBounds)
{
    // The box scales the setting by icon size / 16: 20 gives 256 * 20 / 16 = 320. A non-positive
    // setting falls back to 256 x 256, each side is held within 16..1024, and icon size 0 leaves
    // the setting unchanged.
    struct Case {
        SIZE setting;
        int icon;
        SIZE box;
    } const cases[] = {
        {{256, 256}, 16, {256, 256}}, {{256, 256}, 20, {320, 320}}, {{256, 256}, 24, {384, 384}},
        {{0, -5}, 16, {256, 256}},    {{100000, 8}, 16, {1024, 16}}, {{200, 100}, 0, {200, 100}},
    };
    for (const Case& c : cases) {
        const SIZE box = GetThumbnailBox(c.setting, c.icon);
        EXPECT_EQ(box.cx, c.box.cx) << c.setting.cx << "x" << c.setting.cy << " at " << c.icon;
        EXPECT_EQ(box.cy, c.box.cy) << c.setting.cx << "x" << c.setting.cy << " at " << c.icon;
    }
}

// A window that keeps the numbers of the results announced to it.
class ResultWindow : public CMessageTarget {
public:
    // The handle is bound to this object and destroyed with it. The test declares the window
    // before the loader, so the loader is destroyed first.
    ResultWindow() : hwnd(CreateWindowHandle(this)) {}
    ~ResultWindow() override { DestroyWindowHandle(hwnd); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM) override
    {
        // Only this message is kept; its wParam is the request number that Request returned.
        if (message == kMessage)
            announced.push_back(static_cast<UINT_PTR>(wParam));
        return 0;
    }
    // A private message in the application range, passed to the loader as its announcement.
    static constexpr UINT kMessage = WM_APP + 7;
    HWND hwnd;
    // Numbers in the order their announcements arrived.
    std::vector<UINT_PTR> announced;
};

TEST(RecordingInfoLoader, ReadsOnItsThreadAndHandsOnlyTheNewestResult)
{
    wmvtest::TempDir dir;
    const std::string path = MakeRecording(dir);
    std::ofstream(dir.File("other.wmv")) << "x";
    ResultWindow window;
    CRecordingInfoLoader loader(window.hwnd, ResultWindow::kMessage);

    const UINT_PTR first = loader.Request(W(path), SIZE{256, 256});
    ASSERT_TRUE(msgloop::RunUntil([&] { return !window.announced.empty(); }, kTimeoutMs));
    std::unique_ptr<CRecordingInfo> info = loader.TakeResult(first);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->path, W(path));
    EXPECT_EQ(info->frameWidth, 1280);
    // A result can be taken only once; a second take of the same number gives null.
    EXPECT_EQ(loader.TakeResult(first), nullptr) << "taken once";

    window.announced.clear();
    // Two requests sent back to back: only the newer one keeps a result, so the wait is on its
    // announcement alone.
    const UINT_PTR older = loader.Request(W(path), SIZE{64, 64});
    const UINT_PTR newer = loader.Request(W(dir.File("other.wmv")), SIZE{64, 64});
    ASSERT_TRUE(msgloop::RunUntil(
        [&] { return std::find(window.announced.begin(), window.announced.end(), newer) != window.announced.end(); },
        kTimeoutMs));
    // The older request's result has been dropped, whether or not it was announced.
    EXPECT_EQ(loader.TakeResult(older), nullptr);
    info = loader.TakeResult(newer);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->path, W(dir.File("other.wmv")));

    // A missing file is still announced, but it leaves no result to take.
    const UINT_PTR missing = loader.Request(W(dir.File("missing.wmv")), SIZE{64, 64});
    ASSERT_TRUE(msgloop::RunUntil(
        [&] { return std::find(window.announced.begin(), window.announced.end(), missing) != window.announced.end(); },
        kTimeoutMs));
    EXPECT_EQ(loader.TakeResult(missing), nullptr);
}

}  // namespace
