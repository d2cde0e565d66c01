#pragma once
// The common set-up of the engine tests that record: an owner that logs the
// reports, the moving test picture, the pointer, a private folder and the
// engine itself, with a watchdog over every test. Each test program starts
// the libraries the engine needs with VANTYRA_TEST_STARTUP (ENGINE_TEST_STARTUPS).

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/common/foundation_startup.h"
#include "foundation/desktop/desktop_startup.h"
#include "platform/messages/message_layer_startup.h"
#include "recording/audio/audio_library_startup.h"
#include "recording/engine/engine_messages.h"
#include "recording/engine/rec_engine.h"
#include "tests/recording/engine/engine_test_support.h"
#include "tests/recording/wmv/wmv_test_support.h"
#include "tests/support/startup_environment.h"

// The libraries a recording engine stands on, in their start-up order.
#define ENGINE_TEST_STARTUPS \
    CMessageLayerStartup, CFoundationStartup, CDesktopStartup, CAudioLibraryStartup, CRecordingEngineStartup

namespace enginetest {

namespace fs = std::filesystem;

// The frame rate a recording keeps on a machine that keeps up; a sanitizer
// slows the program too much for it (those builds check correctness, not speed).
// Likewise the time sound and picture may be apart: the test's own marks
// (a picture drawn when a tone is heard) come late on a slowed machine.
// And how long the UI thread may take to get to a request the test posted.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr double kLowestFrameRate = 3;
constexpr double kSoundToPicture = 0.25;
constexpr double kRequestDelay = 0.3;
#else
constexpr double kLowestFrameRate = 15;
constexpr double kSoundToPicture = 0.02;
constexpr double kRequestDelay = 0;
#endif

inline double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

class EngineFixture : public ::testing::Test {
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
        m_stopCalled = Clock::now();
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
    // The time recorded, as far as the test can see it: the clock started
    // when the engine says, which the arrival of STARTED follows, and stopped
    // when the stop was asked for; pauses (between PAUSED and RESUMED, or to
    // the stop) do not count.
    struct Span {
        double shortest = -1, longest = -1;
    };
    Span RecordedWall() const
    {
        const Report* started = m_owner.First(UWM_REC_STARTED);
        if (!started)
            return {};
        double paused = 0;
        const Report* pausedAt = nullptr;
        for (const Report& r : m_owner.Reports()) {
            if (r.message == UWM_REC_PAUSED)
                pausedAt = &r;
            else if (r.message == UWM_REC_RESUMED && pausedAt)
                paused += Seconds(r.when - pausedAt->when), pausedAt = nullptr;
        }
        const Clock::time_point end = pausedAt ? pausedAt->when : m_stopCalled;
        return Span{Seconds(end - started->when) - paused, Seconds(end - ClockStarted()) - paused};
    }
    // Where a moment of the test lies in the file's time: after this...
    double EarliestFileTime(Clock::time_point t) const
    {
        const Report* started = m_owner.First(UWM_REC_STARTED);
        return started ? Seconds(t - started->when) : 0;
    }
    // ...and before this (the clock reads whole milliseconds).
    double LatestFileTime(Clock::time_point t) const { return Seconds(t - ClockStarted()) + 0.002; }
    // Where the stop was asked for in the file's time (to the clock's
    // millisecond), by the engine's clock: the pauses took out what the
    // clock says they did. The recording ends where the engine took the
    // request, a moment later.
    double StopFileTime() const { return LatestFileTime(m_stopCalled) - m_engine.GetPausedMs() / 1000.0; }
    // When the recording's clock started, by the engine's own reading, once
    // STARTED has come. It can start well before StartRecording returns: the
    // start's last step, giving the file its name, may wait for the first
    // frame's write.
    Clock::time_point ClockStarted() const
    {
        return Clock::time_point(std::chrono::milliseconds(m_engine.GetClockStartMs()));
    }

    // The file's length is the time recorded, to one frame; the frames of
    // the stop and of each pause may each lie one frame later.
    void ExpectRecordedLength(double seconds) const
    {
        Span wall = RecordedWall();
        const double padding = 0.05 * double(1 + m_owner.Count(UWM_REC_PAUSED));
        EXPECT_GE(seconds, wall.shortest - 0.05 - kRequestDelay) << "recorded " << seconds << " s";
        EXPECT_LE(seconds, wall.longest + padding + 0.05 + kRequestDelay) << "recorded " << seconds << " s";
    }

    Clock::time_point m_stopCalled{};
    Watchdog m_watchdog{120};
    TestOwner m_owner;
    TestPicture m_picture;
    Pointer m_pointer;
    wmvtest::TempDir m_dir;
    CRecEngine m_engine;
};

}  // namespace enginetest
