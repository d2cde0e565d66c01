#pragma once
// CRecApp: the program's application object. It knows who the program is
// and where its folders are, keeps the parsed command line and the two
// settings providers, takes the command lines of second starts from the
// instance that the program's start claimed, starts the main window, and
// saves everything when the program ends.
//
// It is also the UI kit's host (message box captions, the main window for
// modal windows and notifications) and the main window's IAppServices.
//
// Lifetime: created by main before the toolkit starts and deleted by the
// toolkit after it ends; InitInstance and ExitInstance run between the
// construction and the destruction of the process globals. UI thread only.

#include <memory>

#include <wx/app.h>
#include <wx/weakref.h>

#include "foundation/ui/ui_host.h"
#include "recording/audio/capture_device_list.h"
#include "settings/model/rec_settings_props.h"
#include "settings/model/save_failure_notice.h"
#include "settings/editors/row_editor.h"
#include "settings/model/workspace_props.h"
#include "settings/options/hotkey_service.h"
#include "settings/options/monitor_list.h"
#include "settings/row_editors/profile_name_dlg.h"
#include "shell/app/app_folders.h"
#include "shell/app/app_identity.h"
#include "shell/app/handoff_receiver.h"
#include "shell/app/rec_app_cmd_line.h"
#include "shell/app/running_instance.h"
#include "shell/mainframe/app_services.h"
#include "shell/mainframe/rec_main_wnd.h"
#include "shell/program/program_start.h"
#include "shell/program/session_end_watch.h"

class CRecApp : public wxApp, public IAppServices, public IUiHost, public ISaveFailureNotice {
public:
    CRecApp();
    ~CRecApp() override;

    bool OnInit() override { return true; }

    // Start-up with what the program's start found. Once the main window
    // exists the session's end signals reach it. FALSE for a failed start
    // (reported, exit code 1) and for a refused command line (shown in the
    // warning box; exit code 2).
    BOOL InitInstance(const CProgramStart& start, CSessionEndWatch& sessionEnd);
    // Shut-down: the settings' final save. Returns the exit code.
    int ExitInstance();
    int GetExitCode() const { return m_exitCode; }

    const CAppIdentity& GetIdentity() const { return m_identity; }
    const CAppFolders& GetFolders() const { return m_folders; }
    CRecMainWnd* GetMainWnd() const { return m_mainWnd.get(); }

    // IAppServices
    wxString GetProductName() const override { return m_identity.productName; }
    wxString GetProductVersion() const override { return m_identity.productVersion; }
    CRecSettingsProps& GetConfig() override { return *m_config; }
    CWorkspaceProps& GetWorkspace() override { return *m_workspace; }
    CRecAppCmdLineOptions& GetCommandLine() override { return m_options; }
    BOOL ProcessCommandLine(const wxString& text) override;
    void EndTakingCommandLines() override;
    void ResumeTakingCommandLines() override;
    void ApplyVisualStyle(BOOL force) override;
    OptionsContentFactory GetOptionsContentFactory() override;
    wxString GetHistoryFilePath() const override;

    // IUiHost
    wxString GetApplicationName() override { return m_identity.applicationName; }
    wxWindow* GetMainWindow() override;
    HWND GetMainWindowHandle() override;
    void OnModalStateChanged(BOOL opened) override;
    BOOL IsMainWindowAlwaysOnTop() override { return TRUE; }
    BOOL IsAreaSelectionActive() override;
    BOOL GetShowNotifications() override;
    RECT GetNotificationPosition() override;
    void SetNotificationPosition(const RECT& rect) override;

    // ISaveFailureNotice: one error box, shown once the failed save has
    // returned; every failure also goes to the program's log.
    void SettingsFileNotSaved(const wxString& path, int error) override;
    void SettingsFileKeptAside(const wxString& path, const wxString& keptAs) override;

private:
    void ImportConfigFile(const wxString& path);
    void ReportStartFailure();
    // The tasks of Tasks.xml become the desktop entry's actions, which stay
    // while the program is not running.
    void LeaveJumpList();

    CAppIdentity m_identity;
    CUserEnvironment m_environment;
    CAppFolders m_folders;
    // Claimed by the program's start; its lines reach the main window
    // through the sink, the hand-over files' through the file receiver.
    IRunningInstance* m_instance = nullptr;
    std::unique_ptr<CWindowLineSink> m_lineSink;
    std::unique_ptr<CHandOverFileReceiver> m_handOverFiles;
    CRecAppCmdLineOptions m_options;
    // Made by InitInstance, once the message layer runs.
    std::unique_ptr<CRecSettingsProps> m_config;
    std::unique_ptr<CWorkspaceProps> m_workspace;
    bool m_settingsOpen = false;
    std::unique_ptr<CHotKeyService> m_hotKeys;
    CDesktopMonitorList m_monitors;
    CAudioCaptureDeviceList m_captureDevices;
    CProfileNameDialog m_profileNameDialog;
    // The editors the Options window runs for settings not typed into their row.
    CRowEditorRegistry m_rowEditors;
    wxWeakRef<CRecMainWnd> m_mainWnd;
    BOOL m_bFirstRun = FALSE;
    // Set once the main window exists: only a program that ran leaves its
    // jump list (never a second start or a failed start).
    BOOL m_bLeaveJumpList = FALSE;
    int m_exitCode = 0;
    bool m_saveNoticePending = false;
};
