#include "shell/program/rec_app.h"


#include <cstring>

#include <wx/filefn.h>

#include "foundation/common/do_not_show.h"
#include "foundation/common/program_log.h"
#include "foundation/ui/message_box_wrappers.h"
#include "foundation/ui/modal_registry.h"
#include "foundation/ui/notification.h"
#include "foundation/ui/splash.h"
#include "foundation/ui/visual_manager.h"
#include "history/model/history_file.h"
#include "platform/core/text.h"
#include "platform/messages/messages.h"
#include "recording/device_picker/device_row_editor.h"
#include "recording/highlight/highlight_images.h"
#include "recording/highlight_editor/highlighter_row_editor.h"
#include "settings/model/hotkey_prop.h"
#include "settings/model/path_props.h"
#include "settings/model/save_failure_notice.h"
#include "settings/model/settings_messages.h"
#include "settings/model/sound_devices_prop.h"
#include "settings/model/source_props.h"
#include "settings/row_editors/register_row_editors.h"
#include "shell/app/process_globals.h"
#include "shell/app/shell_messages.h"
#include "shell/mainframe/main_resources.h"
#include "shell/options/options_view.h"
#include "shell/selection/getting_area_wnd.h"
#include "shell/taskbar/jump_list.h"

CRecApp::CRecApp() = default;

CRecApp::~CRecApp() = default;

void CRecApp::ReportStartFailure()
{
    if (!g_bQuietMode)
        AppErrorBox("An unknown issue has occurred! This could be due to insufficient memory.");
    m_exitCode = 1;
}

BOOL CRecApp::InitInstance(const CProgramStart& start, CSessionEndWatch& sessionEnd)
{
    m_identity = start.identity;
    SetUiHost(this);
    m_environment = start.environment;
    m_folders = start.folders;
    m_instance = start.instance;
    const wxString& commandLine = start.commandLine;

    // Only the running instance keeps the log (a second start never loads the program).
    OpenProgramLog(m_folders.logFile);
    // A key folder further down the list is told once, with why the ones
    // before it would not do.
    if (!start.places.keyFolderFaults.empty())
        WriteProgramLog(wxString::Format(wxS("The instance key is kept in %s: %s."), start.places.keyFolder,
                                         start.places.keyFolderFaults));

    SetSaveFailureNotice(this);
    m_hotKeys = std::make_unique<CHotKeyService>();
    SetHotKeyService(m_hotKeys.get());
    SetMonitorList(&m_monitors);
    SetCaptureDeviceList(&m_captureDevices);
    SetProfileNameDialog(&m_profileNameDialog);
    // Settings edited outside their row in the Options window; the folder
    // chooser is registered after any general folder editor so that it wins.
    RegisterSettingsRowEditors(m_rowEditors);
    RegisterDeviceRowEditor(m_rowEditors);
    RegisterHighlighterRowEditor(m_rowEditors);

    m_workspace = std::make_unique<CWorkspaceProps>();
    m_config = std::make_unique<CRecSettingsProps>();
    m_config->SetFolders(m_folders.videosFolder, m_folders.desktopFolder);
    if (!m_workspace->Open(m_folders.dataFolder + wxS("/Workspace.xml"), m_identity.productName,
                           m_identity.productVersion) ||
        !m_config->Open(m_folders.dataFolder + wxS("/Config.xml"), m_identity.productName,
                        m_identity.productVersion)) {
        ReportStartFailure();
        return FALSE;
    }
    m_settingsOpen = true;
    // From here on the UI thread never waits for the disk to save them.
    m_config->SaveInBackground();
    m_workspace->SaveInBackground();
    // A first start writes the defaults at once.
    if (!wxFileExists(m_config->GetFilePath()) || !wxFileExists(m_workspace->GetFilePath())) {
        m_config->SetModified(TRUE);
        m_workspace->SetModified(TRUE);
        m_config->SaveFile(FALSE);
        m_workspace->SaveFile(FALSE);
    }
    SetDoNotShowLists(m_workspace.get());
    g_HighlightImages.Init();

    if (!ProcessCommandLine(commandLine)) {
        // The warning box has told the user; the program does not start on a
        // command line it refused.
        m_exitCode = kExitRefusedCommandLine;
        return FALSE;
    }
    // Quiet mode holds from the start: the first-run notice and the boxes of
    // start-up stay unseen too, not only what comes once the switches apply.
    if (m_options.HasOption(wxS("quiet")))
        g_bQuietMode = g_bQuietNotifications = IsSwitchValueTrue(m_options.GetOptionValue(wxS("quiet")));
    if (!m_options.HasOption(wxS("nosplash")))
        ShowSplashScreen(kSplashPicture);

    m_bFirstRun = m_workspace->GetBool(SettingId::kFirstRun, TRUE);
    m_workspace->SetBool(SettingId::kFirstRun, FALSE);

    m_mainWnd = new CRecMainWnd(*this);
    if (!m_mainWnd->Create()) {
        CloseSplashScreen();
        if (m_mainWnd)
            m_mainWnd->Destroy();
        ReportStartFailure();
        return FALSE;
    }
    m_bLeaveJumpList = TRUE;
    m_mainWnd->LoadBarState();
    ApplyVisualStyle(FALSE);
    CloseSplashScreen();

    const BOOL showWidget = m_config->GetBool(SettingId::kShowWidget, TRUE);
    if (showWidget)
        m_mainWnd->ShowBar(TRUE, TRUE);
    else if (!m_mainWnd->HasTrayIcon())
        m_mainWnd->KeepWidgetReachable();
    m_mainWnd->Update();
    m_mainWnd->SetAlwaysOnTop(TRUE);
    m_mainWnd->ReportHotKeyConflicts();
    m_mainWnd->RefreshStateUI(TRUE);

    if (!showWidget || m_bFirstRun)
        ShowNotification(CCheckedFormat<wxString>("The %s has been started"), m_identity.productName);
    if (m_bFirstRun)
        m_mainWnd->ShowRecordWidget(FALSE);

    const HWND window = m_mainWnd->GetSafeHwnd();
    sessionEnd.SetWindow(window);
    // The start's own line first, then those that second starts handed over
    // meanwhile, in their order.
    if (!commandLine.empty())
        PostMessage(window, UWM_COMMAND_LINE, 0, 0);
    m_lineSink = std::make_unique<CWindowLineSink>(window);
    m_instance->DeliverTo(m_lineSink.get());
    m_handOverFiles = std::make_unique<CHandOverFileReceiver>(start.places);
    m_handOverFiles->Start(window);
    return TRUE;
}

