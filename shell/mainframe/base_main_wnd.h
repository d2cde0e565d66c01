#pragma once
// CBaseMainWnd: the program's main window. It is at once the record
// widget's window (the widget frame of shell/mainwnd), the owner of the
// recording engine and of the tray icon, the place where every command ends
// (commands.cpp), where hot keys, the program's modal windows and the tray
// are answered (hotkeys_tray.cpp), and where settings and command lines take
// effect (settings_apply.cpp).
//
// The road of a recording is the recording controller's
// (shell/controller): the main window hands it the record commands, the
// selection's, the countdown's and the engine's messages
// (recording_flow.cpp), and is its user side: the questions, notices,
// windows and after-recording actions it asks for (recording_user.cpp).
//
// What is particular to screen recording (the engine, labels, hot keys, the
// widget's state display) is left to virtual operations that CRecMainWnd
// fills (rec_main_wnd.h).
//
// Lifetime: made with new by the application object, created by Create;
// it deletes itself once its window is destroyed (WM_CLOSE after the exit
// command), and the application's message loop then ends.
//
// Threads: UI thread only. The engine's threads, the key watch and the
// settings' file watcher reach it only by posted messages.

#include <sys/types.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <wx/icon.h>

#include "platform/core/types.h"
#include "shell/commands/command_labels.h"
#include "shell/commands/command_rules.h"
#include "shell/commands/recording_requests.h"
#include "shell/commands/tray_tip.h"
#include "shell/controller/recording_controller.h"
#include "shell/details/detail_manager.h"
#include "shell/mainframe/app_services.h"
#include "shell/mainwnd/widget_frame.h"
#include "shell/taskbar/live_tasks.h"
#include "shell/taskbar/taskbar_support.h"

class CBaseEngine;
class CAppProp;
class CTrayIcon;
class wxContextMenuEvent;
class wxMenu;
namespace gtkwin {
class CMonitorChangeWatch;
}

// Posted to the main window when the desktop session ends (a termination
// signal): a running recording is stopped and kept, then the program exits.
constexpr UINT UWM_SESSION_ENDING = WM_APP + 0x101;

// The main window's own timers (the bar's use 4 to 8).
constexpr UINT_PTR kTimerOpenSelection = 20;
constexpr UINT_PTR kTimerCommandSwitches = 21;
constexpr UINT_PTR kTimerCloseAfterModalRuns = 22;
constexpr UINT_PTR kTimerWatchPrograms = 23;
// How long the selection and the command switches wait for the screen to
// settle (a notice closing, a widget hiding).
constexpr UINT kSettleDelayMs = 100;

class CBaseMainWnd : public CWidgetFrame, public IJumpListCommands, public IRecordingUser {
public:
    explicit CBaseMainWnd(IAppServices& app);
    ~CBaseMainWnd() override;

    // Creates the window hidden, the engine, the tray icon; FALSE when any
    // of them cannot be made (start-up then reports it and ends).
    BOOL Create();

    // --- State the commands read ---------------------------------------
    CBaseEngine* GetEngine() const { return m_engine.get(); }
    CRecordingController& GetController() { return *m_controller; }
    BOOL IsRecording() const;
    BOOL IsPaused() const;
    // "Korvel Vantyra - Ready" / "- Recorded..." / "- Paused...".
    wxString GetStateText() const;
    wxString GetBarTitle() const override { return m_app.GetProductName(); }
    wxString GetBarClassName() const override;
    CDetailManager& GetDetailManager() { return m_details; }

    // The widget's place and the detail frames' places.
    BOOL LoadBarState() override;
    BOOL SaveBarState() override;

    // --- Commands (commands.cpp) ---------------------------------------
    BOOL IsCommandEnabled(UINT id) override;
    CommandState GetCommandState(UINT id);
    // The label, with its hot key after the separator when asked and set.
    wxString GetCommandLabel(UINT id, BOOL withHotKey, const wxString& prefix, const wxString& separator,
                             BOOL* hasHotKey = nullptr);
    // The label with its hot key after a blank, for the list of tasks.
    wxString GetCommandLabel(UINT id, const wxString& prefix) override
    {
        return GetCommandLabel(id, TRUE, prefix, wxS(" "));
    }
    // "\n" + the label with its key, for a command that has a key (and is
    // enabled, unless force).
    void AppendCommandHotKeyLine(UINT id, wxString& text, BOOL force, const wxString& separator);
    // The display text of the hot-key setting ("Ctrl+F10"), empty for none.
    wxString GetHotKeyText(SettingId hotKeySetting);

