// The road of a recording without a display: the recording controller
// against an engine double and a user double that write every call into one
// log, so that each flow is checked in the order its calls happen across
// both sides. The settings are the real Config provider in a private
// folder, with two monitors and two capture devices.

#include <deque>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "settings/model/rec_settings_props.h"
#include "shell/app/rec_app_cmd_line.h"
#include "shell/controller/capture_rect.h"
#include "shell/controller/recording_controller.h"
#include "tests/settings/model/settings_test_support.h"

namespace {

namespace fs = std::filesystem;
using settings_test::FakeMonitors;
using settings_test::W;

// Writes left,top,right,bottom separated by commas, the form that both the log lines and the
// expected strings use, such as 0,0,1920,1080.
std::string Text(const RECT& r)
{
    std::ostringstream out;
    out << r.left << ',' << r.top << ',' << r.right << ',' << r.bottom;
    return out.str();
}

// Any kind other than kRectangle prints as full screen.
std::string Text(CaptureAreaKind kind) { return kind == CaptureAreaKind::kRectangle ? "rectangle" : "full screen"; }

// Log lines are std::string, so wxString arguments are converted through UTF-8.
std::string Utf8(const wxString& text) { return std::string(text.utf8_str()); }

// Names the three highlight settings that the engine is given. Any other id prints as "?", which
// would show up in a failing expectation.
std::string EffectName(SettingId effect)
{
    switch (effect) {
    case SettingId::kHighlightCursor: return "cursor";
    case SettingId::kHighlightLeftClick: return "left click";
    case SettingId::kHighlightRightClick: return "right click";
    default: return "?";
    }
}

class EngineDouble : public IRecordingEngine {
public:
    explicit EngineDouble(std::vector<std::string>& log) : m_log(log) {}

    // The three getters return the fields below, so a test decides what the controller believes
    // about the engine without any real capture.
    BOOL IsRecording() const override { return recording; }
    BOOL IsPaused() const override { return paused; }
    CaptureAreaKind GetAreaKind() const override { return kind; }
    // The kind is kept so that GetAreaKind later reports the area the controller chose.
    void SetCaptureArea(const RECT& rect, CaptureAreaKind k, const RECT& monitorRect) override
    {
        kind = k;
        Log("engine.SetCaptureArea " + Text(rect) + " " + Text(k) + " on " + Text(monitorRect));
    }
    void SetOutputFile(const wxString& path) override { Log("engine.SetOutputFile " + Utf8(path)); }
    void RestoreCaptureRect() override { Log("engine.RestoreCaptureRect"); }
    // Devices are joined with '|' in the order given, and channels and compress print as numbers,
    // for example "engine.SetTracks 2 compress=1 sink_a.monitor|mic_1".
    void SetTracks(int channels, BOOL compress, const std::vector<wxString>& devices) override
    {
        std::string names;
        for (const wxString& device : devices)
            names += (names.empty() ? "" : "|") + Utf8(device);
        Log("engine.SetTracks " + std::to_string(channels) + " compress=" + std::to_string(compress) + " " + names);
    }
    void PrepareSound(DWORD holdMs) override { Log("engine.PrepareSound " + std::to_string(holdMs)); }
    void SetFollowMouse(BOOL on) override { Log("engine.SetFollowMouse " + std::to_string(on)); }
    void SetSmoothScaling(BOOL on) override { Log("engine.SetSmoothScaling " + std::to_string(on)); }
    void SetDrawCursor(BOOL on) override { Log("engine.SetDrawCursor " + std::to_string(on)); }
    void SetRestoreCursor(BOOL on) override { Log("engine.SetRestoreCursor " + std::to_string(on)); }
    void SetHighlight(SettingId effect, const CHighlightSetting& value) override
    {
        Log("engine.SetHighlight " + EffectName(effect) + " shape=" + std::to_string(value.shape));
    }
    void EnableHighlight(SettingId effect, BOOL on) override
    {
        Log("engine.EnableHighlight " + EffectName(effect) + " " + std::to_string(on));
    }
    void SetCustomCursor(const CCursorImage* cursor) override
    {
        Log(std::string("engine.SetCustomCursor ") + (cursor ? "picture" : "none"));
    }
    // Start only logs the attempt and sets the state at once. No OnStarted report follows; the
    // test delivers that through World::Started. With startSucceeds FALSE it leaves recording
    // FALSE and returns FALSE, and the failure is then described by lastHResult and lastErrorText.
    BOOL Start() override
    {
        Log("engine.Start");
        recording = startSucceeds;
        paused = FALSE;
        return startSucceeds;
    }
    HRESULT GetLastHResult() const override { return lastHResult; }
    wxString GetLastErrorText() const override { return lastErrorText; }
    // Pause, Resume, Stop and Cancel change no state. The engine's later reports, sent by
    // World::Paused, Resumed and Stopped, change it, so each test decides when every report
    // arrives.
    void Pause() override { Log("engine.Pause"); }
    void Resume() override { Log("engine.Resume"); }
    void Stop() override { Log("engine.Stop"); }
    void Cancel() override { Log("engine.Cancel"); }
    void ZoomIn() override { Log("engine.ZoomIn"); }
    void ZoomOut() override { Log("engine.ZoomOut"); }

    // Public settings for the double: the current state, whether Start succeeds, and the HRESULT
    // and text that describe a failure.
    BOOL recording = FALSE;
    BOOL paused = FALSE;
    CaptureAreaKind kind = CaptureAreaKind::kFullScreen;
    BOOL startSucceeds = TRUE;
    HRESULT lastHResult = S_OK;
    wxString lastErrorText;

private:
    // Both doubles push into the same vector, so the log interleaves engine and user calls in the
    // order they were made.
    void Log(const std::string& call) { m_log.push_back(call); }
    // Refers to the World's log, which must outlive this double.
    std::vector<std::string>& m_log;
};

class UserDouble : public IRecordingUser {
public:
    explicit UserDouble(std::vector<std::string>& log) : m_log(log) {}

