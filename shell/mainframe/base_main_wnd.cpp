#include "shell/mainframe/base_main_wnd.h"

#include <cstdio>

#include <wx/app.h>
#include <wx/menu.h>

#include "foundation/common/program_log.h"
#include "foundation/desktop/window_routines.h"
#include "foundation/ui/kit_images.h"
#include "foundation/ui/kit_startup.h"
#include "foundation/ui/notification.h"
#include "foundation/ui/owner_modal_loop.h"
#include "platform/gtk/monitor_watch.h"
#include "platform/gtk/window_bridge.h"
#include "platform/core/atoms.h"
#include "platform/messages/message_loop.h"
#include "platform/messages/thread_error.h"
#include "platform/process/spawn.h"
#include "recording/engine/base_engine.h"
#include "settings/model/rec_settings_props.h"
#include "settings/model/settings_messages.h"
#include "settings/model/workspace_props.h"
#include "shell/app/app_identity.h"
#include "shell/mainframe/main_resources.h"
#include "shell/mainframe/tray_icon.h"
#include "shell/mainwnd/widget_commands.h"
#include "shell/selection/countdown_wnd.h"
#include "shell/selection/getting_area_wnd.h"

namespace {

// How often a close waiting for the modal runs to return looks again.
constexpr UINT kCloseRetryMs = 20;
// How often a program started with a failure action is looked at.
constexpr UINT kWatchProgramsMs = 200;

wxIcon LoadIconResource(UINT id)
{
    wxIcon icon;
    icon.CopyFromBitmap(LoadResourceBitmap(id, kResourceTypeIcon));
    return icon;
}

}  // namespace

CBaseMainWnd::CBaseMainWnd(IAppServices& app)
    : m_app(app)
{
    MapMessages();
    MapCommands();
    MapRecordingFlow();
    MapSettingsMessages();
    MapDetailCommands();
}

CBaseMainWnd::~CBaseMainWnd() = default;

wxString CBaseMainWnd::GetBarClassName() const { return wxString::FromUTF8(kMainWindowClassName); }

BOOL CBaseMainWnd::Create()
{
    SetSettingsProviders(&m_app.GetConfig(), &m_app.GetWorkspace());
    if (!CreateBar(GetBarTitle(), RECT{0, 0, 250, 250}, nullptr))
        return FALSE;
    m_engine = CreateEngine();
    if (!m_engine)
        return FALSE;
    m_engineSide = CreateEngineSide();
    m_controller =
        std::make_unique<CRecordingController>(*m_engineSide, *this, m_app.GetConfig(), m_app.GetCommandLine());
    SetSettingsMainWindow(m_hWnd);
    if (!CreateDetailFrames())
        return FALSE;

    m_iconIdle = LoadIconResource(kIconTrayIdle);
    m_iconRecording = LoadIconResource(kIconTrayRecording);
    m_iconPaused = LoadIconResource(kIconTrayPaused);
    m_tray = std::make_unique<CTrayIcon>(
        m_hWnd, GetBarTitle(), [this] { return std::unique_ptr<wxMenu>(BuildTrayMenuNow()); },
        [this] { FollowTrayPresence(); });
    m_trayTip = LimitTrayTip(GetBarTitle());
    m_tray->SetIconAndTip(m_iconIdle, m_trayTip);
    m_taskbar = CreateTaskbarSupport();
    if (m_taskbar) {
        auto tasks = [this](HWND, CTaskItemsArray& list, BOOL queryOnly) {
            return BuildJumpListTasks(this, m_bTaskbarTasksEnabled, list, queryOnly);
        };
        if (m_taskbar->Attach(m_hWnd, kThumbButtonCommands, tasks))
            m_taskbar->AddThumbButtons(m_bTaskbarTasksEnabled);
        else
            m_taskbar.reset();
    }

    m_monitorWatch = std::make_unique<gtkwin::CMonitorChangeWatch>([this] { OnMonitorsChanged(); });
    Bind(wxEVT_CLOSE_WINDOW, &CBaseMainWnd::OnClose, this);
    Bind(wxEVT_CONTEXT_MENU, &CBaseMainWnd::OnWidgetContextMenu, this);
    m_idleCookie = msgloop::AddIdleHandler([this] { RunIdleSave(); });
    return TRUE;
}

