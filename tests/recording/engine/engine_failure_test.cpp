// The engine's failures: starts that cannot work (with their results and
// texts, leaving no file and keeping an existing one), a disk that fills
// during a recording, requests that meet an ended work thread, and the
// setters' rules.

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "foundation/common/program_log.h"
#include "tests/recording/engine/engine_fixture.h"

VANTYRA_TEST_STARTUP(ENGINE_TEST_STARTUPS);

namespace {

using namespace enginetest;

constexpr HRESULT kFileOpenFailed = static_cast<HRESULT>(0xC00D001Du);
constexpr HRESULT kFileWriteFailed = static_cast<HRESULT>(0xC00D0018u);

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A tmpfs of its own for one test (the tests run as root, for whom file
// permissions are no obstacle: a read-only or a small file system is).
class ScopedTmpfs {
public:
    ScopedTmpfs(const std::string& dir, const std::string& options) : m_dir(dir)
    {
        fs::create_directories(dir);
        m_mounted = ::mount("tmpfs", dir.c_str(), "tmpfs", 0, options.c_str()) == 0;
        if (!m_mounted)
            ADD_FAILURE() << "cannot mount a tmpfs on " << dir << " (needs root): " << std::strerror(errno);
    }
    ~ScopedTmpfs()
    {
        if (m_mounted)
            ::umount2(m_dir.c_str(), MNT_DETACH);
    }
    bool Ok() const { return m_mounted; }

private:
    std::string m_dir;
    bool m_mounted = false;
};

class EngineFailures : public EngineFixture {
protected:
    // A failed start returns FALSE with its result and text and posts nothing.
    void ExpectStartFails(const RECT& rect, const std::string& path, HRESULT hr, const std::string& text)
    {
        EXPECT_FALSE(Start(rect, path));
        EXPECT_EQ(m_engine.GetLastHResult(), hr);
        EXPECT_EQ(m_engine.GetLastErrorText().ToStdString(), text);
        EXPECT_FALSE(m_engine.IsRecording());
        EXPECT_FALSE(m_engine.IsFrameWindowShown());
        ASSERT_TRUE(WaitPostsHandled());
        EXPECT_TRUE(m_owner.Reports().empty());
    }
};

TEST_F(EngineFailures, AReadOnlyFolderGivesTheResultFileText)
{
    ScopedTmpfs folder(m_dir.File("readonly"), "ro,size=4m");
    ASSERT_TRUE(folder.Ok());
    const std::string path = m_dir.File("readonly/recording.wmv");
    ExpectStartFails(RECT{0, 0, 640, 480}, path, kFileOpenFailed, "Failed to create a result file: " + path + "!");
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(EngineFailures, ANearlyFullVolumeGivesTheDiskSpaceTextAndCreatesNothing)
{
    ScopedTmpfs folder(m_dir.File("small"), "size=900k");
    ASSERT_TRUE(folder.Ok());
    const std::string path = m_dir.File("small/recording.wmv");
    ExpectStartFails(RECT{0, 0, 640, 480}, path, kFileOpenFailed,
                     " Failed to create the file " + path + ". This could be due to insufficient disk space!");
    EXPECT_TRUE(fs::is_empty(m_dir.File("small")));
}

// The output name is taken only when the recording runs, and exclusively:
// whatever has taken it since it was chosen (a file, a link made during the
// countdown) stays as it is, and the recording takes the first free
// numbered name, which the finished report carries.
TEST_F(EngineFailures, ANameTakenBeforeTheStartGivesWayToTheNextFreeOne)
{
    const std::string path = m_dir.File("rec.wmv"), target = m_dir.File("target.txt");
    m_engine.SetOutputFile(wxString::FromUTF8(path));
    std::ofstream(path) << "made during the countdown";
    std::ofstream(target) << "not a recording";
    fs::create_symlink(target, m_dir.File("rec 001.wmv"));

    m_engine.SetCaptureRect(RECT{0, 0, 320, 240}, kCaptureAreaRectangle);
    m_engine.m_bVideo = TRUE;
    m_engine.m_nChannels = 0;
    ASSERT_TRUE(m_engine.StartRecording()) << m_engine.GetLastErrorText();
    RecordFor(300);
    StopAndWait();
    ASSERT_TRUE(m_owner.Has(UWM_REC_FINISHED));
    const std::string used = m_dir.File("rec 002.wmv");
    EXPECT_EQ(m_owner.First(UWM_REC_FINISHED)->atomText, used);
    EXPECT_EQ(ReadRecording(used).width, 320);
    EXPECT_TRUE(ReadText(path) == "made during the countdown") << "the file made meanwhile was changed";
    EXPECT_TRUE(fs::is_symlink(m_dir.File("rec 001.wmv")));
    EXPECT_TRUE(ReadText(target) == "not a recording") << "the link was followed";
}

// A file the user chose to overwrite is replaced only once the recording
// runs: a start that fails after the writer has begun (here the sound
// recorder cannot start) leaves it exactly as it was, and no other file.
TEST_F(EngineFailures, AStartThatFailsLateKeepsTheFileTheUserChoseToOverwrite)
{
    const std::string path = m_dir.File("old.wmv");
    std::ofstream(path) << "an earlier recording";
    m_engine.SetCaptureRect(RECT{0, 0, 320, 240}, kCaptureAreaRectangle);
    m_engine.SetOutputFile(wxString::FromUTF8(path));
    m_engine.m_bVideo = TRUE;
    m_engine.m_nChannels = 1;
    m_engine.m_nSampleRate = 1;  // no mixing period holds a whole sample: the recorder refuses to start
    EXPECT_FALSE(m_engine.StartRecording());
    EXPECT_EQ(m_engine.GetLastErrorText(), "Unable to start The Sound Recorder!");
    EXPECT_TRUE(ReadText(path) == "an earlier recording") << "the file the user chose to overwrite was changed";
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(m_dir.path()))
        names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"old.wmv"});
    ASSERT_TRUE(WaitPostsHandled());
    EXPECT_TRUE(m_owner.Reports().empty());
}

