// Recordings of the moving test picture on the test display: the reports
// and their order, the file's size, length, frame rate and pixels, the
// cursor and the click effects, pause, resume, stop and cancel.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "foundation/desktop/hooks.h"
#include "platform/messages/msg_wnd.h"
#include "tests/recording/engine/engine_fixture.h"

#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

VANTYRA_TEST_STARTUP(ENGINE_TEST_STARTUPS);

namespace {

using namespace enginetest;

using EngineRecording = EngineFixture;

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
    EXPECT_EQ(m_owner.Reports().front().message, UWM_REC_STARTED);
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
    ExpectRecordedLength(file.VideoEnd());
    const double rate = (file.videoTimes.size() - 1) / file.VideoEnd();
    // About 20 a second; fewer only when the machine cannot keep up (the
    // benchmark measures the rate), never more.
    EXPECT_GT(rate, kLowestFrameRate) << m_engine.GetSkippedFrames() << " frames skipped, at most "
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
    // The picture changed 30 times; each change seen unless frames were scarce.
    EXPECT_GE(numbers.size(), std::min<size_t>(25, size_t(frames) / 2));
    EXPECT_GE(matching, frames * 9 / 10);
}

// Counts the pixels near a point whose colour matches.
template <class Match>
int CountNear(const std::vector<BYTE>& rgb, int width, int height, POINT centre, int radius, Match match)
{
    int n = 0;
    for (int y = std::max(0, int(centre.y) - radius); y < std::min(height, int(centre.y) + radius); ++y)
        for (int x = std::max(0, int(centre.x) - radius); x < std::min(width, int(centre.x) + radius); ++x) {
            const BYTE* p = &rgb[(size_t(y) * width + x) * 3];
            n += match(p[0], p[1], p[2]);
        }
    return n;
}

bool Red(int r, int g, int b) { return r > 170 && g < 90 && b < 110; }
bool Green(int r, int g, int b) { return g > 170 && r < 110 && b < 110; }