int CRecApp::ExitInstance()
{
    // A line that comes from now on is told that the program ends: its
    // second start waits for the end and starts the program anew.
    EndTakingCommandLines();
    if (m_instance)
        m_instance->DeliverTo(nullptr);
    m_handOverFiles.reset();
    m_lineSink.reset();
    if (m_bLeaveJumpList)
        LeaveJumpList();
    if (m_settingsOpen) {
        m_config->StopFileWatcher(TRUE);
        m_config->SaveFinal();
        m_workspace->SaveFinal();
        g_HighlightImages.Free();
    }
    SetDoNotShowLists(nullptr);
    SetSaveFailureNotice(nullptr);
    SetCaptureDeviceList(nullptr);
    SetMonitorList(nullptr);
    SetHotKeyService(nullptr);
    SetProfileNameDialog(nullptr);
    m_hotKeys.reset();
    SetUiHost(nullptr);
    // Everything that needs the libraries goes before they stop.
    m_config.reset();
    m_workspace.reset();
    CloseProgramLog();
    return m_exitCode;
}

void CRecApp::LeaveJumpList()
{
    CJumpList jumpList(m_identity.productName, m_identity.productVersion,
                       LocateJumpListPlaces(m_environment, m_folders, m_identity));
    jumpList.CommitAtExit();
    for (const wxString& message : jumpList.GetMessages())
        WriteProgramLog(message);
}

BOOL CRecApp::ProcessCommandLine(const wxString& text)
{
    return ::ProcessCommandLine(
        m_options, text, [](const wxString& warning) { AppWarningBox(FALSE, warning); },
        [this](const wxString& path) { ImportConfigFile(path); });
}

void CRecApp::EndTakingCommandLines()
{
    if (m_instance)
        m_instance->EndTaking();
}

void CRecApp::ResumeTakingCommandLines()
{
    if (m_instance)
        m_instance->ResumeTaking();
}