// The disk fills up during the recording: the recording ends with STOPPED
// and ERROR and the writer's text with the system's reason and the file,
// which the program's log keeps with its time; what was written stays, a
// finished file that plays, and ERROR names it. Pause and resume requests
// keep coming meanwhile: one that meets a work thread that has already
// ended must not wait for it.
TEST_F(EngineFailures, AFullDiskEndsTheRecordingWithAnError)
{
    const std::string logFile = m_dir.File("Vantyra.log");
    ASSERT_TRUE(OpenProgramLog(wxString::FromUTF8(logFile)));
    ScopedTmpfs folder(m_dir.File("filling"), "size=3m");
    ASSERT_TRUE(folder.Ok());
    {
        // Leave a little more than the start needs.
        std::ofstream filler(m_dir.File("filling/filler"), std::ios::binary);
        std::vector<char> block(64 * 1024, 'x');
        while (fs::space(m_dir.File("filling")).available > 1200 * 1024)
            filler.write(block.data(), std::streamsize(block.size())).flush();
    }
    const std::string path = m_dir.File("filling/recording.wmv");
    ASSERT_TRUE(Start(RECT{0, 0, 1920, 1080}, path)) << m_engine.GetLastErrorText();
    for (int i = 0; i < 200 && !Ended(); ++i) {
        m_picture.Show(m_picture.Number() + 7);
        if (i % 3 == 0)
            m_engine.PauseRecording();
        else if (i % 3 == 1)
            m_engine.ResumeRecording();
        PumpFor(100);
    }
    ASSERT_TRUE(PumpUntil([&] { return Ended(); }));
    EXPECT_TRUE(m_owner.Has(UWM_REC_ERROR));
    EXPECT_FALSE(m_owner.Has(UWM_REC_FINISHED));
    std::vector<UINT> ends;
    for (const Report& r : m_owner.Reports())
        if (r.message == UWM_REC_STOPPED || r.message == UWM_REC_ERROR)
            ends.push_back(r.message);
    EXPECT_EQ(ends, (std::vector<UINT>{UWM_REC_STOPPED, UWM_REC_ERROR}));
    EXPECT_EQ(m_engine.GetLastHResult(), kFileWriteFailed);
    const std::string text = "WMRiter: Error writing to a file!\nNo space left on device: \"" + path + "\"";
    EXPECT_EQ(m_engine.GetLastErrorText().utf8_string(), text);
    EXPECT_EQ(m_owner.First(UWM_REC_ERROR)->atomText, path);
    const Recording kept = ReadRecording(path);
    EXPECT_EQ(kept.width, 1920);
    EXPECT_GT(kept.videoTimes.size(), 1u);
    EXPECT_NEAR(kept.durationSeconds, kept.VideoEnd(), 0.5) << "the kept part's header tells its length";
    EXPECT_FALSE(m_engine.IsRecording());
    EXPECT_FALSE(m_engine.IsPaused());
    CloseProgramLog();
    const std::string log = ReadText(logFile);
    EXPECT_NE(log.find(" Recording error 0xC00D0018: " + text + "\n"), std::string::npos) << log;
}