TEST_F(EngineRecording, CursorHighlightAndClickEffectsAppearWhereTheyHappen)
{
    CHighlightSetting highlight;
    highlight.brush = CHighlightBrush{1, 1, 0, 0.5};  // half-transparent yellow
    highlight.shape = 2;                              // a still circle
    m_engine.SetHighlightSetting(SettingId::kHighlightCursor, highlight);
    CHighlightSetting right = DefaultHighlightSetting(SettingId::kHighlightRightClick);
    right.brush = CHighlightBrush{0, 1, 0, 1};  // green rings: the default blue would vanish on blue
    m_engine.SetHighlightSetting(SettingId::kHighlightRightClick, right);
    m_engine.EnableCursorHighlight(TRUE);
    m_engine.EnableLeftClickHighlight(TRUE);
    m_engine.EnableRightClickHighlight(TRUE);

    const POINT cursorAt{300, 200}, clickAt{500, 570};
    m_pointer.MoveTo(cursorAt.x, cursorAt.y);
    std::vector<std::uint32_t> cursor;
    int cw = 0, ch = 0, hotX = 0, hotY = 0;
    ASSERT_TRUE(m_pointer.CursorImage(&cursor, &cw, &ch, &hotX, &hotY));
    const std::string path = Output("effects.wmv");
    ASSERT_TRUE(Start(RECT{0, 0, 1002, 602}, path)) << m_engine.GetLastErrorText();
    RecordFor(800);
    const Clock::time_point moved = Clock::now();
    m_pointer.MoveTo(clickAt.x, clickAt.y);
    PumpFor(100);
    const Clock::time_point leftClick = Clock::now();
    m_pointer.Click(1);
    PumpFor(500);
    const Clock::time_point rightClick = Clock::now();
    m_pointer.Click(3);
    PumpFor(1200);
    // Drawing the cursor switched off: from the next frame on nothing of it.
    m_pointer.MoveTo(cursorAt.x, cursorAt.y);
    PumpFor(200);
    const Clock::time_point cursorOff = Clock::now();
    m_engine.m_bDrawCursor = FALSE;
    m_pointer.Click(1);
    PumpFor(600);
    StopAndWait();
    ASSERT_TRUE(m_owner.Has(UWM_REC_FINISHED)) << m_engine.GetLastErrorText();

    auto earliest = [&](Clock::time_point t) { return EarliestFileTime(t); };
    auto latest = [&](Clock::time_point t) { return LatestFileTime(t); };
    const double off = latest(cursorOff);
    int cursorFrames = 0, redFrames = 0, greenFrames = 0, cleanFrames = 0;
    std::ostringstream aroundLeftClick;
    DecodeFrames(path, [&](double t, const std::vector<BYTE>& rgb, int w, int h) {
        const int number = ReadPictureNumber(rgb, w, h, 0, 0);
        if (t > 0.2 && t < earliest(moved) - 0.1) {
            // The cursor at its hot spot, over the highlight: opaque cursor
            // pixels come out in their own colour.
            int opaque = 0, matching = 0;
            for (int y = 0; y < ch; ++y)
                for (int x = 0; x < cw; ++x) {
                    std::uint32_t c = cursor[size_t(y) * cw + x];
                    if ((c >> 24) != 0xFF)
                        continue;
                    ++opaque;
                    const BYTE* p = &rgb[(size_t(cursorAt.y - hotY + y) * w + (cursorAt.x - hotX + x)) * 3];
                    matching += std::abs(p[0] - int((c >> 16) & 0xFF)) + std::abs(p[1] - int((c >> 8) & 0xFF)) +
                                    std::abs(p[2] - int(c & 0xFF)) < 120;
                }
            EXPECT_GT(matching, opaque * 8 / 10) << "at " << t;
            // Left of and above the hot spot, inside the circle: yellow at half over red.
            const BYTE* p = &rgb[(size_t(cursorAt.y - 12) * w + (cursorAt.x - 12)) * 3];
            EXPECT_NEAR(p[0], 228, 25) << t;
            EXPECT_NEAR(p[1], 148, 25) << t;
            EXPECT_NEAR(p[2], 20, 30) << t;
            ++cursorFrames;
            if (cursorFrames == 5)
                SaveForLook("effects_cursor", rgb, w, h);
        }
        const int red = CountNear(rgb, w, h, clickAt, 30, Red), green = CountNear(rgb, w, h, clickAt, 30, Green);
        // The input observer's path adds a little delay: the windows below
        // leave room for it.
        if (t > latest(leftClick) - 0.2 && t < earliest(rightClick) + 0.2)
            aroundLeftClick << " " << t << (red > 8 ? "(red)" : "");
        if (t > latest(leftClick) && t < earliest(rightClick)) {
            redFrames += red > 8;
            if (red > 8 && redFrames == 3)
                SaveForLook("effects_left_click", rgb, w, h);
        }
        if (t > latest(rightClick) + 0.25 && t < earliest(rightClick) + 0.6) {
            EXPECT_EQ(red, 0) << "the right click did not end the left effect at " << t;
        }
        if (t > latest(rightClick) && t < earliest(rightClick) + 0.8)
            greenFrames += green > 8;
        if (t > latest(rightClick) + 1.0) {
            EXPECT_EQ(red + green, 0) << "an effect outlived its run at " << t;
        }
        if (t > off + 0.1) {
            // No cursor, no highlight, no click effect: the picture itself.
            RECT around{cursorAt.x - 40, cursorAt.y - 40, cursorAt.x + 40, cursorAt.y + 40};
            double psnr = PsnrOver(rgb, ExpectedPicture(number, RECT{0, 0, w, h}), w, around);
            EXPECT_GT(psnr, 30) << t << " picture " << number << ", drawing off at " << off;
            if (psnr <= 30)
                SaveForLook("effects_cursor_off_failed", rgb, w, h);
            ++cleanFrames;
        }
        return true;
    });
    EXPECT_GE(cursorFrames, 2);
    EXPECT_GE(redFrames, 2) << "left click between " << latest(leftClick) << " and " << earliest(rightClick)
                            << "; frames around it:" << aroundLeftClick.str();
    EXPECT_GE(greenFrames, 2);
    EXPECT_GE(cleanFrames, 2);
}

