// How long the UI thread stalls on settings saves during a recording: 200
// changes of a setting, each saved at once as the idle save does (Config.xml
// and Workspace.xml), every fourth after an outside edit of Config.xml,
// while the engine records the screen, filled with noise so that the file
// grows fast, with sound into a file in the same folder as the settings.
// A 2 ms heartbeat timer of the UI thread shows every wait: the longest gap
// between its ticks is the longest stall; the longest save call is given
// too.
//
// Run inside the test session: tools/test-env build/bench/settings_save_bench
//   --dir DIR    folder on the disk to test (default: a new one under ./)
//   --saves N    number of changes saved (default 200)

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "platform/messages/message_loop.h"
#include "settings/model/rec_settings_props.h"
#include "settings/model/settings_messages.h"
#include "settings/model/workspace_props.h"

// Last: Xlib's macros would clash with the program's names.
#include "bench/bench_window.h"

using namespace bench;

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
const char kSink[] = "vantyra_bench_settings";
constexpr UINT_PTR kHeartbeatTimer = 1, kChangeTimer = 2;
constexpr UINT kHeartbeatMs = 2, kChangeMs = 25;

// Noise over the whole screen until killed: every frame of the recording
// differs, as a busy desktop's do.
[[noreturn]] void ShowNoise()
{
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy)
        _exit(1);
    Window window = OpenCoveringWindow(dpy, kWidth, kHeight, 0);
    GC gc = XCreateGC(dpy, window, 0, nullptr);
    std::minstd_rand random(1);
    for (;;) {
        for (int i = 0; i < 2000; ++i) {
            XSetForeground(dpy, gc, random() & 0xFFFFFF);
            XFillRectangle(dpy, window, gc, int(random() % kWidth), int(random() % kHeight), 24, 24);
        }
        XSync(dpy, False);
        usleep(5000);
    }
}

// Saves in the background where the provider can.
template <class Provider>
void SaveInBackgroundIfAny(Provider& provider)
{
    if constexpr (requires { provider.SaveInBackground(); })
        provider.SaveInBackground();
}

// The UI thread's windows: the heartbeat, the changes and the reloads the
// watcher asks for.
class UiWindow : public CMessageTarget {
public:
    UiWindow(CRecSettingsProps& config, CWorkspaceProps& workspace, const std::string& configPath, int saves)
        : m_config(config), m_workspace(workspace), m_configPath(configPath), m_saves(saves),
          m_hwnd(CreateWindowHandle(this))
    {
    }
    ~UiWindow() override { DestroyWindowHandle(m_hwnd); }
    HWND Hwnd() const { return m_hwnd; }

    void Start()
    {
        m_lastBeat = Clock::now();
        SetTimer(m_hwnd, kHeartbeatTimer, kHeartbeatMs);
        SetTimer(m_hwnd, kChangeTimer, kChangeMs);
    }
    bool Done() const { return m_done >= m_saves; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM) override
    {
        if (message == UWM_CONFIG_FILE_CHANGED) {
            m_config.ReloadFile();
        } else if (message == WM_TIMER && wParam == kHeartbeatTimer && !Done()) {
            const Clock::time_point now = Clock::now();
            longestGap = std::max(longestGap, Seconds(now - m_lastBeat));
            m_lastBeat = now;
        } else if (message == WM_TIMER && wParam == kChangeTimer && !Done()) {
            Change();
        }
        return 0;
    }

    double longestGap = 0, longestSave = 0, totalSave = 0;

private:
    void Change()
    {
        if (m_done % 4 == 3)
            OutsideEdit();
        const Clock::time_point begin = Clock::now();
        m_config.SetBool(SettingId::kShowNotifications, m_done % 2 == 0 ? FALSE : TRUE);
        m_workspace.SetRect(SettingId::kOptionsWndPos, RECT{m_done, 0, 700, 500});
        m_config.SaveFile(FALSE);
        m_workspace.SaveFile(FALSE);
        const double took = Seconds(Clock::now() - begin);
        longestSave = std::max(longestSave, took);
        totalSave += took;
        ++m_done;
    }

