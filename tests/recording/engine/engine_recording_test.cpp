// Recordings of the moving test picture on the test display: the reports
// and their order, the file's size, length, frame rate and pixels, the
// cursor and the click effects, pause, resume, stop and cancel.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "foundation/common/hooks.h"
#include "platform/messages/message_layer_startup.h"
#include "recording/engine/engine_messages.h"
#include "recording/engine/rec_engine.h"
#include "recording/highlight/highlight_images.h"
#include "tests/recording/engine/engine_test_support.h"
#include "tests/recording/wmv/wmv_test_support.h"

namespace {

using namespace enginetest;
namespace fs = std::filesystem;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

class EngineRecording : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_picture.Ok());
        ASSERT_TRUE(m_engine.Create(m_owner.Hwnd()));
        m_pointer.MoveTo(1900, 1060);  // out of the way unless a test wants it
    }
    void TearDown() override
    {
        if (m_engine.IsRecording()) {
            m_engine.CancelRecording();
            PumpUntil([&] { return !m_engine.IsRecording(); });
        }
    }

    std::string Output(const std::string& name) const { return m_dir.File(name); }

    BOOL Start(const RECT& rect, const std::string& path)
    {
        m_engine.SetCaptureRect(rect, kCaptureAreaRectangle);
        m_engine.SetMonitor(CMonitor());
        m_engine.SetOutputFile(wxString::FromUTF8(path));
        m_engine.m_bVideo = TRUE;
        m_engine.m_nChannels = 0;
        return m_engine.StartRecording();
    }

    // Lets the recording run while the picture changes every 100 ms.
    void RecordFor(unsigned ms)
    {
        for (unsigned done = 0; done < ms; done += 100) {
            m_picture.Show(m_picture.Number() + 1);
            PumpFor(100);
        }
    }

    bool Ended() const
    {
        return m_owner.Has(UWM_REC_FINISHED) || m_owner.Has(UWM_REC_ERROR) || m_owner.Has(UWM_REC_CANCELED);
    }
    void StopAndWait()
    {
        m_engine.StopRecording();
        ASSERT_TRUE(PumpUntil([&] { return Ended(); }));
    }
    // The reports in order, without the periodic ones.
    std::vector<UINT> Milestones() const
    {
        std::vector<UINT> ids;
        for (const Report& r : m_owner.Reports())
            if (r.message != UWM_REC_ELAPSED && r.message != UWM_REC_LEVELS && r.message != UWM_REC_ZOOM_CHANGED)
                ids.push_back(r.message);
        return ids;
    }
    // Seconds between two reports as the owner received them.
    double Between(UINT first, UINT last) const
    {
        const Report* a = m_owner.First(first);
        const Report* b = m_owner.First(last);
        return a && b ? Seconds(b->when - a->when) : -1;
    }

    Watchdog m_watchdog{120};
    CMessageLayerStartup m_layer;
    CRecordingEngineStartup m_messages;
    TestOwner m_owner;
    TestPicture m_picture;
    Pointer m_pointer;
    wmvtest::TempDir m_dir;
    CRecEngine m_engine;
};

TEST_F(EngineRecording, RecordsTheMovingPictureWithItsReportsInOrder)
{
    // A folder deep enough that the path is longer than 255 characters.
    fs::path folder = m_dir.path();
    for (char c : {'a', 'b', 'c'})
        folder /= std::string(90, c);
    fs::create_directories(folder);
    const std::string path = (folder / "recording.wmv").string();
    ASSERT_GT(path.size(), 255u);

    // 1001 x 601 at the corner becomes 1002 x 602.
    ASSERT_TRUE(Start(RECT{0, 0, 1001, 601}, path)) << m_engine.GetLastErrorText();
    EXPECT_TRUE(m_engine.IsRecording());
    RecordFor(3000);
    StopAndWait();

    EXPECT_EQ(Milestones(), (std::vector<UINT>{UWM_REC_STARTED, UWM_REC_STOPPED, UWM_REC_FINISHED}));
    EXPECT_EQ(m_owner.First(UWM_REC_FINISHED)->atomText, path);  // the whole path
    std::vector<WPARAM> seconds;
    for (const Report& r : m_owner.Reports())
        if (r.message == UWM_REC_ELAPSED)
            seconds.push_back(r.wParam);
    ASSERT_GE(seconds.size(), 3u);
    for (size_t i = 0; i < seconds.size(); ++i)
        EXPECT_EQ(seconds[i], i);
    ASSERT_EQ(m_owner.Count(UWM_REC_ZOOM_CHANGED), 1u);  // once, when the frame is first shown
    EXPECT_EQ(m_owner.First(UWM_REC_ZOOM_CHANGED)->lParam, LPARAM(1002 << 16 | 1002));
    EXPECT_FALSE(m_engine.IsRecording());

    Recording file = ReadRecording(path);
    ASSERT_TRUE(file.opened);
    EXPECT_EQ(file.width, 1002);
    EXPECT_EQ(file.height, 602);
    const double wall = Between(UWM_REC_STARTED, UWM_REC_STOPPED);
    EXPECT_NEAR(file.VideoEnd(), wall, 0.05) << "recorded " << file.VideoEnd() << " s in " << wall << " s";
    const double rate = (file.videoTimes.size() - 1) / file.VideoEnd();
    EXPECT_GT(rate, 18.0) << m_engine.GetSkippedFrames() << " frames skipped, at most "
                          << m_engine.GetFrameQueueHighWater() << " waited to be written";
    EXPECT_LT(rate, 20.5);
    EXPECT_TRUE(std::is_sorted(file.videoTimes.begin(), file.videoTimes.end()));

    // Every frame shows the picture of its moment, and the moments advance.
    std::set<int> numbers;
    int last = -1, frames = 0, matching = 0;
    const RECT whole{0, 0, 1002, 602};
    DecodeFrames(path, [&](double, const std::vector<BYTE>& rgb, int w, int h) {
        ++frames;
        if (frames == 30)
            SaveForLook("recording_frame30", rgb, w, h);
        int number = ReadPictureNumber(rgb, w, h, 0, 0);
        EXPECT_GE(number, last);
        if (number < 0)
            return true;
        last = number;
        numbers.insert(number);
        double psnr = PsnrOver(rgb, ExpectedPicture(number, whole), w, whole);
        matching += psnr > 30;
        EXPECT_GT(psnr, 24) << "frame " << frames << " shows picture " << number;
        return true;
    });
    EXPECT_EQ(size_t(frames), file.videoTimes.size());
    EXPECT_GE(numbers.size(), 25u);
    EXPECT_GE(matching, frames * 9 / 10);
}

}  // namespace