TEST_F(EngineRecording, PauseLeavesItsTimeOutAndRestoresTheCursor)
{
    const std::string path = Output("paused.wmv");
    ASSERT_TRUE(Start(RECT{0, 0, 640, 480}, path)) << m_engine.GetLastErrorText();
    RecordFor(1000);
    const POINT before = m_pointer.Position();
    m_engine.PauseRecording();
    m_engine.PauseRecording();  // a pause while paused is ignored
    ASSERT_TRUE(PumpUntil([&] { return m_owner.Has(UWM_REC_PAUSED); }));
    EXPECT_TRUE(m_engine.IsPaused());
    m_pointer.MoveTo(100, 100);
    RecordFor(1500);  // the picture changes, but nothing is recorded
    m_engine.ResumeRecording();
    ASSERT_TRUE(PumpUntil([&] { return m_owner.Has(UWM_REC_RESUMED); }));
    m_engine.ResumeRecording();  // not paused: ignored
    EXPECT_EQ(m_pointer.Position(), before);  // put back where it was left
    RecordFor(1000);
    StopAndWait();

    EXPECT_EQ(Milestones(), (std::vector<UINT>{UWM_REC_STARTED, UWM_REC_PAUSED, UWM_REC_RESUMED, UWM_REC_STOPPED,
                                               UWM_REC_FINISHED}));
    Recording file = ReadRecording(path);
    ASSERT_TRUE(file.opened);
    ExpectRecordedLength(file.VideoEnd());
    // No hole where the pause was (it lasted 1.5 s): the frames run on.
    double widest = 0;
    for (size_t i = 1; i < file.videoTimes.size(); ++i)
        widest = std::max(widest, file.videoTimes[i] - file.videoTimes[i - 1]);
    EXPECT_LT(widest, 0.5);
    // Nothing of what the picture showed during the pause.
    std::set<int> seen;
    DecodeFrames(path, [&](double, const std::vector<BYTE>& rgb, int w, int h) {
        seen.insert(ReadPictureNumber(rgb, w, h, 0, 0));
        return true;
    });
    int hidden = 0;
    for (int n = 13; n <= 23; ++n)
        hidden += !seen.count(n);
    EXPECT_GE(hidden, 8);
}

// Players take each frame to last one frame interval: the frame written
// at a pause and the one written at the stop come no sooner than that
// after the frame before them (else two frames land on one step of a
// player's clock), and the first frame after the pause comes an interval
// after the pause's. Picture and sound go on from there together.
TEST_F(EngineRecording, TheFramesOfAPauseAndOfTheStopComeAnIntervalAfterTheOnesBefore)
{
    const std::string path = Output("intervals.wmv");
    ASSERT_TRUE(Start(RECT{0, 0, 640, 480}, path)) << m_engine.GetLastErrorText();
    RecordFor(700);
    m_engine.PauseRecording();
    ASSERT_TRUE(PumpUntil([&] { return m_owner.Has(UWM_REC_PAUSED); }));
    constexpr int kShownWhilePaused = 200;
    m_picture.Show(kShownWhilePaused);  // the first frame after the pause shows it
    m_engine.ResumeRecording();
    ASSERT_TRUE(PumpUntil([&] { return m_owner.Has(UWM_REC_RESUMED); }));
    PumpFor(300);
    m_picture.Show(kShownWhilePaused + 1);
    RecordFor(700);
    StopAndWait();

    const double interval = m_engine.GetFrameInterval() / 1000.0;
    std::vector<std::pair<double, int>> frames;
    DecodeFrames(path, [&](double t, const std::vector<BYTE>& rgb, int w, int h) {
        frames.emplace_back(t, ReadPictureNumber(rgb, w, h, 0, 0));
        return true;
    });
    ASSERT_GT(frames.size(), 20u);
    const auto resumed = std::find_if(frames.begin(), frames.end(),
                                      [](const auto& f) { return f.second == kShownWhilePaused; });
    ASSERT_NE(resumed, frames.end()) << "no frame after the pause";
    ASSERT_NE(resumed, frames.begin());
    EXPECT_GE(resumed->first - std::prev(resumed)->first, interval - 0.0015) << "the first frame after the pause";
    const double lastGap = frames.back().first - frames[frames.size() - 2].first;
    EXPECT_GE(lastGap, interval - 0.0015) << "the frame of the stop";
    EXPECT_LE(lastGap, interval + 0.25);
}