    BOOL AskYesNo(const wxString& question) override
    {
        // As the message boxes do in quiet mode: Yes, and nothing is shown.
        if (quiet)
            return TRUE;
        // The question is logged before anything arriving runs, so a call made while the box is
        // open appears after the ask line.
        Log("ask: " + Utf8(question));
        // What arrives while the box's own loop runs (once).
        if (auto arriving = std::exchange(whileAsking, nullptr))
            arriving();
        // Once the queued answers run out the answer is Yes, so a test only queues the answers it
        // needs.
        if (answers.empty())
            return TRUE;
        const BOOL answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void ShowError(const wxString& text) override { Log("error: " + Utf8(text)); }
    BOOL ShowNotice(const wxString& text) override
    {
        // As the popup does while every place it may take is recorded.
        Log((noticesRecordedOver ? "notice left out: " : "notice: ") + Utf8(text));
        // The return value tells the controller whether the notice was seen. FALSE marks it as
        // unseen, and the end-of-recording text about lost sound devices depends on that.
        return !noticesRecordedOver;
    }
    // A null initial rectangle means the selection starts from the last rectangle, as the log line
    // says.
    void OpenAreaSelection(const RECT* initial) override
    {
        Log("user.OpenAreaSelection " + (initial ? Text(*initial) : std::string("from the last rectangle")));
    }
    // countdownShows FALSE models a countdown that cannot appear. The expectations then show the
    // controller posting the countdown's end itself.
    BOOL StartCountdown(int seconds, const RECT& monitorRect) override
    {
        Log("user.StartCountdown " + std::to_string(seconds) + " on " + Text(monitorRect));
        return countdownShows;
    }
    // The path is written even when empty. An empty outputFile stands for the user giving up, and
    // FALSE comes back.
    BOOL ChooseOutputFile(wxString* path) override
    {
        Log("user.ChooseOutputFile");
        *path = outputFile;
        return !outputFile.empty();
    }
    BOOL IsWidgetShown() override { return widgetShown; }
    // widgetShown follows the hide and show calls, so a later IsWidgetShown sees the widget as the
    // controller left it.
    void HideWidgetForRecording() override
    {
        widgetShown = FALSE;
        Log("user.HideWidgetForRecording");
    }
    void ShowWidgetAfterRecording() override
    {
        widgetShown = TRUE;
        Log("user.ShowWidgetAfterRecording");
    }
    void RefreshState() override { Log("user.RefreshState"); }
    void ShowRecordingBegun(CaptureAreaKind kind) override { Log("user.ShowRecordingBegun " + Text(kind)); }
    void ShowRecordingEnded() override { Log("user.ShowRecordingEnded"); }
    void ClearSoundLevels() override { Log("user.ClearSoundLevels"); }
    // Posted steps are queued, not run. World::Run takes them in order once the current action has
    // returned, as a message loop would.
    void PostStep(RecordingStep step) override
    {
        Log(step == RecordingStep::kCountdownDone ? "user.PostStep countdown done" : "user.PostStep canceled");
        posted.push_back(step);
    }
    void CloseProgram() override { Log("user.CloseProgram"); }
    void ExitCalledOff() override { Log("user.ExitCalledOff"); }
    void ShowHistory() override { Log("user.ShowHistory"); }
    void AddToHistory(const wxString& path) override { Log("user.AddToHistory " + Utf8(path)); }
    void CopyPathToClipboard(const wxString& path) override { Log("user.CopyPathToClipboard " + Utf8(path)); }
    void OpenFileLocation(const wxString& path) override { Log("user.OpenFileLocation " + Utf8(path)); }
    void PlayFile(const wxString& path) override { Log("user.PlayFile " + Utf8(path)); }
    void PublishFile(const wxString& path) override { Log("user.PublishFile " + Utf8(path)); }
    // The arguments are joined with spaces for the log, and programsStart decides whether the
    // launch reports success.
    BOOL StartProgram(const std::vector<wxString>& argv) override
    {
        std::string line;
        for (const wxString& argument : argv)
            line += (line.empty() ? "" : " ") + Utf8(argument);
        Log("user.StartProgram " + line);
        return programsStart;
    }

    // Answers are taken from the front, one per question asked. Questions in quiet mode consume
    // none.
    std::deque<BOOL> answers;
    // Runs at most once, inside the next question, because AskYesNo clears it before calling it.
    std::function<void()> whileAsking;
    BOOL quiet = FALSE;
    BOOL countdownShows = TRUE;
    // By default a file is chosen, so starts go on to reach the engine.
    wxString outputFile = wxS("/videos/rec.wmv");
    BOOL widgetShown = TRUE;
    BOOL programsStart = TRUE;
    // TRUE makes every notice count as unseen.
    BOOL noticesRecordedOver = FALSE;
    // Filled by PostStep and emptied by World::Run.
    std::deque<RecordingStep> posted;

private:
    void Log(const std::string& call) { m_log.push_back(call); }
    std::vector<std::string>& m_log;
};

// One controller with its doubles and its own settings file; the log holds
// the calls of both sides in the order they were made.
struct World {
    // The members are built before this body runs, the log first since the doubles bind to it. The
    // folders are set before Open, and the controller comes last because it is handed the engine,
    // user, config and command line that already exist.
    World(const fs::path& configFile, const fs::path& dir)
    {
        config.SetFolders(W(dir / "Videos"), W(dir / "Desktop"));
        // Open must succeed. Each World gets its own file, so settings never carry over from one
        // world to the next.
        EXPECT_TRUE(config.Open(W(configFile), wxS("Korvel Vantyra"), wxS("3.4.0")));
        controller = std::make_unique<CRecordingController>(engine, user, config, commandLine);
    }

    // Runs an action as the main window's message loop would: then every
    // step it posted, in order.
    void Run(const std::function<void()>& action)
    {
        // The action runs first, then every posted step in order. Steps posted by a step join the
        // queue and run in the same loop.
        action();
        while (!user.posted.empty()) {
            const RecordingStep step = user.posted.front();
            user.posted.pop_front();
            controller->RunPostedStep(step);
        }
    }

    // --- The engine's reports, with the state the engine has by then ---
    void Started() { Run([&] { controller->OnStarted(); }); }
    // The engine's state is set before its report, so a controller that reads IsPaused inside
    // OnPaused sees the paused engine.
    void Paused()
    {
        engine.paused = TRUE;
        Run([&] { controller->OnPaused(); });
    }
    void Resumed()
    {
        engine.paused = FALSE;
        Run([&] { controller->OnResumed(); });
    }
    void Stopped()
    {
        // A stopped engine is neither recording nor paused.
        engine.recording = engine.paused = FALSE;
        Run([&] { controller->OnStopped(); });
    }
    void Finished(const char* path) { Run([&] { controller->OnFinished(wxString::FromUTF8(path)); }); }
    // keptPath: the file that keeps what was recorded until the failure.
    void Failed(const char* keptPath = "") { Run([&] { controller->OnError(wxString::FromUTF8(keptPath)); }); }
    // The engine's report of a discarded recording (after its stop).
    void Discarded() { Run([&] { controller->OnCanceled(); }); }
    // The countdown's own ends: the count ran out, or Escape.
    void CountdownEnds() { Run([&] { controller->RunPostedStep(RecordingStep::kCountdownDone); }); }
    // Escape during the countdown reaches the controller through the same OnCanceled as a
    // discarded recording. Only the controller's own state tells the two apart.
    void CountdownEscaped() { Run([&] { controller->OnCanceled(); }); }

    // A recording of the whole primary monitor, running; the log starts after it.
    void StartRecording()
    {
        // With default settings the countdown is on, so the countdown's end and the engine's start
        // report are delivered by hand before the log is cleared.
        Run([&] { controller->RecordFullScreen(); });
        CountdownEnds();
        Started();
        log.clear();
    }

    // The log without the calls that every start makes to set the engine
    // up, and without the state refreshes.
    std::vector<std::string> Flow() const
    {
        std::vector<std::string> flow;
        for (const std::string& call : log) {
            // rfind(prefix, 0) == 0 tests whether the call starts with the prefix. Every
            // engine.Set call is dropped except SetCaptureArea and SetOutputFile, which vary from
            // flow to flow. EnableHighlight and RefreshState are dropped too.
            const bool setUp = call.rfind("engine.Set", 0) == 0 && call.rfind("engine.SetCaptureArea", 0) != 0 &&
                               call.rfind("engine.SetOutputFile", 0) != 0;
            if (!setUp && call.rfind("engine.EnableHighlight", 0) != 0 && call != "user.RefreshState")
                flow.push_back(call);
        }
        return flow;
    }

