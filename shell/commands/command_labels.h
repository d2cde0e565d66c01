#pragma once
// The texts of the main window's commands: each command's label and the
// hot-key setting whose key is shown beside it, and the label with its key
// as menus, the tray tip and the countdown show it.
//
// Plain functions; thread-safe.

#include <wx/string.h>

#include "platform/core/types.h"
#include "settings/model/setting_ids.h"

struct CommandLabel {
    wxString label;
    SettingId hotKeySetting = SettingId::kNone;  // kNone: the command has no hot key
};

// The recording commands' labels: Record, Pause, Resume, Stop, Restart,
// Cancel, Zoom In, Zoom Out and the auto-pan toggle, whose label names what
// choosing it does ("Auto-Pan Off" while auto-pan is on). FALSE for other ids.
enum class AutoPanState { kOff, kOn };
BOOL GetRecordCommandLabel(UINT id, AutoPanState autoPan, CommandLabel* label);

// The other commands' labels (Full Screen, Rectangular Area, Show Options,
// Exit...). FALSE for an id without a label.
BOOL GetGeneralCommandLabel(UINT id, CommandLabel* label);

// "label<separator>(key)". When the separator holds a tab and the label is
// shorter than 8 characters, each tab of the separator is doubled, so that
// the keys of a menu line up in one column. An empty key text gives the
// label alone.
wxString AppendHotKeyText(const wxString& label, const wxString& separator, const wxString& keyText);