TEST_F(EngineRecording, StopWhilePausedFinishes)
{
    const std::string path = Output("stopped_paused.wmv");
    ASSERT_TRUE(Start(RECT{0, 0, 640, 480}, path)) << m_engine.GetLastErrorText();
    RecordFor(600);
    m_engine.PauseRecording();
    ASSERT_TRUE(PumpUntil([&] { return m_owner.Has(UWM_REC_PAUSED); }));
    PumpFor(300);
    StopAndWait();
    EXPECT_EQ(Milestones(), (std::vector<UINT>{UWM_REC_STARTED, UWM_REC_PAUSED, UWM_REC_STOPPED, UWM_REC_FINISHED}));
    EXPECT_FALSE(m_engine.IsPaused());
    Recording file = ReadRecording(path);
    ASSERT_TRUE(file.opened);
    ExpectRecordedLength(file.VideoEnd());
}

TEST_F(EngineRecording, CancelDeletesTheFileAndASecondRequestIsIgnored)
{
    const std::string path = Output("cancelled.wmv");
    ASSERT_TRUE(Start(RECT{0, 0, 640, 480}, path)) << m_engine.GetLastErrorText();
    RecordFor(800);
    m_engine.CancelRecording();
    m_engine.StopRecording();
    ASSERT_TRUE(PumpUntil([&] { return Ended(); }));
    ASSERT_TRUE(WaitPostsHandled());
    EXPECT_EQ(Milestones(), (std::vector<UINT>{UWM_REC_STARTED, UWM_REC_STOPPED, UWM_REC_CANCELED}));
    EXPECT_FALSE(fs::exists(path));
    EXPECT_FALSE(m_engine.IsFrameWindowShown());
}

// Where the frame window is and how many rectangles make its shape, as the
// X server has them; mapped false when it is not shown.
// Keeps the pointer positions the desktop's mouse observers are told of,
// from its creation on.
class MouseWatch : public CMsgWnd {
public:
    MouseWatch()
    {
        CreateHandle();
        OnMessage(UWM_HOOK_MOUSE, [this](WPARAM message, LPARAM at) -> LRESULT {
            if (message == WM_MOUSEMOVE)
                m_moves.push_back(POINT{static_cast<short>(at & 0xFFFF), static_cast<short>((at >> 16) & 0xFFFF)});
            return 0;
        });
        AddMouseHookObserver(GetSafeHwnd());
    }
    ~MouseWatch() override
    {
        RemoveMouseHookObserver(GetSafeHwnd());
        DestroyHandle();
    }
    bool Saw(POINT p) const
    {
        return std::any_of(m_moves.begin(), m_moves.end(), [p](POINT m) { return m.x == p.x && m.y == p.y; });
    }

private:
    std::vector<POINT> m_moves;
};

struct FrameState {
    bool mapped = false;
    RECT rect{};
    int shapeRects = 0;
};

FrameState ReadFrame(unsigned long window)
{
    FrameState state;
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return state;
    XWindowAttributes attrs{};
    if (window && XGetWindowAttributes(dpy, window, &attrs)) {
        state.mapped = attrs.map_state == IsViewable;
        state.rect = RECT{attrs.x, attrs.y, attrs.x + attrs.width, attrs.y + attrs.height};
        int count = 0, ordering = 0;
        XRectangle* rects = XShapeGetRectangles(dpy, window, ShapeBounding, &count, &ordering);
        state.shapeRects = count;
        if (rects)
            XFree(rects);
    }
    XCloseDisplay(dpy);
    return state;
}

RECT Inflate(const RECT& r, LONG by) { return RECT{r.left - by, r.top - by, r.right + by, r.bottom + by}; }