    void SetSwitches(const char* line)
    {
        // Parses the switches into commandLine, and parsing must succeed. The two callbacks
        // receive text from the parser and ignore it.
        EXPECT_TRUE(ProcessCommandLine(commandLine, wxString::FromUTF8(line), [](const wxString&) {},
                                       [](const wxString&) {}));
    }

    // Declared before the doubles because they bind to it in their initializers. Moving it below
    // them would hand them a vector that is not yet constructed.
    std::vector<std::string> log;
    EngineDouble engine{log};
    UserDouble user{log};
    CRecAppCmdLineOptions commandLine;
    CRecSettingsProps config;
    // Created in the constructor body, after every member above exists.
    std::unique_ptr<CRecordingController> controller;
};

// SettingsTest supplies the private folder dir and the fake monitor list that the settings read.
class RecordingControllerTest : public settings_test::SettingsTest {
protected:
    // A new world on two monitors: the primary 1920 x 1080 (its work area
    // 1056 high) and a 1280 x 1024 one to its right.
    std::unique_ptr<World> MakeWorld()
    {
        monitors.monitors = {FakeMonitors::Monitor(0, 0, 1920, 1080, true, 1056),
                             FakeMonitors::Monitor(1920, 0, 1280, 1024, false)};
        // A counter gives each world its own file, Config1.xml, Config2.xml and so on, so worlds
        // made in one test each start from the defaults.
        return std::make_unique<World>(dir / ("Config" + std::to_string(++m_worlds) + ".xml"), dir);
    }

private:
    int m_worlds = 0;
};

const std::string kPrimary = "0,0,1920,1080";
// A full-screen recording captures the whole primary monitor, so the rectangle and the monitor
// print the same.
const std::string kFullScreen = "engine.SetCaptureArea " + kPrimary + " full screen on " + kPrimary;
const std::string kStarted = "notice: The recording has been started";
const std::string kCanceled = "notice: The recording has been canceled";
const std::string kFinished = "notice: The recording has been finished";

TEST_F(RecordingControllerTest, RecordingFromTheCommandToTheFinishedFile)
{
    auto w = MakeWorld();
    // The default recording area gives full screen, as the kFullScreen line in the expectation
    // shows.
    w->Run([&] { w->controller->RecordBySetting(); });
    w->CountdownEnds();
    w->Started();
    // The sound setting is disabled for editing while recording.
    EXPECT_FALSE(CPropRef(w->config.FindProp(SettingId::kRecordSound))->IsEnabled()) << "sound locked";
    w->Run([&] { w->controller->Pause(); });
    w->Paused();
    w->Run([&] { w->controller->Resume(); });
    w->Resumed();
    w->Run([&] { w->controller->ZoomIn(); });
    w->Run([&] { w->controller->ZoomOut(); });
    w->Run([&] { w->controller->Stop(); });
    w->Stopped();
    // The stop report already re-enables the sound settings, before the file is finished.
    EXPECT_TRUE(CPropRef(w->config.FindProp(SettingId::kSoundFormat))->IsEnabled()) << "unlocked at the stop";
    w->Finished("/videos/rec.wmv");
    // The whole order: area, file, sound prepared with 5000 before a 3-second countdown, then each
    // report followed by its notice. Playing the file at the end comes from the default
    // kPlayRecording, which later tests turn off to leave it out.
    EXPECT_EQ(w->Flow(), (std::vector<std::string>{
                             kFullScreen,
                             "user.ChooseOutputFile",
                             "engine.SetOutputFile /videos/rec.wmv",
                             "engine.PrepareSound 5000", "user.StartCountdown 3 on " + kPrimary,
                             "engine.Start",
                             "user.ShowRecordingBegun full screen",
                             kStarted,
                             "engine.Pause",
                             "user.ClearSoundLevels",
                             "notice: The recording has been paused",
                             "engine.Resume",
                             "notice: The recording has been resumed",
                             "engine.ZoomIn",
                             "engine.ZoomOut",
                             "engine.Stop",
                             "user.ShowRecordingEnded",
                             kFinished,
                             "user.AddToHistory /videos/rec.wmv",
                             "user.PlayFile /videos/rec.wmv",
                         }));
    // Each report refreshes the state display before it shows anything.
    const auto before = [&](const std::string& call) {
        // Returns the log line just before the first occurrence of the call. The checks below use
        // it to prove that RefreshState comes right before each display call.
        const auto at = std::find(w->log.begin(), w->log.end(), call);
        return at == w->log.begin() ? std::string() : *(at - 1);
    };
    EXPECT_EQ(before("user.ShowRecordingBegun full screen"), "user.RefreshState");
    EXPECT_EQ(before("user.ShowRecordingEnded"), "user.RefreshState");
    EXPECT_EQ(before("user.ClearSoundLevels"), "user.RefreshState");
}

// A flow: the settings and answers it starts from, what happens, and the
// calls it must give.
struct Flow {
    // arrange runs before the log is cleared, so its calls are not checked. act's calls pass
    // through World::Flow and are compared with expected.
    const char* name;
    std::function<void(World&)> arrange;
    std::function<void(World&)> act;
    std::vector<std::string> expected;
};

void RunFlows(const std::function<std::unique_ptr<World>()>& makeWorld, const std::vector<Flow>& flows)
{
    // Each flow gets a fresh world and therefore its own settings file. SCOPED_TRACE names the
    // flow in any failure.
    for (const Flow& flow : flows) {
        SCOPED_TRACE(flow.name);
        auto w = makeWorld();
        flow.arrange(*w);
        w->log.clear();
        flow.act(*w);
        EXPECT_EQ(w->Flow(), flow.expected);
    }
}

void Nothing(World&) {}

// Without a countdown the controller posts the countdown's end itself and, as the expectations
// show, makes no PrepareSound call.
void WithoutCountdown(World& w) { w.config.SetBool(SettingId::kShowCountdown, FALSE); }

// A start without a countdown in which Start returns FALSE and the engine reports the given
// HRESULT and text.
std::function<void(World&)> FailingStart(HRESULT hr, const char* text)
{
    return [hr, text](World& w) {
        WithoutCountdown(w);
        w.engine.startSucceeds = FALSE;
        w.engine.lastHResult = hr;
        w.engine.lastErrorText = wxString::FromUTF8(text);
    };
}

// Starts full screen and drains the posted steps. The countdown and start reports are left to the
// caller.
void RecordFullScreen(World& w) { w.Run([&] { w.controller->RecordFullScreen(); }); }

TEST_F(RecordingControllerTest, StartsAndTheirFailures)
{
    // The three calls every full-screen start makes before the countdown. then appends a flow's
    // own calls to them.
    const std::vector<std::string> prepared = {kFullScreen, "user.ChooseOutputFile",
                                               "engine.SetOutputFile /videos/rec.wmv"};
    const auto then = [&](std::vector<std::string> more) {
        std::vector<std::string> calls = prepared;
        calls.insert(calls.end(), more.begin(), more.end());
        return calls;
    };
    // Among the flows: a zero-width selection of 50,50,50,90 gives the cancel notice. An empty
    // output file posts a canceled step before any further engine call. A failing start whose
    // HRESULT the controller recognises shows a fixed message in place of the engine's text;
    // otherwise the engine's text is shown, or a generic text when it is empty. With no monitors
    // known, nothing is set before the canceled step.
    RunFlows([&] { return MakeWorld(); },
             {
                 {"a rectangle from the Region's preset, evened inside the monitor holding most of it",
                  [](World& w) {
                      // The 800x600 region gives an initial selection centred in the primary's
                      // work area: (1920 - 800) / 2 = 560 and (1056 - 600) / 2 = 228, so
                      // 560,228,1360,828.
                      CPropRef(w.config.FindProp(SettingId::kRecordingArea))->SetString(wxS("Rectangular Area"));
                      CPropRef(w.config.FindProp(SettingId::kRegion))->SetString(wxS("800x600"));
                      WithoutCountdown(w);
                  },
                  [](World& w) {
                      w.Run([&] { w.controller->RecordBySetting(); });
                      // The inverted rectangle is normalised to 1800,100,3001,1023. It overlaps
                      // the second monitor by 1081 and the primary by 120, so the second monitor
                      // is chosen. The rectangle is clipped at x 1920, and the odd 1081 x 923
                      // grows by one in each direction to 1082 x 924, ending at the monitor's
                      // bottom edge of 1024.
                      w.Run([&] { w.controller->OnAreaSelected(RECT{3001, 1023, 1800, 100}); });
                  },
                  {"user.OpenAreaSelection 560,228,1360,828",
                   "engine.SetCaptureArea 1920,100,3002,1024 rectangle on 1920,0,3200,1024", "user.ChooseOutputFile",
                   "engine.SetOutputFile /videos/rec.wmv", "user.PostStep countdown done", "engine.Start"}},
                 {"Free Select starts from the last rectangle", Nothing,
                  [](World& w) { w.Run([&] { w.controller->RecordRectangle(); }); },
                  {"user.OpenAreaSelection from the last rectangle"}},
                 {"a cancelled selection", Nothing,
                  [](World& w) {
                      w.Run([&] { w.controller->RecordRectangle(); });
                      // The cancel shows its notice, and nothing reaches the engine.
                      w.Run([&] { w.controller->OnAreaCanceled(); });
                  },
                  {"user.OpenAreaSelection from the last rectangle", "notice: The area selection has been canceled"}},
                 {"an empty selection counts as cancelled", Nothing,
                  [](World& w) { w.Run([&] { w.controller->OnAreaSelected(RECT{50, 50, 50, 90}); }); },
                  {"notice: The area selection has been canceled"}},
                 {"the user gives up the output file", [](World& w) { w.user.outputFile.clear(); }, RecordFullScreen,
                  {kFullScreen, "user.ChooseOutputFile", "user.PostStep canceled", kCanceled}},
                 {"Escape during the countdown", Nothing,
                  [](World& w) {
                      RecordFullScreen(w);
                      // Escape after the countdown has begun gives only the cancel notice. The
                      // engine never started, so no engine.Cancel is sent.
                      w.CountdownEscaped();
                  },
                  then({"engine.PrepareSound 5000", "user.StartCountdown 3 on " + kPrimary, kCanceled})},
                 {"a countdown that cannot show starts at once", [](World& w) { w.user.countdownShows = FALSE; },
                  RecordFullScreen,
                  then({"engine.PrepareSound 5000", "user.StartCountdown 3 on " + kPrimary, "user.PostStep countdown done", "engine.Start"})},
                 {"a full disk at the start", FailingStart(static_cast<HRESULT>(0xC00D0018), "not shown"),
                  RecordFullScreen,
                  then({"user.PostStep countdown done", "engine.Start",
                        "error: An error has occurred while trying to create the file. This could be due to "
                        "insufficient disk space!"})},
                 {"a failed start shows the engine's own text", FailingStart(E_FAIL, "Unable to start for The Recorder!"),
                  RecordFullScreen,
                  then({"user.PostStep countdown done", "engine.Start", "error: Unable to start for The Recorder!"})},
                 {"a failed start without a text", FailingStart(E_FAIL, ""), RecordFullScreen,
                  then({"user.PostStep countdown done", "engine.Start",
                        "error: Unknown error: Unable to start recorder"})},
                 {"no monitor known: nothing to record", [this](World&) { monitors.monitors.clear(); },
                  RecordFullScreen, {"user.PostStep canceled", kCanceled}},
             });
}

TEST_F(RecordingControllerTest, RestartCancelAndExitAskOnceTheEngineHasPaused)
{
    // Starts a recording, then queues the answers for the questions to come.
    const auto answering = [](std::deque<BOOL> answers) {
        return [answers](World& w) {
            w.StartRecording();
            w.user.answers = answers;
        };
    };
    // Brings the engine to the paused state first and clears the log again, so only the command's
    // own calls are checked.
    const auto pausedFirst = [](std::deque<BOOL> answers) {
        return [answers](World& w) {
            w.StartRecording();
            w.Run([&] { w.controller->Pause(); });
            w.Paused();
            w.log.clear();
            w.user.answers = answers;
        };
    };
    const std::string restart = "ask: Are you sure you want to delete this recording and restart?";
    const std::string cancel = "ask: Are you sure you want to delete this recording?";
    const std::string quit = "ask: Are you sure you want to delete this recording and quit?";
    // Across these flows a running recording is paused first and the question waits for the pause
    // report. A recording that is already paused is asked at once, with no Pause sent.
    RunFlows([&] { return MakeWorld(); },
             {
                 {"restart confirmed: the same area and file, at once, without a countdown", answering({TRUE}),
                  [](World& w) {
                      w.Run([&] { w.controller->Restart(); });
                      w.Paused();
                      w.Stopped();
                      // After Cancel the stop and discard reports arrive. The discard then
                      // restores the capture rectangle and starts again at once, with no countdown
                      // and no new file choice.
                      w.Discarded();
                  },
                  {"engine.Pause", "user.ClearSoundLevels", restart, "engine.Cancel", "user.ShowRecordingEnded",
                   "engine.RestoreCaptureRect", "engine.Start"}},
                 {"restart declined: the recording goes on", answering({FALSE}),
                  [](World& w) {
                      w.Run([&] { w.controller->Restart(); });
                      // Answering No resumes the engine. No resumed notice follows because the
                      // Resumed report is never sent here.
                      w.Paused();
                  },
                  {"engine.Pause", "user.ClearSoundLevels", restart, "engine.Resume"}},
                 {"restart while paused asks at once; No leaves it paused", pausedFirst({FALSE}),
                  [](World& w) { w.Run([&] { w.controller->Restart(); }); }, {restart}},
                 {"cancel confirmed", answering({TRUE}),
                  [](World& w) {
                      w.Run([&] { w.controller->Cancel(); });
                      w.Paused();
                      w.Stopped();
                      // A confirmed cancel ends with the canceled notice once the discard report
                      // arrives.
                      w.Discarded();
                  },
                  {"engine.Pause", "user.ClearSoundLevels", cancel, "engine.Cancel", "user.ShowRecordingEnded",
                   kCanceled}},
                 {"cancel while paused, confirmed", pausedFirst({TRUE}),
                  [](World& w) { w.Run([&] { w.controller->Cancel(); }); }, {cancel, "engine.Cancel"}},
                 {"cancel and restart do nothing while idle", Nothing,
                  [](World& w) {
                      w.Run([&] { w.controller->Cancel(); });
                      // With nothing recording, neither command makes any call.
                      w.Run([&] { w.controller->Restart(); });
                  },
                  {}},
                 {"exit while idle closes the program", Nothing, [](World& w) { w.Run([&] { w.controller->Exit(); }); },
                  {"user.CloseProgram"}},
                 {"exit while recording: No resumes and the program stays, Yes deletes and ends",
                  answering({FALSE, TRUE}),
                  [](World& w) {
                      w.Run([&] { w.controller->Exit(); });
                      w.Paused();
                      w.Resumed();
                      // The first Exit's No logs ExitCalledOff and resumes. After the resumed
                      // report, a second Exit pauses and asks again, and Yes leads through cancel
                      // and discard to CloseProgram.
                      w.Run([&] { w.controller->Exit(); });
                      w.Paused();
                      w.Stopped();
                      w.Discarded();
                  },
                  {"engine.Pause", "user.ClearSoundLevels", quit, "user.ExitCalledOff", "engine.Resume",
                   "notice: The recording has been resumed", "engine.Pause", "user.ClearSoundLevels", quit,
                   "engine.Cancel", "user.ShowRecordingEnded", "user.CloseProgram"}},
                 {"an agreed exit that ends in an engine error is called off", answering({TRUE}),
                  [](World& w) {
                      w.Run([&] { w.controller->Exit(); });
                      w.Paused();
                      // An engine error after the agreed cancel calls the exit off and shows the
                      // generic error. lastErrorText is empty, so nothing is added to that error.
                      w.Failed();
                  },
                  {"engine.Pause", "user.ClearSoundLevels", quit, "engine.Cancel", "user.ExitCalledOff",
                   "error: An unexpected internal error was detected!"}},
                 {"an exit waiting for the pause when the engine fails is called off", answering({}),
                  [](World& w) {
                      w.Run([&] { w.controller->Exit(); });
                      // Failing before the pause report means no question is ever asked.
                      w.Failed();
                  },
                  {"engine.Pause", "user.ExitCalledOff", "error: An unexpected internal error was detected!"}},
                 {"exit while paused asks at once; No keeps it paused", pausedFirst({FALSE}),
                  [](World& w) { w.Run([&] { w.controller->Exit(); }); }, {quit, "user.ExitCalledOff"}},
                 {"a second exit while the quit question is open asks nothing more; Yes ends once",
                  answering({TRUE}),
                  [](World& w) {
                      // The second Exit runs inside the open quit question. It adds no question of
                      // its own, and the single Yes leads to one CloseProgram.
                      w.user.whileAsking = [&w] { w.Run([&] { w.controller->Exit(); }); };
                      w.Run([&] { w.controller->Exit(); });
                      w.Paused();
                      w.Stopped();
                      w.Discarded();
                  },
                  {"engine.Pause", "user.ClearSoundLevels", quit, "engine.Cancel", "user.ShowRecordingEnded",
                   "user.CloseProgram"}},
                 {"an exit while the cancel question is open is called off and leaves nothing pending",
                  answering({FALSE}),
                  [](World& w) {
                      // An Exit that arrives while the cancel question is open is called off at
                      // once and logged right after the question. The later pause gives the plain
                      // paused notice, which shows that neither request is left behind.
                      w.user.whileAsking = [&w] { w.Run([&] { w.controller->Exit(); }); };
                      w.Run([&] { w.controller->Cancel(); });
                      w.Paused();
                      w.Resumed();
                      w.Run([&] { w.controller->Pause(); });
                      w.Paused();
                  },
                  {"engine.Pause", "user.ClearSoundLevels", cancel, "user.ExitCalledOff", "engine.Resume",
                   "notice: The recording has been resumed", "engine.Pause", "user.ClearSoundLevels",
                   "notice: The recording has been paused"}},
                 {"exit while recording in quiet mode: no question, deleted, ended",
                  [](World& w) {
                      w.StartRecording();
                      // In quiet mode AskYesNo answers Yes without logging, so the expected flow
                      // has no ask line.
                      w.user.quiet = TRUE;
                  },
                  [](World& w) {
                      w.Run([&] { w.controller->Exit(); });
                      w.Paused();
                      w.Stopped();
                      w.Discarded();
                  },
                  {"engine.Pause", "user.ClearSoundLevels", "engine.Cancel", "user.ShowRecordingEnded",
                   "user.CloseProgram"}},
                 {"exit after a stop keeps the recording being completed and ends after it", Nothing,
                  [](World& w) {
                      w.StartRecording();
                      w.Run([&] { w.controller->Stop(); });
                      w.Run([&] { w.controller->Exit(); });
                      // Exit and Cancel both arrive while the stop is completing. Cancel does
                      // nothing and the file is kept, and the program closes only after the
                      // finished actions have run.
                      w.Run([&] { w.controller->Cancel(); });
                      w.Stopped();
                      w.Finished("/videos/rec.wmv");
                  },
                  {"engine.Stop", "user.ShowRecordingEnded", kFinished, "user.AddToHistory /videos/rec.wmv",
                   "user.PlayFile /videos/rec.wmv", "user.CloseProgram"}},
                 {"the session's end stops and keeps the recording, then ends the program", Nothing,
                  [](World& w) {
                      w.StartRecording();
                      // The session's end stops the recording instead of cancelling it, so the
                      // file is finished and its actions run before CloseProgram.
                      w.Run([&] { w.controller->EndSession(); });
                      w.Stopped();
                      w.Finished("/videos/rec.wmv");
                  },
                  {"engine.Stop", "user.ShowRecordingEnded", kFinished, "user.AddToHistory /videos/rec.wmv",
                   "user.PlayFile /videos/rec.wmv", "user.CloseProgram"}},
             });
}

TEST_F(RecordingControllerTest, FailuresDuringARecordingAndTheWidgetHiddenForIt)
{
    // With kHideWhenRecording on, a shown widget is hidden before the capture area is set.
    const auto hiding = [](World& w) { w.config.SetBool(SettingId::kHideWhenRecording, TRUE); };
    RunFlows([&] { return MakeWorld(); },
             {
                 {"an engine failure during the recording says the engine's own text", Nothing,
                  [](World& w) {
                      w.StartRecording();
                      // The engine's own text follows the generic error after a blank line.
                      w.engine.lastErrorText = wxS("Unable to start The Sound Recorder!");
                      w.Stopped();
                      w.Failed();
                  },
                  {"user.ShowRecordingEnded",
                   "error: An unexpected internal error was detected!\n\nUnable to start The Sound Recorder!"}},
                 // What was recorded until then is a recording like any other,
                 // listed before the box (which waits for the user) names it;
                 // the other actions after a recording are not for it.
                 {"a full disk: the part recorded before is listed and named", Nothing,
                  [](World& w) {
                      // Playing is asked for, yet the expectation has no PlayFile: the kept part
                      // only goes into the history.
                      w.config.SetBool(SettingId::kPlayRecording, TRUE);
                      w.StartRecording();
                      w.engine.lastErrorText =
                          wxS("WMRiter: Error writing to a file!\nNo space left on device: \"/videos/rec.wmv\"");
                      w.Stopped();
                      // The kept path is added to the history before the error box, and the error
                      // text names it.
                      w.Failed("/videos/rec.wmv");
                  },
                  {"user.ShowRecordingEnded", "user.AddToHistory /videos/rec.wmv",
                   "error: An unexpected internal error was detected!\n\nWMRiter: Error writing to a file!\nNo space "
                   "left on device: \"/videos/rec.wmv\"\n\nWhat was recorded before the error is kept in "
                   "\"/videos/rec.wmv\" and listed in the Capture History."}},
                 {"hidden for the recording, back after it", hiding,
                  [](World& w) {
                      RecordFullScreen(w);
                      w.CountdownEnds();
                      w.Started();
                      w.Stopped();
                      // Finishing with an empty path adds no history entry. The widget comes back
                      // before the finished notice.
                      w.Finished("");
                  },
                  {"user.HideWidgetForRecording", kFullScreen, "user.ChooseOutputFile",
                   "engine.SetOutputFile /videos/rec.wmv", "engine.PrepareSound 5000", "user.StartCountdown 3 on " + kPrimary, "engine.Start",
                   "user.ShowRecordingBegun full screen", kStarted, "user.ShowRecordingEnded",
                   "user.ShowWidgetAfterRecording", kFinished}},
                 {"hidden for the recording, back after a failure", hiding,
                  [](World& w) {
                      w.StartRecording();
                      // A failure without a stop report still brings the widget back, and
                      // ShowRecordingEnded is not called.
                      w.Failed();
                  },
                  {"user.ShowWidgetAfterRecording", "error: An unexpected internal error was detected!"}},
                 {"hidden for a selection, back when it is cancelled", hiding,
                  [](World& w) {
                      w.Run([&] { w.controller->RecordRectangle(); });
                      // The widget is hidden before the selection opens and shown again before the
                      // cancel notice.
                      w.Run([&] { w.controller->OnAreaCanceled(); });
                  },
                  {"user.HideWidgetForRecording", "user.OpenAreaSelection from the last rectangle",
                   "user.ShowWidgetAfterRecording", "notice: The area selection has been canceled"}},
                 {"a widget already hidden stays so", [hiding](World& w) {
                      hiding(w);
                      // The widget starts hidden, and the expectation has neither a hide call nor
                      // a show call.
                      w.user.widgetShown = FALSE;
                  },
                  [](World& w) {
                      w.StartRecording();
                      w.Stopped();
                      w.Finished("");
                  },
                  {"user.ShowRecordingEnded", kFinished}},
             });
}

TEST_F(RecordingControllerTest, AfterTheRecordingTheActionsRunInTheirOrder)
{
    RunFlows(
        [&] { return MakeWorld(); },
        {
            {"every action asked for",
             [](World& w) {
                 // Turns on every boolean action. The expectation fixes their order: history
                 // window, history entry, clipboard, file location, play, publish, and last the
                 // custom program.
                 for (SettingId id : {SettingId::kOpenHistory, SettingId::kCopyPath, SettingId::kOpenFileLocation,
                                      SettingId::kPlayRecording, SettingId::kPublish})
                     w.config.SetBool(id, TRUE);
                 // %OutPath in the custom action is replaced by the recorded file's path.
                 CPropRef(w.config.FindProp(SettingId::kCustomAction))->SetString(wxS("gzip -k %OutPath"));
             },
             [](World& w) { w.Finished("/videos/a b.wmv"); },
             {kFinished, "user.ShowHistory", "user.AddToHistory /videos/a b.wmv",
              "user.CopyPathToClipboard /videos/a b.wmv", "user.OpenFileLocation /videos/a b.wmv",
              "user.PlayFile /videos/a b.wmv", "user.PublishFile /videos/a b.wmv",
              "user.StartProgram gzip -k /videos/a b.wmv"}},
            {"none asked for: the history still gets the file",
             [](World& w) { w.config.SetBool(SettingId::kPlayRecording, FALSE); },
             [](World& w) { w.Finished("/videos/rec.wmv"); }, {kFinished, "user.AddToHistory /videos/rec.wmv"}},
            {"a lost file name: only the notice", Nothing, [](World& w) { w.Finished(""); }, {kFinished}},
            {"a custom action that cannot start names the program and its arguments",
             [](World& w) {
                 w.config.SetBool(SettingId::kPlayRecording, FALSE);
                 // The failed launch's error names the program and, separately, the rest of its
                 // arguments with the path already substituted.
                 CPropRef(w.config.FindProp(SettingId::kCustomAction))->SetString(wxS("MovieMaker %OutPath --now"));
                 w.user.programsStart = FALSE;
             },
             [](World& w) { w.Finished("/videos/rec.wmv"); },
             {kFinished, "user.AddToHistory /videos/rec.wmv", "user.StartProgram MovieMaker /videos/rec.wmv --now",
              "error: Unable to execute the Custom Action!\n\nExecutable file: MovieMaker\n\nParameter(s): "
              "/videos/rec.wmv --now"}},
            {"-open plays the file once, -justnow ends the program after it",
             [](World& w) {
                 w.config.SetBool(SettingId::kPlayRecording, FALSE);
                 // -open names a program that receives the file, and -justnow closes the program
                 // after the recording.
                 w.SetSwitches("-open player -justnow");
             },
             [](World& w) {
                 w.Finished("/videos/rec.wmv");
                 // The second file gets neither a StartProgram nor a CloseProgram: each switch
                 // acts only once.
                 w.Finished("/videos/second.wmv");
             },
             {kFinished, "user.AddToHistory /videos/rec.wmv", "user.StartProgram player /videos/rec.wmv",
              "user.CloseProgram", kFinished, "user.AddToHistory /videos/second.wmv"}},
            {"-open that cannot start", [](World& w) {
                 w.config.SetBool(SettingId::kPlayRecording, FALSE);
                 // An -open program that cannot start gives an error naming it, with the path in
                 // quotes.
                 w.SetSwitches("-open player");
                 w.user.programsStart = FALSE;
             },
             [](World& w) { w.Finished("/videos/rec.wmv"); },
             {kFinished, "user.AddToHistory /videos/rec.wmv", "user.StartProgram player /videos/rec.wmv",
              "error: Unable to execute: player\n\nParameter(s): \"/videos/rec.wmv\""}},
            {"-justnow also ends the program after a start abandoned at the countdown",
             [](World& w) { w.SetSwitches("-justnow"); },
             [](World& w) {
                 RecordFullScreen(w);
                 // A start abandoned at the countdown also counts as the end for -justnow.
                 w.CountdownEscaped();
             },
             {kFullScreen, "user.ChooseOutputFile", "engine.SetOutputFile /videos/rec.wmv",
              "engine.PrepareSound 5000", "user.StartCountdown 3 on " + kPrimary, kCanceled, "user.CloseProgram"}},
            {"-justnow leaves the program running after a cancelled selection",
             [](World& w) { w.SetSwitches("-justnow"); },
             [](World& w) {
                 w.Run([&] { w.controller->RecordRectangle(); });
                 // A cancelled selection never started a recording, so -justnow leaves the program
                 // open.
                 w.Run([&] { w.controller->OnAreaCanceled(); });
             },
             {"user.OpenAreaSelection from the last rectangle", "notice: The area selection has been canceled"}},
        });
}

// The sound devices a recording cannot use are named: those the engine
// could not open, and those stored in the settings but gone when they were
// read (the defaults are recorded then, as before, but not by surprise).
TEST_F(RecordingControllerTest, SoundDevicesThatCannotBeRecordedAreNamed)
{
    // Loads the devices value through an XML element, as reading a settings file would, so missing
    // devices are detected the way they are when settings are read.
    const auto stored = [](World& w, const char* value) {
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string((std::string("<Param value='") + value + "'/>").c_str()));
        CPropRef(w.config.FindProp(SettingId::kRecordingDevices))->ReadValueAttrs(doc.first_child());
    };
    // The notices of two recordings, one after the other.
    const auto noticesOfTwoRecordings = [](World& w) {
        std::vector<std::string> notices;
        for (int i = 0; i < 2; ++i) {
            w.log.clear();
            w.Run([&] { w.controller->RecordFullScreen(); });
            w.CountdownEnds();
            w.Started();
            w.Stopped();
            w.Finished("");
            for (const std::string& call : w.log)
                if (call.rfind("notice: ", 0) == 0 && call != kStarted && call != kFinished)
                    notices.push_back(call);
        }
        return notices;
    };
    // Stored names match the device list regardless of case, as MIC_1 matches mic_1. Notices show
    // each device by the list's display name.
    struct Case {
        const char* name;
        const char* stored;
        BOOL sound;
        std::vector<std::string> notices;
    } const cases[] = {
        {"all stored devices gone: the defaults are recorded, which is said once", "old_mic|Older_Source|", TRUE,
         {"notice: The sound device old_mic, Older_Source was not found: the sound is recorded from Monitor of Sink "
          "A, Microphone (USB Headset) instead."}},
        {"one of two gone: the other is recorded", "MIC_1|old_mic|", TRUE,
         {"notice: The sound device old_mic was not found: its sound is not recorded."}},
        {"all there", "mic_1|", TRUE, {}},
        {"without sound nothing is said", "old_mic|", FALSE, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto w = MakeWorld();
        stored(*w, c.stored);
        w->config.SetBool(SettingId::kRecordSound, c.sound);
        EXPECT_EQ(noticesOfTwoRecordings(*w), c.notices);
    }

    // The engine's report of devices it could not open names each as the
    // device list shows it, or by its name when the list does not know it.
    auto failed = MakeWorld();
    // mic_1 is in the device list and appears under its display name. usb_gone is not, so it
    // appears under its raw name.
    failed->Run([&] { failed->controller->OnSoundDevicesFailed({wxS("mic_1"), wxS("usb_gone")}, 0); });
    EXPECT_EQ(failed->Flow(), std::vector<std::string>{"notice: No sound is recorded from Microphone (USB Headset), usb_gone."});

    // The engine takes the devices the settings kept, in their order.
    auto w = MakeWorld();
    // MIC_1 matches mic_1 and old_mic is gone. The tracks carry the known devices under the list's
    // own spelling, sink_a.monitor before mic_1, with two channels under the default format.
    stored(*w, "MIC_1|old_mic|sink_a.monitor|");
    w->controller->ConfigureEngine();
    EXPECT_EQ(w->log.front(), "engine.SetTracks 2 compress=1 sink_a.monitor|mic_1");
    BOOL defaultsUsed = TRUE;
    // The missing device can be taken from the settings. defaultsUsed comes back FALSE because
    // known devices remained.
    EXPECT_EQ(w->config.TakeMissingRecordingDevices(&defaultsUsed), std::vector<wxString>{wxS("old_mic")});
    EXPECT_FALSE(defaultsUsed);
}

// A device without sound is said in the tray's tip while it lasts. Where
// its notice could not be shown (every place it may take was recorded), the
// notice at the end names it and from when to when, in the recording's
// time, it has no sound; a notice the user saw is not repeated.
TEST_F(RecordingControllerTest, SoundDevicesLostUnseenAreToldAtTheEnd)
{
    using Event = std::function<void(World&)>;
    // Delivers the engine's report with a millisecond time on the recording's own clock.
    const auto lost = [](std::vector<wxString> names, ULONGLONG ms) {
        return Event([=](World& w) { w.Run([&] { w.controller->OnSoundDevicesFailed(names, ms); }); });
    };
    const auto back = [](std::vector<wxString> names, ULONGLONG ms) {
        return Event([=](World& w) { w.Run([&] { w.controller->OnSoundDevicesBack(names, ms); }); });
    };
    struct Case {
        const char* what;
        // recordedOver TRUE makes each notice unseen, which is what puts the lost device into the
        // end notice.
        BOOL recordedOver;
        std::vector<Event> events;
        std::string tipAfterEvents;
        std::string endNotice;
    } const cases[] = {
        {"lost 5 s in, unseen", TRUE, {lost({wxS("sink_a.monitor")}, 5400)},
         "No sound is recorded from Monitor of Sink A.",
         kFinished + "\n\nNo sound was recorded from Monitor of Sink A after 0:05."},
        {"not opened at the start, back later", TRUE,
         {lost({wxS("sink_a.monitor")}, 0), back({wxS("SINK_A.monitor")}, 7200)}, "",
         kFinished + "\n\nNo sound was recorded from Monitor of Sink A before 0:07."},
        {"two gone at once, one back an hour later", TRUE,
         {lost({wxS("sink_a.monitor"), wxS("mic_1")}, 65000), back({wxS("mic_1")}, 3725000)},
         "No sound is recorded from Monitor of Sink A.",
         kFinished + "\n\nNo sound was recorded from Monitor of Sink A after 1:05.\n"
                     "No sound was recorded from Microphone (USB Headset) between 1:05 and 1:02:05."},
        {"lost twice", TRUE,
         {lost({wxS("mic_1")}, 1000), back({wxS("mic_1")}, 2000), lost({wxS("mic_1")}, 3000)},
         "No sound is recorded from Microphone (USB Headset).",
         kFinished + "\n\nNo sound was recorded from Microphone (USB Headset) between 0:01 and 0:02.\n"
                     "No sound was recorded from Microphone (USB Headset) after 0:03."},
        {"seen during a rectangle's recording", FALSE, {lost({wxS("sink_a.monitor")}, 5400)},
         "No sound is recorded from Monitor of Sink A.", kFinished},
    };
    // Times print as m:ss or h:mm:ss with seconds cut rather than rounded: 5400 ms gives 0:05,
    // 65000 gives 1:05 and 3725000 gives 1:02:05. The tip names only the devices that are still
    // without sound.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto w = MakeWorld();
        w->StartRecording();
        w->user.noticesRecordedOver = c.recordedOver;
        // A new recording starts with an empty tip.
        EXPECT_EQ(w->controller->GetSoundDevicesText(), wxString());
        for (const Event& event : c.events)
            event(*w);
        EXPECT_EQ(Utf8(w->controller->GetSoundDevicesText()), c.tipAfterEvents);
        // Notices are seen again from here on, so the end notice appears in the log.
        w->user.noticesRecordedOver = FALSE;
        w->Run([&] { w->controller->Stop(); });
        w->Stopped();
        // The stop clears the tip, and what is left is said in the finished notice.
        EXPECT_EQ(w->controller->GetSoundDevicesText(), wxString()) << "said after the recording";
        w->log.clear();
        w->Finished("");
        EXPECT_EQ(w->Flow(), std::vector<std::string>{c.endNotice});

        // The next recording starts with nothing to tell.
        w->StartRecording();
        w->Run([&] { w->controller->Stop(); });
        w->Stopped();
        w->log.clear();
        w->Finished("");
        EXPECT_EQ(w->Flow(), std::vector<std::string>{kFinished});
    }
}

// The settings' road into the engine: what a start copies, and what a
// change does while a recording runs and while none does.
TEST_F(RecordingControllerTest, SettingsReachTheEngineAtTheStartAndWhileRecording)
{
    auto w = MakeWorld();
    // Smoothing off and mono sound show up in the start's copy as SmoothScaling 0 and a single
    // track.
    w->config.SetBool(SettingId::kSmoothing, FALSE);
    CPropRef(w->config.FindProp(SettingId::kSoundFormat))->SetString(wxS("mono"));
    w->controller->ConfigureEngine();
    // The full order that ConfigureEngine follows: tracks, follow-mouse, scaling, cursor drawing,
    // each highlight set and then enabled, restore-cursor, and last the custom cursor.
    EXPECT_EQ(w->log, (std::vector<std::string>{
                          "engine.SetTracks 1 compress=1 sink_a.monitor|mic_1",
                          "engine.SetFollowMouse 1",
                          "engine.SetSmoothScaling 0",
                          "engine.SetDrawCursor 1",
                          "engine.SetHighlight cursor shape=0",
                          "engine.EnableHighlight cursor 0",
                          "engine.SetHighlight left click shape=15",
                          "engine.EnableHighlight left click 1",
                          "engine.SetHighlight right click shape=15",
                          "engine.EnableHighlight right click 1",
                          "engine.SetRestoreCursor 1",
                          "engine.SetCustomCursor none",
                      }));

    // A setting, how to change it, the value ApplyChangedSetting is expected to return, and the
    // engine calls expected while recording. While idle no engine call is expected for any of
    // them.
    struct Change {
        SettingId id;
        std::function<void(CRecSettingsProps&)> change;
        BOOL handled;
        std::vector<std::string> whileRecording;
    };
    // kHighlightLeftClick needs no change because applying it resends its current value.
    // kShowWidget is not handled, so it returns FALSE.
    const Change changes[] = {
        {SettingId::kAutoPan, [](CRecSettingsProps& c) { c.SetBool(SettingId::kAutoPan, FALSE); }, TRUE,
         {"engine.SetFollowMouse 0"}},
        {SettingId::kSmoothing, [](CRecSettingsProps& c) { c.SetBool(SettingId::kSmoothing, TRUE); }, TRUE,
         {"engine.SetSmoothScaling 1"}},
        {SettingId::kRestoreCursor, [](CRecSettingsProps& c) { c.SetBool(SettingId::kRestoreCursor, FALSE); }, TRUE,
         {"engine.SetRestoreCursor 0"}},
        {SettingId::kCaptureCursor, [](CRecSettingsProps& c) { c.SetBool(SettingId::kCaptureCursor, FALSE); }, TRUE,
         {"engine.SetDrawCursor 0"}},
        {SettingId::kHighlightLeftClick, [](CRecSettingsProps&) {}, TRUE,
         {"engine.SetHighlight left click shape=15", "engine.EnableHighlight left click 1"}},
        // A cursor file that does not load keeps the cursor in use.
        {SettingId::kUseCursorFile, [](CRecSettingsProps& c) { c.SetBool(SettingId::kUseCursorFile, TRUE); }, TRUE,
         {}},
        {SettingId::kRecordSound, [](CRecSettingsProps& c) { c.SetBool(SettingId::kRecordSound, FALSE); }, TRUE, {}},
        {SettingId::kRecordingArea, [](CRecSettingsProps&) {}, TRUE, {}},
        {SettingId::kShowWidget, [](CRecSettingsProps&) {}, FALSE, {}},
    };
    // Each change gets a fresh world, and the engine's recording flag is set directly without a
    // start.
    for (BOOL recording : {FALSE, TRUE}) {
        for (const Change& c : changes) {
            SCOPED_TRACE(testing::Message() << "setting " << SettingNumber(c.id) << (recording ? " recording" : " idle"));
            auto fresh = MakeWorld();
            fresh->engine.recording = recording;
            c.change(fresh->config);
            fresh->log.clear();
            EXPECT_EQ(fresh->controller->ApplyChangedSetting(c.id), c.handled);
            EXPECT_EQ(fresh->log, recording ? c.whileRecording : std::vector<std::string>{});
        }
    }

    // The sound taken at the start stays: no new tracks while one runs.
    auto running = MakeWorld();
    // ConfigureEngine during a recording leaves SetTracks out.
    running->engine.recording = TRUE;
    running->controller->ConfigureEngine();
    for (const std::string& call : running->log)
        EXPECT_NE(call.rfind("engine.SetTracks", 0), 0u) << call;
}

TEST(CaptureRect, OddSizesGrowInsideTheMonitorAndTheMonitorHoldsMostOfTheRectangle)
{
    const RECT monitor{0, 0, 1920, 1080};
    struct Case {
        RECT in;
        RECT out;
    } const evened[] = {
        {{100, 100, 201, 151}, {100, 100, 202, 152}},         // 101 x 51 grows right and down
        {{201, 151, 100, 100}, {100, 100, 202, 152}},         // inverted: normalised first
        {{1819, 1029, 1920, 1080}, {1818, 1028, 1920, 1080}}, // at the far edges: left and up
        {{100, 100, 200, 150}, {100, 100, 200, 150}},         // even stays
        {{1900, 10, 2001, 51}, {1899, 10, 1920, 52}},         // beyond the monitor: clipped, odd again
    };
    // 101 x 51 grows right and down to 102 x 52. At the far edges 1819..1920 grows left to 1818
    // and 1029..1080 grows up to 1028. Past the edge, 1900..2001 is 101 wide and grows left to
    // 1899 because its right side is already beyond the monitor. It is then clipped at 1920,
    // leaving 21 wide, while 10..51 becomes 10..52.
    for (const Case& c : evened)
        EXPECT_EQ(Text(MakeCaptureRectEven(c.in, monitor)), Text(c.out)) << Text(c.in);

    // The second monitor lies to the right of the first and is 1024 high.
    const std::vector<RECT> monitors = {{0, 0, 1920, 1080}, {1920, 0, 3200, 1024}};
    const Case nearest[] = {
        {{1700, 0, 2000, 100}, {0, 0, 1920, 1080}},        // 220 wide on the first, 80 on the second
        {{1800, 0, 2100, 100}, {1920, 0, 3200, 1024}},     // 120 against 180
        {{1850, 1050, 1900, 1070}, {0, 0, 1920, 1080}},    // below the second, on the first
        {{2000, 1050, 2100, 1070}, {1920, 0, 3200, 1024}}, // on neither: the nearer
        {{5000, 10, 5100, 20}, {1920, 0, 3200, 1024}},
        {{-500, -500, -400, -400}, {0, 0, 1920, 1080}},
    };
    // The largest overlap wins, and with no overlap the nearer monitor wins: 2000,1050..2100,1070
    // lies 26 below the second monitor but 80 to the right of the first.
    for (const Case& c : nearest)
        EXPECT_EQ(Text(NearestMonitorRect(monitors, c.in)), Text(c.out)) << Text(c.in);
    // An empty monitor list gives an all-zero rectangle.
    EXPECT_EQ(Text(NearestMonitorRect({}, RECT{0, 0, 10, 10})), Text(RECT{}));
}

}  // namespace
