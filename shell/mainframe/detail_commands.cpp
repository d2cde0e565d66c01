// The main window and its detail frames: making them, showing them, their
// places saved with the widget's, and the commands of the About box and the
// Info tiles (licence terms, system information, the support page, the
// update check, help).

#include <cstdio>
#include <cstring>

#include "foundation/common/program_log.h"
#include "foundation/ui/dialog_ids.h"
#include "foundation/ui/message_box.h"
#include "foundation/ui/ui_host.h"
#include "history/grid/shell_context_menu.h"
#include "history/model/publish.h"
#include "online/common/online_context.h"
#include "online/update/update_wizard.h"
#include "online/upload/publish_recording.h"
#include "settings/model/rec_settings_props.h"
#include "settings/model/workspace_props.h"
#include "shell/app/command_ids.h"
#include "shell/details/app_about.h"
#include "shell/details/options_frame.h"
#include "shell/details/support_actions.h"
#include "shell/mainframe/base_main_wnd.h"

// Gathers the product's names, the workspace, the history file and the program starter into one
// context for the detail frames. The same names, the configuration and the starter go to the
// online wizards. The frames are then made with the Remove From Taskbar setting, and their result
// is returned.
BOOL CBaseMainWnd::CreateDetailFrames()
{
    CDetailFrameContext context;
    context.productName = m_app.GetProductName();
    context.productVersion = m_app.GetProductVersion();
    context.workspace = &m_app.GetWorkspace();
    context.historyFilePath = m_app.GetHistoryFilePath();
    // Every program a detail frame starts goes through this window's StartProgram.
    context.startProgram = [this](const std::vector<wxString>& argv) { return StartProgram(argv); };
    // The upload and update wizards reach the same names, settings and
    // program starter.
    COnlineContext online;
    online.productName = context.productName;
    online.productVersion = context.productVersion;
    online.config = &m_app.GetConfig();
    online.startProgram = context.startProgram;
    SetOnlineContext(online);
    // The history's Publish command runs the upload wizard over the widget.
    SetPublishHandler([this](const wxString& path) { return PublishToYouTube(path, this) ? TRUE : FALSE; });
    return m_details.CreateFrames(context, m_app.GetOptionsContentFactory(),
                                  m_app.GetConfig().GetBool(SettingId::kRemoveFromTaskbar, FALSE));
}

// The detail frames' places are loaded even when the widget's fail; only the widget's result is
// returned.
BOOL CBaseMainWnd::LoadBarState()
{
    const BOOL loaded = CWidgetFrame::LoadBarState();
    m_details.LoadState();
    return loaded;
}

// Saves the same way as LoadBarState: the frames are always saved, and the widget's result is
// returned.
BOOL CBaseMainWnd::SaveBarState()
{
    const BOOL saved = CWidgetFrame::SaveBarState();
    m_details.SaveState();
    return saved;
}

// The detail frames follow the widget's current Remove From Taskbar flag.
void CBaseMainWnd::OnTaskbarPresenceChanged() { m_details.CanChangeTaskbarPresence(m_bRemoveFromTaskbar); }

// FALSE while the history's shell context menu is open, whatever the widget frame says.
BOOL CBaseMainWnd::CanHideNow() { return !ShellMenuOpen && CWidgetFrame::CanHideNow(); }

void CBaseMainWnd::MapDetailCommands()
{
    OnCommand(ID_SHOW_OPTIONS, [this] {
        if (IsCommandEnabled(ID_SHOW_OPTIONS))
            m_details.ShowFrame(DetailFrame::kOptions);
    });
    OnCommand(ID_PROFILE_MANAGE, [this] {
        if (IsCommandEnabled(ID_PROFILE_MANAGE)) {
            m_details.ShowFrame(DetailFrame::kOptions);
            m_details.ShowProfiles();
        }
    });
    OnCommand(ID_SHOW_INFO, [this] {
        if (IsCommandEnabled(ID_SHOW_INFO))
            m_details.ShowFrame(DetailFrame::kInfo);
    });
    OnCommand(ID_SHOW_ABOUT, [this] {
        if (IsCommandEnabled(ID_SHOW_ABOUT))
            ShowAbout();
    });
    OnCommand(ID_CHECK_FOR_UPDATES, [this] {
        if (!IsCommandEnabled(ID_CHECK_FOR_UPDATES))
            return;
        // The widget is shown before the update wizard runs over it.
        ShowRecordWidget(FALSE);
        RunUpdateWizard(this);
    });
    OnCommand(ID_CONTACT_US, [this] {
        if (IsCommandEnabled(ID_CONTACT_US))
            StartProgram(MakeOpenCommand(GetSupportPageAddress()));
    });
    OnCommand(ID_SHOW_LICENSE, [this] {
        // The licence is looked up before the enabled check; with no file found the command does
        // nothing.
        const wxString license = FindLicenseFile();
        if (IsCommandEnabled(ID_SHOW_LICENSE) && !license.empty())
            StartProgram(MakeOpenCommand(license));
    });
    OnCommand(ID_SHOW_HELP, [this] {
        if (IsCommandEnabled(ID_SHOW_HELP))
            ShowHelp();
    });
    OnCommand(ID_SYSTEM_INFO, [this] {
        // With an empty command, meaning no system-information program was found, nothing starts.
        const std::vector<wxString> command = FindSystemInfoCommand();
        if (IsCommandEnabled(ID_SYSTEM_INFO) && !command.empty())
            StartProgram(command);
    });
}

// Reports failure in three ways: the help file is missing; the opener cannot start (the error
// number, e.g. from a missing opener, is given as its strerror text); or the opener later ends
// with a failure status, reported by the watched action.
void CBaseMainWnd::ShowHelp()
{
    const wxString help = FindHelpFile();
    if (help.empty()) {
        ReportHelpFailure(wxString::Format(wxS("The help file %s is missing."), ExpectedHelpFile()));
        return;
    }
    // The desktop's opener shows the table of contents in the browser; it
    // fails later, when it finds no browser, with a status of its own.
    const std::vector<wxString> open = MakeOpenCommand(help);
    // The help path and the opener's name are captured by value, since the action runs after
    // ShowHelp has returned.
    const int error = StartWatchedProgram(open, [this, help, opener = open[0]] {
        ReportHelpFailure(wxString::Format(wxS("%s could not open the help file %s: no web browser to show it "
                                               "was found."),
                                           opener, help));
    });
    if (error != 0)
        ReportHelpFailure(wxString::Format(wxS("%s, which opens the help file %s, cannot be started (%s)."), open[0],
                                           help, wxString::FromUTF8(std::strerror(error))));
}

// Every failure goes to stderr and the program log. The error box is shown only outside quiet
// mode.
void CBaseMainWnd::ReportHelpFailure(const wxString& reason)
{
    const wxString text = wxS("Failed to launch help.\n\n") + reason;
    // The reason is converted to UTF-8 for the C stream.
    std::fprintf(stderr, "vantyra: Failed to launch help. %s\n", static_cast<const char*>(reason.utf8_str()));
    WriteProgramLog(wxS("Failed to launch help. ") + reason);
    if (!g_bQuietMode)
        AppMessageBox(MB_OK | MB_ICONERROR, nullptr, text);
}

void CBaseMainWnd::ShowAbout()
{
    // The About box runs modally, on the stack, until it closes.
    CAppAbout about(this, m_app.GetProductName(), m_app.GetProductVersion());
    about.DoModal();
}