// The zoom ends exactly on the rectangles the rules give; the file keeps
// the start size and its frame rate; the frame appears round a part of
// the monitor and goes when the whole monitor is recorded again.
TEST_F(EngineRecording, ZoomFollowsItsLimitsAndEndsOnItsTarget)
{
    const std::string path = Output("zoom.wmv");
    const RECT monitor{0, 0, 1920, 1080};
    ASSERT_TRUE(Start(monitor, path)) << m_engine.GetLastErrorText();
    EXPECT_FALSE(ReadFrame(m_engine.GetFrameWindowId()).mapped);  // a whole-monitor capture shows no frame
    EXPECT_EQ(m_engine.GetMinZoomSize(), (SIZE{240, 135}));
    EXPECT_EQ(m_engine.GetMaxZoomSize(), (SIZE{1920, 1080}));

    std::vector<RECT> seen;
    auto zoomTo = [&](const CRegisteredMessage& request, const RECT& target) {
        PostMessage(m_engine.GetSafeHwnd(), request, 0, 0);
        return PumpUntil([&] {
            RECT now = m_engine.GetCaptureRect();
            if (seen.empty() || seen.back() != now)
                seen.push_back(now);
            return now == target;
        }, 5000);
    };
    const Clock::time_point zoomStart = Clock::now();
    ASSERT_TRUE(zoomTo(UWM_ENGINE_ZOOM_IN, RECT{480, 270, 1440, 810}));
    const double took = Seconds(Clock::now() - zoomStart);
    EXPECT_GT(took, 0.9);
    EXPECT_GT(seen.size(), 10u);  // animated, in steps that only ever shrink
    for (size_t i = 1; i < seen.size(); ++i)
        EXPECT_LE(seen[i].Width(), seen[i - 1].Width());
    FrameState frame = ReadFrame(m_engine.GetFrameWindowId());
    EXPECT_TRUE(frame.mapped);
    EXPECT_EQ(frame.rect, Inflate(RECT{480, 270, 1440, 810}, 2));
    EXPECT_EQ(frame.shapeRects, 16);
    const Clock::time_point zoomedIn = Clock::now();
    RecordFor(2000);  // zoomed in 2x, smooth scaling
    const Clock::time_point zoomedOn = Clock::now();

    ASSERT_TRUE(zoomTo(UWM_ENGINE_ZOOM_IN, RECT{720, 405, 1200, 675}));
    ASSERT_TRUE(zoomTo(UWM_ENGINE_ZOOM_IN, RECT{840, 473, 1080, 608}));
    ASSERT_TRUE(WaitPostsHandled());  // the last step's report
    const size_t changes = m_owner.Count(UWM_REC_ZOOM_CHANGED);
    // At the minimum: nothing happens, also in the time a zoom's steps take.
    PostMessage(m_engine.GetSafeHwnd(), UWM_ENGINE_ZOOM_IN, 0, 0);
    ASSERT_TRUE(LetTimePass(300));
    EXPECT_EQ(m_engine.GetCaptureRect(), (RECT{840, 473, 1080, 608}));
    EXPECT_EQ(m_owner.Count(UWM_REC_ZOOM_CHANGED), changes);
    ASSERT_TRUE(zoomTo(UWM_ENGINE_ZOOM_OUT, RECT{720, 405, 1200, 675}));
    ASSERT_TRUE(zoomTo(UWM_ENGINE_ZOOM_OUT, RECT{480, 270, 1440, 810}));
    ASSERT_TRUE(zoomTo(UWM_ENGINE_ZOOM_OUT, monitor));
    EXPECT_TRUE(PumpUntil([&] { return !ReadFrame(m_engine.GetFrameWindowId()).mapped; }));
    ASSERT_TRUE(WaitPostsHandled());  // the last step's report
    // The reports carry the new width over the start width; the last is the whole width.
    const Report* last = nullptr;
    for (const Report& r : m_owner.Reports())
        if (r.message == UWM_REC_ZOOM_CHANGED) {
            EXPECT_EQ(r.lParam & 0xFFFF, 1920);
            last = &r;
        }
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->lParam >> 16, 1920);
    StopAndWait();
    ASSERT_TRUE(m_owner.Has(UWM_REC_FINISHED)) << m_engine.GetLastErrorText();

    Recording file = ReadRecording(path);
    EXPECT_EQ(file.width, 1920);
    EXPECT_EQ(file.height, 1080);
    // A frame of the 2x zoom shows the middle of the picture twice as large.
    bool checked = false;
    DecodeFrames(path, [&](double t, const std::vector<BYTE>& rgb, int w, int h) {
        if (t <= LatestFileTime(zoomedIn))
            return true;
        if (t >= EarliestFileTime(zoomedOn))
            return false;
        std::vector<BYTE> expected(rgb.size());
        const int number = m_picture.Number();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                std::uint32_t c = PicturePixel(number, 480 + x / 2, 270 + y / 2);
                BYTE* p = &expected[(size_t(y) * w + x) * 3];
                p[0] = BYTE(c >> 16), p[1] = BYTE(c >> 8), p[2] = BYTE(c);
            }
        // Away from the moving square, whose place depends on the moment.
        EXPECT_GT(PsnrOver(rgb, expected, w, RECT{0, 400, w, h}), 25) << t;
        SaveForLook("zoomed_2x", rgb, w, h);
        checked = true;
        return false;
    });
    EXPECT_TRUE(checked);
}

