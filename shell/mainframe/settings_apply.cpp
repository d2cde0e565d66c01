// Where settings take effect: all at once after start-up, a profile switch
// or a reload of Config.xml; one by one as the settings announce changes;
// both files saved at the next idle moment; and the command line, the
// program's own and the ones second starts hand over.

#include <wx/utils.h>

#include "foundation/ui/notification.h"
#include "foundation/ui/ui_host.h"
#include "platform/core/atoms.h"
#include "recording/engine/base_engine.h"
#include "settings/model/rec_settings_props.h"
#include "settings/model/settings_messages.h"
#include "settings/model/source_props.h"
#include "shell/app/command_ids.h"
#include "shell/app/rec_app_cmd_line.h"
#include "shell/app/shell_messages.h"
#include "shell/mainframe/base_main_wnd.h"
#include "shell/mainframe/main_resources.h"

namespace {

// Applied on their own, after the others: the hot keys (registered once at
// the end) and the visual style.
const SettingId kNotReappliedOneByOne[] = {
    SettingId::kHotKeyRecordPause, SettingId::kHotKeyRecordFullScreen, SettingId::kHotKeyRecordRectangle,
    SettingId::kHotKeyStop,        SettingId::kHotKeyRestart,          SettingId::kHotKeyCancel,
    SettingId::kColorScheme,       SettingId::kAccentColor,            SettingId::kNone};

}  // namespace

// Binds the window messages through which property changes, a full apply, a profile switch, a
// changed config file and handed-over command lines reach the window; every handler returns 0.
void CBaseMainWnd::MapSettingsMessages()
{
    OnMessage(BCGM_PROPERTYCHANGED, [this](WPARAM, LPARAM prop) {
        // LPARAM carries the changed property's pointer; OnPropertyChanged ignores a null one.
        OnPropertyChanged(reinterpret_cast<CAppProp*>(prop));
        return LRESULT{0};
    });
    OnMessage(UWM_SETTINGS_APPLY, [this](WPARAM, LPARAM) {
        // The busy cursor is an object of the handler's scope, so it stays up for the whole apply
        // and goes when the handler returns.
        wxBusyCursor wait;
        ApplySettings();
        return LRESULT{0};
    });
    OnMessage(UWM_PROFILE_CHANGED, [this](WPARAM, LPARAM) {
        OnProfileChanged(m_app.GetConfig().GetCurrentProfile());
        m_details.OnProfileChanged(m_app.GetConfig().GetCurrentProfile());
        return LRESULT{0};
    });
    OnMessage(UWM_CONFIG_FILE_CHANGED, [this](WPARAM, LPARAM) {
        wxBusyCursor wait;
        m_app.GetConfig().ReloadFile();
        return LRESULT{0};
    });
    OnMessage(UWM_COMMAND_LINE, [this](WPARAM atom, LPARAM) {
        // Reading a new line replaces the table of switches: the commands of
        // a line that came just before (a stop, then an exit) act first, in
        // their order, instead of being lost.
        if (m_bCommandSwitchesDue)
            RunCommandSwitches();
        // A zero WPARAM brings no new text, yet the settings switches already held are still
        // applied and the command switches still scheduled below.
        if (atom) {
            wxString line = GlobalGetAtomName(static_cast<ATOM>(atom));
            // The atom is deleted once its text is read, which frees the global entry the sender
            // added.
            GlobalDeleteAtom(static_cast<ATOM>(atom));
            // Trimmed at both ends, so a line of only spaces is dropped instead of processed.
            line.Trim(true).Trim(false);
            if (!line.empty())
                m_app.ProcessCommandLine(line);
        }
        ApplyCommandLine(FALSE);
        // The command switches act a moment later, once what the settings
        // switches changed has settled.
        SetTimer(m_hWnd, kTimerCommandSwitches, kSettleDelayMs);
        // The flag and the timer go together: RunCommandSwitches kills the timer and clears the
        // flag, whichever of the timer or a following line triggers it first.
        m_bCommandSwitchesDue = TRUE;
        return LRESULT{0};
    });
}

// Re-sends each non-group property as if it had just changed, skipping those in
// kNotReappliedOneByOne; the hot-key check and the visual style then run once, after the loop.
void CBaseMainWnd::ApplySettings()
{
    CRecSettingsProps& config = m_app.GetConfig();
    config.ForEachProp(
        [this](CAppProp* prop, void*) {
            if (!prop->IsGroup())
                SendMessage(m_hWnd, BCGM_PROPERTYCHANGED, 0, reinterpret_cast<LPARAM>(prop));
        },
        nullptr, kNotReappliedOneByOne);
    ReportHotKeyConflicts();
    RefreshStateUI(TRUE);
    m_app.ApplyVisualStyle(FALSE);
    m_details.UpdateMetrics();
    m_details.OnSettingsApplied();
}