void CBaseMainWnd::MapMessages()
{
    OnMessage(WM_CLOSE, [this](WPARAM, LPARAM) {
        // The exit command's close: the window goes, and the program with it.
        CloseNow();
        return LRESULT{0};
    });
    OnMessage(WM_DESTROY, [this](WPARAM, LPARAM) {
        // The bar's own end first (this map entry replaces the bar's).
        StopSlide();
        for (UINT_PTR id : {kTimerTrackHover, kTimerEdgeHide, kTimerKeepOnTop, kTimerHideDelay, kTimerOpenSelection,
                            kTimerCommandSwitches, kTimerCloseAfterModalRuns, kTimerWatchPrograms})
            KillTimer(m_hWnd, id);
        EndCountdown(TRUE);
        EndAreaSelection();
        m_details.DestroyFrames();
        if (m_idleCookie)
            msgloop::RemoveIdleHandler(m_idleCookie);
        m_idleCookie = 0;
        if (GetSettingsMainWindow() == m_hWnd)
            SetSettingsMainWindow(nullptr);
        m_monitorWatch.reset();
        if (m_tray) {
            m_tray->RemoveIcon();
            m_tray.reset();
        }
        if (m_engine)
            m_engine->DestroyHandle();
        if (wxTheApp)
            wxTheApp->ExitMainLoop();
        return LRESULT{0};
    });
    OnMessage(WM_HOTKEY, [this](WPARAM id, LPARAM) { return OnHotKey(SettingFromNumber(static_cast<UINT>(id))); });
    // A worker thread of the program failed (the hand-over's listener, the
    // key watch, the session watch): the program goes on without it, and
    // the failure is told where a user starting it from a terminal sees it,
    // and kept in the program's log.
    OnMessage(UWM_THREAD_ERROR, [](WPARAM code, LPARAM atom) {
        wxString text;
        if (atom) {
            text = GlobalGetAtomName(static_cast<ATOM>(atom));
            GlobalDeleteAtom(static_cast<ATOM>(atom));
        }
        std::fprintf(stderr, "vantyra: a background task failed (0x%08lX): %s\n", static_cast<unsigned long>(code),
                     static_cast<const char*>(text.utf8_str()));
        WriteProgramLog(wxString::Format(wxS("A background task failed (0x%08lX): %s"),
                                         static_cast<unsigned long>(code), text));
        return LRESULT{0};
    });
    OnMessage(UWM_TRAY_NOTIFY, [this](WPARAM, LPARAM mouse) { return OnTrayNotify(mouse); });
    OnMessage(UWM_SESSION_ENDING, [this](WPARAM, LPARAM) {
        OnSessionEnding();
        return LRESULT{0};
    });
}

BOOL CBaseMainWnd::IsRecording() const { return m_engine && m_engine->IsRecording(); }
BOOL CBaseMainWnd::IsPaused() const { return m_engine && m_engine->IsPaused(); }

wxString CBaseMainWnd::GetStateText() const
{
    if (!IsRecording())
        return GetBarTitle() + wxS(" - Ready");
    wxString text = GetBarTitle() + (IsPaused() ? wxS(" - Paused...") : wxS(" - Recorded..."));
    // A device lost during the recording is said here too: a notice is left
    // out while the whole screen is recorded.
    const wxString silent = m_controller ? m_controller->GetSoundDevicesText() : wxString();
    if (!silent.empty())
        text << wxS("\n") << silent;
    return text;
}

// --- Closing -----------------------------------------------------------------

void CBaseMainWnd::OnClose(wxCloseEvent& event)
{
    // The window manager's close (Alt+F4) is the widget's close: it hides.
    if (!m_bClosing && event.CanVeto()) {
        event.Veto();
        OnSysCommand(SC_CLOSE);
        return;
    }
    CloseNow();
}