TEST_F(EngineRecording, NearestScalingRepeatsEveryPixel)
{
    const std::string path = Output("nearest.wmv");
    m_engine.m_bSmoothScaling = FALSE;
    // Round the checkerboard, 512 x 512: zoomed in, its middle 256 x 256 fill the frame.
    ASSERT_TRUE(Start(RECT{1072, 568, 1584, 1080}, path)) << m_engine.GetLastErrorText();
    PostMessage(m_engine.GetSafeHwnd(), UWM_ENGINE_ZOOM_IN, 0, 0);
    const RECT zoomed{1200, 696, 1456, 952};
    ASSERT_TRUE(PumpUntil([&] { return m_engine.GetCaptureRect() == zoomed; }, 5000));
    const Clock::time_point at = Clock::now();
    PumpFor(600);
    StopAndWait();
    const double from = LatestFileTime(at);
    bool checked = false;
    DecodeFrames(path, [&](double t, const std::vector<BYTE>& rgb, int w, int h) {
        if (t < from)
            return true;
        std::vector<BYTE> expected(rgb.size());
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                std::uint32_t c = PicturePixel(0, zoomed.left + x / 2, zoomed.top + y / 2);
                BYTE* p = &expected[(size_t(y) * w + x) * 3];
                p[0] = BYTE(c >> 16), p[1] = BYTE(c >> 8), p[2] = BYTE(c);
            }
        // Sharp 16-pixel squares: blurred ones would lose several dB.
        EXPECT_GT(PsnrOver(rgb, expected, w, RECT{8, 8, w - 8, h - 8}), 24) << t;
        SaveForLook("zoomed_nearest", rgb, w, h);
        checked = true;
        return false;
    });
    EXPECT_TRUE(checked);
}

TEST_F(EngineRecording, AutoPanFollowsThePointer)
{
    m_pointer.MoveTo(400, 300);
    m_engine.SetFollowMouse(TRUE);
    const std::string path = Output("autopan.wmv");
    ASSERT_TRUE(Start(RECT{0, 0, 800, 600}, path)) << m_engine.GetLastErrorText();
    ASSERT_TRUE(LetTimePass(300));
    EXPECT_EQ(m_engine.GetCaptureRect(), (RECT{0, 0, 800, 600}));  // the cursor is in the middle half
    // Moves the observers see: relative steps, as a mouse makes them.
    for (int i = 0; i < 6; ++i)
        m_pointer.MoveBy(50, 0);
    EXPECT_TRUE(PumpUntil([&] { return m_engine.GetCaptureRect() == RECT{100, 0, 900, 600}; }, 5000))
        << ::testing::PrintToString(m_engine.GetCaptureRect());
    for (int i = 0; i < 12; ++i)
        m_pointer.MoveBy(100, 0);  // to x = 1900
    EXPECT_TRUE(PumpUntil([&] { return m_engine.GetCaptureRect() == RECT{1120, 0, 1920, 600}; }, 5000))
        << ::testing::PrintToString(m_engine.GetCaptureRect());
    EXPECT_EQ(ReadFrame(m_engine.GetFrameWindowId()).rect, Inflate(RECT{1120, 0, 1920, 600}, 2));
    StopAndWait();
    EXPECT_TRUE(m_owner.Has(UWM_REC_FINISHED)) << m_engine.GetLastErrorText();
}