    // --- Widget, modal state and tray (hotkeys_tray.cpp) ----------------
    void ShowRecordWidget(BOOL noActivate);
    // Hides the widget, turning Show Widget off; without a tray icon the
    // widget stays on the screen instead (KeepWidgetReachable).
    void HideRecordWidget();
    // Whether the program has an icon in a tray of the desktop now.
    BOOL HasTrayIcon() const;
    // Without a tray icon nothing else leads back to the widget: it stays
    // on the screen, whatever Show Widget says.
    void KeepWidgetReachable();
    // The tray came or went: without one a hidden widget comes back, as on
    // a desktop that never had a tray; with one, a widget that Show Widget
    // puts in the tray goes back into it (neither while a recording runs).
    void FollowTrayPresence();
    BOOL AlertOpenModalDialog(BOOL alert);
    void OnModalStateChanged(BOOL opened);
    void SetTrayTip(const wxString& text);
    void RefreshStateUI(BOOL force);
    // (Re)registers every hot key and reports those another program holds.
    BOOL ReportHotKeyConflicts();
    CTrayIcon* GetTrayIcon() const { return m_tray.get(); }
    const wxString& GetTrayTipText() const { return m_trayTip; }
    // The tray menu as it would be shown now (the caller owns it).
    wxMenu* BuildTrayMenuNow();

    // --- Settings and command line (settings_apply.cpp) -----------------
    void ApplySettings();
    void ApplyCommandLine(BOOL force);
    void OnPropertyChanged(CAppProp* prop);
    void SaveSettingsWhenIdle();

    // --- Frame ----------------------------------------------------------
    void OnSysCommand(UINT nID) override;
    void OnTimer(UINT_PTR nIDEvent) override;

    // --- The recording controller's user side (recording_user.cpp) -------
    BOOL AskYesNo(const wxString& question) override;
    void ShowError(const wxString& text) override;
    BOOL ShowNotice(const wxString& text) override;
    void OpenAreaSelection(const RECT* initial) override;
    BOOL StartCountdown(int seconds, const RECT& monitorRect) override;
    BOOL ChooseOutputFile(wxString* path) override;
    BOOL IsWidgetShown() override;
    void HideWidgetForRecording() override;
    void ShowWidgetAfterRecording() override;
    void RefreshState() override;
    void ShowRecordingBegun(CaptureAreaKind kind) override;
    void ShowRecordingEnded() override;
    void ClearSoundLevels() override;
    void PostStep(RecordingStep step) override;
    void CloseProgram() override;
    void ExitCalledOff() override;
    void ShowHistory() override;
    void AddToHistory(const wxString& path) override;
    void CopyPathToClipboard(const wxString& path) override;
    void OpenFileLocation(const wxString& path) override;
    void PlayFile(const wxString& path) override;
    void PublishFile(const wxString& path) override;
    BOOL StartProgram(const std::vector<wxString>& argv) override;

protected:
    // --- Operations CRecMainWnd fills --------------------------------
    virtual std::unique_ptr<CBaseEngine> CreateEngine() = 0;
    // The engine as the recording controller drives it.
    virtual std::unique_ptr<IRecordingEngine> CreateEngineSide() = 0;
    // The taskbar button's state keeper; null: none.
    virtual std::unique_ptr<CWin7TaskbarSupport> CreateTaskbarSupport() { return nullptr; }
    virtual BOOL GetRecordCommandState(UINT id, CommandState* state) = 0;
    virtual BOOL GetRecordCommandLabel(UINT id, CommandLabel* label) = 0;
    virtual void BuildTrayMenu(wxMenu& menu);
    virtual void OnTrayDoubleClick() {}
    virtual void RegisterHotKeys(wxString& conflicts) = 0;
    virtual void UnregisterHotKeys() = 0;
    virtual void AppendHotKeyHints(wxString& text) = 0;
    virtual void AppendRecordingCommandLabels(wxString& text, const wxString& separator) = 0;
    virtual BOOL OnRecordingPropertyChanged(CAppProp* prop) = 0;
    virtual void UpdateRecordingStateUI(BOOL force) = 0;
    virtual void OnProfileChanged(const wxString& profile) { (void)profile; }
    // The widget's controls take the commands' labels with their keys.
    virtual void UpdateButtonMenuLabels() {}
    void OnTaskbarPresenceChanged() override;
    // A floating widget also stays while the history's context menu is open.
    BOOL CanHideNow() override;