TEST_F(EngineFailures, SettersFollowTheirRules)
{
    // Stored normalised, as capture and initial rectangle.
    EXPECT_TRUE(m_engine.SetCaptureRect(RECT{600, 400, 100, 50}, kCaptureAreaRectangle));
    EXPECT_EQ(m_engine.GetCaptureRect(), (RECT{100, 50, 600, 400}));
    EXPECT_EQ(m_engine.GetInitialRect(), (RECT{100, 50, 600, 400}));
    EXPECT_EQ(m_engine.GetAreaKind(), kCaptureAreaRectangle);
    // The defaults of a new engine.
    EXPECT_TRUE(m_engine.m_bDrawCursor);
    EXPECT_TRUE(m_engine.m_bSmoothScaling);
    EXPECT_TRUE(m_engine.m_bRestoreCursor);
    EXPECT_FALSE(m_engine.GetFollowMouse());
    EXPECT_EQ(m_engine.m_nChannels, 1);
    EXPECT_EQ(m_engine.m_nFrameRate, 20u);

    ASSERT_TRUE(Start(RECT{100, 50, 600, 400}, m_dir.File("rules.wmv"))) << m_engine.GetLastErrorText();
    EXPECT_FALSE(m_engine.SetCaptureRect(RECT{0, 0, 200, 200}, kCaptureAreaFullScreen));
    EXPECT_FALSE(m_engine.SetMonitor(CMonitor()));
    EXPECT_FALSE(m_engine.SetRecordingDevices({"x"}));
    EXPECT_EQ(m_engine.GetAreaKind(), kCaptureAreaRectangle);
    EXPECT_EQ(m_engine.GetInitialRect(), (RECT{100, 50, 600, 400}));
    // A zoomed or moved rectangle stays after the end; restoring brings back the start's.
    PostMessage(m_engine.GetSafeHwnd(), UWM_ENGINE_ZOOM_IN, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return m_engine.GetCaptureRect().Width() == 250; }, 5000));
    StopAndWait();
    EXPECT_EQ(m_engine.GetCaptureRect().Width(), 250);
    EXPECT_TRUE(m_engine.RestoreCaptureRect());
    EXPECT_EQ(m_engine.GetCaptureRect(), (RECT{100, 50, 600, 400}));
}

TEST_F(EngineFailures, WithoutAnOwnerTheEngineRecordsAndPostsNothing)
{
    CRecEngine engine;
    ASSERT_TRUE(engine.Create(nullptr));
    const std::string path = m_dir.File("ownerless.wmv");
    engine.SetCaptureRect(RECT{0, 0, 320, 240}, kCaptureAreaRectangle);
    engine.SetOutputFile(wxString::FromUTF8(path));
    engine.m_bVideo = TRUE;
    engine.m_nChannels = 0;
    ASSERT_TRUE(engine.StartRecording()) << engine.GetLastErrorText();
    RecordFor(500);
    engine.StopRecording();
    ASSERT_TRUE(PumpUntil([&] { return !engine.IsRecording(); }));
    EXPECT_GT(ReadRecording(path).videoTimes.size(), 5u);
    EXPECT_TRUE(m_owner.Reports().empty());
}

}  // namespace