TEST_F(EngineRecording, DraggingTheFrameMovesTheCaptureArea)
{
    const std::string path = Output("dragged.wmv");
    ASSERT_TRUE(Start(RECT{400, 300, 1200, 900}, path)) << m_engine.GetLastErrorText();
    FrameState frame;
    ASSERT_TRUE(PumpUntil([&] { return (frame = ReadFrame(m_engine.GetFrameWindowId())).mapped; }));
    ASSERT_EQ(frame.rect, Inflate(RECT{400, 300, 1200, 900}, 2));
    // On the first dash of the top band, then 100 right and 50 down.
    m_pointer.MoveTo(410, 299);
    m_pointer.Press(1);
    PumpFor(100);
    for (int i = 1; i <= 5; ++i) {
        m_pointer.MoveTo(410 + 20 * i, 299 + 10 * i);
        PumpFor(30);
    }
    EXPECT_TRUE(PumpUntil([&] { return m_engine.GetCaptureRect() == RECT{500, 350, 1300, 950}; }, 5000))
        << ::testing::PrintToString(m_engine.GetCaptureRect());
    m_pointer.Release(1);
    // Released: moving on does not drag. The engine sees the desktop's
    // pointer as this observer, listed after it, does: once the move has
    // come here, the engine has had it.
    MouseWatch watch;
    m_pointer.MoveTo(700, 500);
    ASSERT_TRUE(PumpUntil([&] { return watch.Saw(POINT{700, 500}); })) << "the move never came";
    ASSERT_TRUE(WaitPostsHandled());
    EXPECT_EQ(m_engine.GetCaptureRect(), (RECT{500, 350, 1300, 950}));
    EXPECT_EQ(ReadFrame(m_engine.GetFrameWindowId()).rect, Inflate(RECT{500, 350, 1300, 950}, 2));
    StopAndWait();
}

// The frame round the capture area never shows in a picture, also while
// auto-pan moves it with every move of the pointer: frame and area move
// together between two grabs. The owner hears of each area the recording
// takes, and of none once it has ended.
TEST_F(EngineRecording, TheFrameStaysOutOfThePicturesWhileTheAreaMoves)
{
    std::vector<RECT> told;
    m_engine.SetCaptureAreaListener([&](const RECT& area) { told.push_back(area); });
    // In the picture's lower half, where nothing is red; a large area, whose
    // frames take a while to make.
    const RECT start{0, 600, 1200, 1000};
    m_pointer.MoveTo(600, 800);
    m_engine.SetFollowMouse(TRUE);
    const std::string path = Output("moving_frame.wmv");
    ASSERT_TRUE(Start(start, path)) << m_engine.GetLastErrorText();
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.front(), start);
    // Right to the monitor's edge and back, a few pixels a move.
    for (int sweep = 0; sweep < 4; ++sweep)
        for (int i = 0; i < 36; ++i) {
            m_pointer.MoveBy(sweep % 2 ? -40 : 40, 0);
            PumpFor(15);
        }
    ASSERT_TRUE(WaitPostsHandled());
    const RECT last = m_engine.GetCaptureRect();
    EXPECT_GT(told.size(), 40u) << "the area hardly moved";
    StopAndWait();
    ASSERT_TRUE(m_owner.Has(UWM_REC_FINISHED)) << m_engine.GetLastErrorText();
    ASSERT_GE(told.size(), 2u);
    EXPECT_EQ(told[told.size() - 2], last);
    EXPECT_EQ(told.back(), RECT{});

    int frames = 0;
    std::vector<double> framed;
    DecodeFrames(path, [&](double t, const std::vector<BYTE>& rgb, int w, int h) {
        ++frames;
        int red = 0;
        for (size_t i = 0; i < size_t(w) * size_t(h); ++i)
            red += rgb[i * 3] > 220 && rgb[i * 3 + 1] < 60 && rgb[i * 3 + 2] < 60;
        if (red > 0) {
            if (framed.empty())
                SaveForLook("frame_in_picture", rgb, w, h);
            framed.push_back(t);
        }
        return true;
    });
    EXPECT_GT(frames, 20);
    EXPECT_TRUE(framed.empty()) << "the frame shows in " << framed.size() << " pictures, the first at " << framed[0]
                                << " s";
}

}  // namespace