    // Another program rewrites Config.xml as editors do, by rename.
    void OutsideEdit()
    {
        std::ifstream in(m_configPath, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string from = "name=\"Auto-Pan\" value=\"";
        const size_t at = bytes.find(from);
        if (at == std::string::npos)
            return;
        const size_t value = at + from.size();
        bytes.replace(value, bytes.find('"', value) - value, m_done % 8 == 3 ? "No" : "Yes");
        const std::string temp = m_configPath + ".edit";
        if (FILE* f = std::fopen(temp.c_str(), "wb")) {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
            std::rename(temp.c_str(), m_configPath.c_str());
        }
    }

    CRecSettingsProps& m_config;
    CWorkspaceProps& m_workspace;
    std::string m_configPath;
    int m_saves;
    int m_done = 0;
    Clock::time_point m_lastBeat;
    HWND m_hwnd;
};

}  // namespace

int main(int argc, char** argv)
{
    std::string dir;
    int saves = 200;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--dir" && i + 1 < argc)
            dir = argv[++i];
        else if (a == "--saves" && i + 1 < argc)
            saves = std::max(1, std::atoi(argv[++i]));
    }
    bool madeDir = false;
    if (dir.empty()) {
        char pattern[] = "settings_save_bench.XXXXXX";
        if (!mkdtemp(pattern))
            return 1;
        dir = std::filesystem::absolute(pattern).string();
        madeDir = true;
    }
    const pid_t noise = fork();
    if (noise == 0)
        ShowNoise();
    const NullSink sink(kSink);
    const NoisePlayer sound(kSink, nullptr);
    const std::string recording = dir + "/settings_save_bench.wmv";
    const std::string configPath = dir + "/Config.xml";

    double longestGap = 0, longestSave = 0, meanSave = 0;
    long long recorded = 0;
    {
        const EngineProcess process;
        CSettingsStartup settingsMessages;
        CRecSettingsProps config;
        CWorkspaceProps workspace;
        config.SetFolders(wxString::FromUTF8(dir), wxString());
        config.Open(wxString::FromUTF8(configPath), wxS("Korvel Vantyra"), wxS("3.4.0"));
        workspace.Open(wxString::FromUTF8(dir + "/Workspace.xml"), wxS("Korvel Vantyra"), wxS("3.4.0"));
        config.SetModified(TRUE);
        workspace.SetModified(TRUE);
        config.SaveFile(FALSE);
        workspace.SaveFile(FALSE);
        SaveInBackgroundIfAny(config);
        SaveInBackgroundIfAny(workspace);
        UiWindow ui(config, workspace, configPath, saves);
        SetSettingsMainWindow(ui.Hwnd());

        EngineOwner owner;
        CRecEngine engine;
        engine.Create(owner.Hwnd());
        SetUpEngine(engine, RECT{0, 0, kWidth, kHeight}, kCaptureAreaFullScreen, recording, kSink);
        if (!engine.StartRecording()) {
            std::printf("The recording did not start: %s\n", engine.GetLastErrorText().utf8_str().data());
            return 1;
        }
        msgloop::RunUntil([&] { return owner.started != Clock::time_point{} || owner.ended; }, 10000);
        // The recording runs a moment before the saves begin.
        msgloop::RunUntil([] { return false; }, 2000);
        ui.Start();
        msgloop::RunUntil([&] { return ui.Done() || owner.ended; }, INFINITE);
        engine.StopRecording();
        msgloop::RunUntil([&] { return owner.ended; }, 30000);
        config.SaveFinal();
        workspace.SaveFinal();
        SetSettingsMainWindow(nullptr);
        longestGap = ui.longestGap;
        longestSave = ui.longestSave;
        meanSave = ui.totalSave / saves;
        std::error_code ignored;
        recorded = static_cast<long long>(std::filesystem::file_size(recording, ignored));
    }
    kill(noise, SIGTERM);
    waitpid(noise, nullptr, 0);

    std::printf("%d settings saves during a %dx%d recording with sound (%.1f MB written), in %s\n", saves, kWidth,
                kHeight, double(recorded) / 1e6, dir.c_str());
    std::printf("  longest UI-thread stall (heartbeat gap): %7.1f ms\n", longestGap * 1000);
    std::printf("  longest save call on the UI thread:     %7.1f ms\n", longestSave * 1000);
    std::printf("  mean save call on the UI thread:        %7.2f ms\n", meanSave * 1000);
    std::remove(recording.c_str());
    if (madeDir)
        std::filesystem::remove_all(dir);
    return 0;
}