void CRecApp::ImportConfigFile(const wxString& path)
{
    if (!m_config)
        return;
    m_config->SaveFile(FALSE);
    // The named file's settings apply at once, as after a reload. A file
    // that is not a settings file of the program is left untouched.
    if (!m_config->Load(path)) {
        AppWarningBox(FALSE, "The file \"%s\" is not a settings file of %s. The current settings stay in use.", path,
                      m_identity.productName);
        return;
    }
    if (m_mainWnd)
        m_config->SelectProfile(m_config->GetCurrentProfile(), FALSE, TRUE);
}

void CRecApp::SettingsFileNotSaved(const wxString& path, int error)
{
    const wxString reason = text::FromUtf8(std::strerror(error));
    WriteProgramLog(wxString::Format(wxS("The settings could not be saved to %s: %s"), path, reason));
    // At the end of the run there is no window left to tell it in: the log has it.
    if (!m_mainWnd || m_saveNoticePending)
        return;
    // Told after the save that failed has returned: a save may run in the
    // middle of idle processing.
    m_saveNoticePending = true;
    CallAfter([this, path, reason] {
        AppErrorBox("The settings could not be saved to \"%s\" (%s).\n\n"
                    "They are kept, and saved again at the next change.",
                    path, reason);
        m_saveNoticePending = false;
    });
}

void CRecApp::SettingsFileKeptAside(const wxString& path, const wxString& keptAs)
{
    WriteProgramLog(wxString::Format(wxS("The settings file %s could not be read; it was kept as %s"), path, keptAs));
    // A file found at the start is in the log only: no window is there yet.
    if (!m_mainWnd)
        return;
    CallAfter([path, keptAs] {
        AppErrorBox("The settings file \"%s\" was changed outside the program and cannot be used.\n\n"
                    "It was kept as \"%s\", and the current settings were saved in its place.",
                    path, keptAs);
    });
}

void CRecApp::ApplyVisualStyle(BOOL force)
{
    if (!m_config)
        return;
    wxBusyCursor wait;
    const int scheme = m_config->GetOptionIndex(SettingId::kColorScheme, 0);
    int accent = 0;
    CPropRef prop(m_config->FindProp(SettingId::kAccentColor));
    if (const auto* accentProp = dynamic_cast<CAccentColorProp*>(prop.get()))
        accent = accentProp->GetColorIndex();
    CShellGlobals& globals = ShellGlobals();
    if (!force && scheme == globals.lastColorScheme && accent == globals.lastAccentColor)
        return;
    globals.lastColorScheme = scheme;
    globals.lastAccentColor = accent;
    CModernVisualManager::Install(scheme == 0 ? 0 : scheme == 2 ? 2 : 1, accent);
    if (m_mainWnd)
        m_mainWnd->Refresh();
}

wxString CRecApp::GetHistoryFilePath() const { return ::GetHistoryFilePath(m_folders.dataFolder); }

OptionsContentFactory CRecApp::GetOptionsContentFactory()
{
    return [this](wxWindow* frame) -> IOptionsContent* {
        COptionsViewSources sources;
        sources.config = m_config.get();
        sources.workspace = m_workspace.get();
        sources.registry = &m_rowEditors;
        return new COptionsView(frame, sources);
    };
}

// --- The UI kit's host -----------------------------------------------------------

wxWindow* CRecApp::GetMainWindow() { return m_mainWnd.get(); }

HWND CRecApp::GetMainWindowHandle() { return m_mainWnd ? m_mainWnd->GetSafeHwnd() : nullptr; }

void CRecApp::OnModalStateChanged(BOOL opened)
{
    if (m_mainWnd)
        m_mainWnd->OnModalStateChanged(opened);
}

BOOL CRecApp::IsAreaSelectionActive() { return IsAreaSelectionOpen(); }

BOOL CRecApp::GetShowNotifications() { return m_config ? m_config->GetBool(SettingId::kShowNotifications, FALSE) : FALSE; }

RECT CRecApp::GetNotificationPosition()
{
    return m_workspace ? m_workspace->GetRect(SettingId::kNotificationWndPos, RECT{}) : RECT{};
}

void CRecApp::SetNotificationPosition(const RECT& rect)
{
    if (m_workspace)
        m_workspace->SetRect(SettingId::kNotificationWndPos, rect);
}