void CBaseMainWnd::OnPropertyChanged(CAppProp* prop)
{
    // Changes arriving while m_bSaving is set are ignored, as is a null property.
    if (m_bSaving || !prop)
        return;
    // Every change, including one a recording handler takes, marks the settings for saving.
    m_bSettingsDirty = TRUE;
    // A TRUE return means the recording side handled the property and nothing here applies.
    if (OnRecordingPropertyChanged(prop))
        return;
    // Read for every property, but used only by the widget, auto-hide and taskbar cases.
    const BOOL on = prop->GetValue().AsBool();
    switch (prop->GetID()) {
    case SettingId::kHotKeyRecordPause:
    case SettingId::kHotKeyRecordFullScreen:
    case SettingId::kHotKeyRecordRectangle:
    case SettingId::kHotKeyStop:
    case SettingId::kHotKeyRestart:
    case SettingId::kHotKeyCancel:
    case SettingId::kHotKeyAutoPan:
    case SettingId::kHotKeyZoomIn:
    case SettingId::kHotKeyZoomOut:
        // The auto-pan and zoom keys are not in kNotReappliedOneByOne, so during ApplySettings
        // they still reach this case, one by one.
        ReportHotKeyConflicts();
        RefreshStateUI(TRUE);
        break;
    case SettingId::kColorScheme:
    case SettingId::kAccentColor:
        m_app.ApplyVisualStyle(FALSE);
        m_details.UpdateMetrics();
        break;
    case SettingId::kShowWidget:
        // A value equal to the current state does nothing, so re-applying all settings does not
        // show or hide the widget again.
        if (on == m_bShowWidget)
            break;
        if (on) {
            ShowRecordWidget(TRUE);
            Refresh();
        } else {
            HideRecordWidget();
        }
        // Acted on even where no tray lets the widget go: it goes into the
        // next tray that comes.
        m_bShowWidget = on;
        break;
    case SettingId::kAutoHideWidget: SetAutoHide(on); break;
    case SettingId::kRemoveFromTaskbar: SetRemoveFromTaskbar(on); break;
    // Any change of this setting closes a notice on screen; the new value is not read here.
    case SettingId::kShowNotifications: CloseNotification(); break;
    default: break;
    }
}

void CBaseMainWnd::OnMonitorsChanged()
{
    CPropRef display(m_app.GetConfig().FindProp(SettingId::kDisplay));
    // A property of another type, or none found, is left alone.
    if (auto* displays = dynamic_cast<CMonitorProp*>(display.get()))
        displays->RefreshDisplays(TRUE);
}

// Moves the settings switches from the command-line options into the config: each switch found is
// read and removed, so a later call does not apply it again.
void CBaseMainWnd::ApplyCommandLine(BOOL force)
{
    CRecAppCmdLineOptions& options = m_app.GetCommandLine();
    CRecSettingsProps& config = m_app.GetConfig();
    // force makes the config run AfterLoad and be marked dirty even when no switch changed it.
    BOOL changed = force;
    const auto take = [&options](const char* name, wxString* value) {
        if (!options.HasOption(wxString::FromUTF8(name)))
            return false;
        *value = options.GetOptionValue(wxString::FromUTF8(name));
        options.RemoveOption(wxString::FromUTF8(name));
        return true;
    };
    wxString value;
    if (take("quiet", &value))
        g_bQuietMode = g_bQuietNotifications = IsSwitchValueTrue(value);
    if (take("notaskbar", &value))
        SetRemoveFromTaskbar(IsSwitchValueTrue(value));
    // Compared ignoring case: a name matching the current profile selects nothing. Like quiet and
    // notaskbar, it does not set changed.
    if (take("profile", &value) && !value.IsSameAs(config.GetCurrentProfile(), false))
        config.SelectProfile(value, TRUE, FALSE);
    if (take("initdelay", &value)) {
        config.SetCountdown(SwitchValueAsNumber(value));
        changed = TRUE;
    }
    if (take("showmsg", &value)) {
        config.SetBool(SettingId::kShowNotifications, IsSwitchValueTrue(value));
        changed = TRUE;
    }
    if (take("preview", &value)) {
        config.SetBool(SettingId::kPlayRecording, IsSwitchValueTrue(value));
        changed = TRUE;
    }
    if (take("cursor", &value)) {
        config.SetBool(SettingId::kCaptureCursor, IsSwitchValueTrue(value));
        changed = TRUE;
    }
    if (take("askfname", &value)) {
        CPropRef naming(config.FindProp(SettingId::kFileNaming));
        if (naming)
            naming->SetString(IsSwitchValueTrue(value) ? wxS("Ask for the file name") : wxS("Automatic naming"));
        changed = TRUE;
    }
    if (take("file", &value)) {
        CPropRef name(config.FindProp(SettingId::kFileNameTemplate));
        if (name)
            name->SetString(value);
        changed = TRUE;
    }
    if (take("dir", &value)) {
        CPropRef folder(config.FindProp(SettingId::kRecordingFolder));
        if (folder)
            folder->SetString(value);
        changed = TRUE;
    }
    // Example: an initdelay switch of 3 sets the countdown and changed, so AfterLoad runs and the
    // settings are marked for saving; a quiet switch alone does neither unless force is set.
    if (changed) {
        config.AfterLoad(TRUE);
        m_bSettingsDirty = TRUE;
    }
}

// Acts on each command switch still in the options, in the order GetCommandSwitchOrder gives
// rather than the order typed, removing each so it runs only once.
void CBaseMainWnd::RunCommandSwitches()
{
    // Cleared first, so a run started by a new line is not repeated when the timer fires.
    KillTimer(m_hWnd, kTimerCommandSwitches);
    m_bCommandSwitchesDue = FALSE;
    CRecAppCmdLineOptions& options = m_app.GetCommandLine();
    for (const CommandSwitch& command : GetCommandSwitchOrder()) {
        const wxString name = wxString::FromUTF8(command.name);
        if (!options.HasOption(name))
            continue;
        options.RemoveOption(name);
        // An entry with command 0 shows the widget at once; the others are posted, so they run
        // after this loop, in the order posted.
        if (command.command == 0)
            ShowRecordWidget(FALSE);
        else
            PostMessage(m_hWnd, WM_COMMAND, command.command, 0);
    }
}