void CBaseMainWnd::CloseNow()
{
    // From here on the program ends whatever comes: a line taken now would
    // be lost with it.
    m_app.EndTakingCommandLines();
    m_bClosing = TRUE;
    if (CloseAfterModalRuns())
        return;
    KillTimer(m_hWnd, kTimerCloseAfterModalRuns);
    CloseNotification();
    SaveBarState();
    Destroy();
}

BOOL CBaseMainWnd::CloseAfterModalRuns()
{
    // A dialog open now (a message box on its caller's stack among them) is
    // a child of this window or of one of its frames: destroying the window
    // would delete it under its own run. Each run is ended instead and its
    // caller returns; the close follows once none runs.
    if (GetRunningModalRunCount() == 0)
        return FALSE;
    RefuseModalRuns(true);
    EndAllModalRuns();
    SetTimer(m_hWnd, kTimerCloseAfterModalRuns, kCloseRetryMs);
    return TRUE;
}

void CBaseMainWnd::OnSysCommand(UINT nID)
{
    switch (nID & 0xFFF0) {
    case SC_MINIMIZE:
        // The widget is never minimised by its own button.
        SaveBarState();
        SaveWorkspaceNow();
        break;
    case SC_CLOSE:
        HideRecordWidget();
        if (HasTrayIcon())
            ShowNotification(CCheckedFormat<wxString>("You can access %s through the tray icon"), GetBarTitle());
        else
            ShowNotification(CCheckedFormat<wxString>("This desktop has no tray for an icon of %s: its widget stays "
                                                      "on the screen"),
                             GetBarTitle());
        break;
    default: CWidgetFrame::OnSysCommand(nID); break;
    }
}

void CBaseMainWnd::OnTimer(UINT_PTR nIDEvent)
{
    switch (nIDEvent) {
    case kTimerOpenSelection: OpenAreaSelectionNow(); break;
    case kTimerCommandSwitches: RunCommandSwitches(); break;
    case kTimerCloseAfterModalRuns: CloseNow(); break;
    case kTimerWatchPrograms: CheckWatchedPrograms(); break;
    default: CWidgetFrame::OnTimer(nIDEvent); break;
    }
}

int CBaseMainWnd::StartWatchedProgram(const std::vector<wxString>& argv, std::function<void()> onFailure)
{
    pid_t pid = 0;
    if (const int error = process::Spawn(argv, &pid, process::ChildWatch::kKeepEnd))
        return error;
    m_watchedPrograms.emplace_back(pid, std::move(onFailure));
    SetTimer(m_hWnd, kTimerWatchPrograms, kWatchProgramsMs);
    return 0;
}

void CBaseMainWnd::CheckWatchedPrograms()
{
    std::vector<std::function<void()>> failures;
    std::erase_if(m_watchedPrograms, [&failures](auto& program) {
        const process::ChildEnd end = process::TakeChildEnd(program.first);
        if (end == process::ChildEnd::kRunning)
            return false;
        if (end == process::ChildEnd::kFailed && program.second)
            failures.push_back(std::move(program.second));
        return true;
    });
    if (m_watchedPrograms.empty())
        KillTimer(m_hWnd, kTimerWatchPrograms);
    // After the list is settled: an action may show a box whose loop runs
    // this timer again.
    for (const auto& failure : failures)
        failure();
}

void CBaseMainWnd::SaveWorkspaceNow() { m_app.GetWorkspace().SaveFile(FALSE); }

// --- Idle save ---------------------------------------------------------------

void CBaseMainWnd::SaveSettingsWhenIdle() { m_bSettingsDirty = TRUE; }

void CBaseMainWnd::RunIdleSave()
{
    process::ReapEndedChildren();
    // A setting changed in any window counts, announced to this one or not
    // (a wizard's, a frame's own state).
    const BOOL due = m_bSettingsDirty || m_app.GetConfig().IsSaveDue() || m_app.GetWorkspace().IsSaveDue();
    if (due && !m_bSaving) {
        m_bSaving = TRUE;
        SaveBarState();
        m_app.GetConfig().SaveFile(FALSE);
        m_app.GetWorkspace().SaveFile(FALSE);
        m_bSettingsDirty = FALSE;
        m_bSaving = FALSE;
    }
}