    // --- The recording flow's messages (recording_flow.cpp) -------------
    void OpenAreaSelectionNow();
    void RunCommandSwitches();

    // The taskbar button's buttons and tasks follow the commands that can run
    // now (none while a modal window is open).
    void RefreshTaskbarButton();
    CWin7TaskbarSupport* GetTaskbar() const { return m_taskbar.get(); }

    IAppServices& m_app;
    wxIcon m_iconIdle, m_iconRecording, m_iconPaused;
    int m_nLastShownState = 0;

private:
    void MapMessages();
    void MapCommands();
    void MapRecordingFlow();
    void MapSettingsMessages();
    // The monitors changed: the Display setting lists the ones there are now.
    void OnMonitorsChanged();
    LRESULT OnHotKey(SettingId hotKeySetting);
    LRESULT OnTrayNotify(LPARAM mouseMessage);
    void ShowTrayMenu();
    void OnWidgetContextMenu(wxContextMenuEvent& event);
    void OnUpdateCommandRange(CCmdUI& ui);
    void OnClose(wxCloseEvent& event);
    // Ends the program's window: its state saved, the window destroyed and
    // the application's loop ended.
    void CloseNow();
    // TRUE when modal runs were still going: they are ended, new ones are
    // refused, and the close comes again once they have all returned.
    BOOL CloseAfterModalRuns();
    void OnSessionEnding();
    void RunIdleSave();
    void SaveWorkspaceNow();
    BOOL CreateDetailFrames();
    void MapDetailCommands();
    void ShowAbout();
    // The help's table of contents in the desktop's browser, or "Failed to
    // launch help." with the reason and the help's file when there is none
    // or it cannot be opened (also on the terminal and in the log).
    void ShowHelp();
    void ReportHelpFailure(const wxString& reason);
    // Starts the program; when it ends with a failure status, `onFailure`
    // runs on the UI thread. 0, or the error number (and no action later)
    // when it cannot start.
    int StartWatchedProgram(const std::vector<wxString>& argv, std::function<void()> onFailure);
    void CheckWatchedPrograms();

    std::unique_ptr<CBaseEngine> m_engine;
    std::unique_ptr<IRecordingEngine> m_engineSide;
    std::unique_ptr<CRecordingController> m_controller;
    std::unique_ptr<CTrayIcon> m_tray;
    std::unique_ptr<CWin7TaskbarSupport> m_taskbar;
    std::unique_ptr<gtkwin::CMonitorChangeWatch> m_monitorWatch;
    BOOL m_bTaskbarTasksEnabled = TRUE;
    wxString m_trayTip;
    CHotKeyDebounce m_hotKeyDebounce;
    CDetailManager m_details;
    RECT m_selectionStart{};
    BOOL m_bSelectionHasStart = FALSE;
    BOOL m_bSessionEnding = FALSE;
    // Programs started with a failure action, by process id, until they end.
    std::vector<std::pair<pid_t, std::function<void()>>> m_watchedPrograms;
    BOOL m_bSettingsDirty = FALSE;
    BOOL m_bCommandSwitchesDue = FALSE;  // a handed-over line's commands wait for their timer
    BOOL m_bSaving = FALSE;
    BOOL m_bMinimisedAtFirstModal = FALSE;
    BOOL m_bTrayMenuOpen = FALSE;
    BOOL m_bClosing = FALSE;
    int m_idleCookie = 0;
};
