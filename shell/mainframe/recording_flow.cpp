// The recording's messages: the capture-area selection's and the
// countdown's results and the engine's reports go to the recording
// controller, as do the steps it posts to itself; the session's end saves
// the settings before the controller ends the program.

#include <wx/arrstr.h>

#include "platform/core/atoms.h"
#include "recording/engine/base_engine.h"
#include "recording/engine/engine_messages.h"
#include "settings/model/rec_settings_props.h"
#include "settings/model/workspace_props.h"
#include "shell/app/process_globals.h"
#include "shell/app/shell_messages.h"
#include "shell/mainframe/base_main_wnd.h"
#include "shell/selection/getting_area_wnd.h"

namespace {

// The text of a global atom that came with a report, which the receiver
// deletes; empty for 0.
wxString TakeAtomText(WPARAM atom)
{
    if (!atom)
        return wxString();
    const wxString text = GlobalGetAtomName(static_cast<ATOM>(atom));
    GlobalDeleteAtom(static_cast<ATOM>(atom));
    return text;
}

}  // namespace

void CBaseMainWnd::MapRecordingFlow()
{
    OnMessage(UWM_AREA_SELECTED, [this](WPARAM, LPARAM) {
        m_controller->OnAreaSelected(ShellGlobals().selectedArea);
        return LRESULT{0};
    });
    OnMessage(UWM_AREA_CANCELED, [this](WPARAM, LPARAM) {
        m_controller->OnAreaCanceled();
        return LRESULT{0};
    });
    OnMessage(UWM_COUNTDOWN_DONE, [this](WPARAM, LPARAM) {
        m_controller->RunPostedStep(RecordingStep::kCountdownDone);
        return LRESULT{0};
    });
    OnMessage(UWM_REC_STARTED, [this](WPARAM, LPARAM) {
        m_controller->OnStarted();
        return LRESULT{0};
    });
    OnMessage(UWM_REC_STOPPED, [this](WPARAM, LPARAM) {
        m_controller->OnStopped();
        return LRESULT{0};
    });
    OnMessage(UWM_REC_PAUSED, [this](WPARAM, LPARAM) {
        m_controller->OnPaused();
        return LRESULT{0};
    });
    OnMessage(UWM_REC_RESUMED, [this](WPARAM, LPARAM) {
        m_controller->OnResumed();
        return LRESULT{0};
    });
    OnMessage(UWM_REC_FINISHED, [this](WPARAM atom, LPARAM) {
        m_controller->OnFinished(TakeAtomText(atom));
        // A tray that went during the recording left a widget hidden in it out of reach.
        FollowTrayPresence();
        return LRESULT{0};
    });
    OnMessage(UWM_REC_ERROR, [this](WPARAM atom, LPARAM) {
        m_controller->OnError(TakeAtomText(atom));
        FollowTrayPresence();
        return LRESULT{0};
    });
    const auto deviceNames = [](WPARAM atom) {
        std::vector<wxString> names;
        for (const wxString& name : wxSplit(TakeAtomText(atom), '\n', '\0'))
            if (!name.empty())
                names.push_back(name);
        return names;
    };
    OnMessage(UWM_REC_SOUND_DEVICES_FAILED, [this, deviceNames](WPARAM atom, LPARAM param) {
        m_controller->OnSoundDevicesFailed(deviceNames(atom), SoundDevicesTimeMs(param));
        return LRESULT{0};
    });
    OnMessage(UWM_REC_SOUND_DEVICES_BACK, [this, deviceNames](WPARAM atom, LPARAM param) {
        m_controller->OnSoundDevicesBack(deviceNames(atom), SoundDevicesTimeMs(param));
        return LRESULT{0};
    });
    // The engine's report of a discarded recording, and the controller's
    // own step for a start abandoned before the engine ran.
    OnMessage(UWM_REC_CANCELED, [this](WPARAM, LPARAM) {
        m_controller->OnCanceled();
        FollowTrayPresence();
        return LRESULT{0};
    });
}

void CBaseMainWnd::OpenAreaSelectionNow()
{
    KillTimer(m_hWnd, kTimerOpenSelection);
    if (!BeginAreaSelection(m_hWnd, m_bSelectionHasStart ? &m_selectionStart : nullptr, &m_app.GetConfig())) {
        // A selection that cannot open is a cancelled one: recording
        // whatever rectangle was selected last time is not what was asked.
        m_controller->OnAreaCanceled();
    }
}

void CBaseMainWnd::OnSessionEnding()
{
    m_bSessionEnding = TRUE;
    SaveBarState();
    m_app.GetConfig().SaveFile(FALSE);
    m_app.GetWorkspace().SaveFile(FALSE);
    m_controller->EndSession();
}
