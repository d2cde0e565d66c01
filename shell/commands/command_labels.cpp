/*
 * Looks up each command id's label and hot-key setting in two switches, one for recording commands
 * and one for the rest. AppendHotKeyText then joins a label with the text of its key. Both lookups
 * return TRUE and fill *label only for ids they know.
 */
#include "shell/commands/command_labels.h"

#include "shell/app/command_ids.h"

BOOL GetRecordCommandLabel(UINT id, AutoPanState autoPan, CommandLabel* label)
{
    switch (id) {
    // Record, Pause and Resume share the record/pause key setting, so one key is shown for all
    // three.
    case ID_RECORD_START: *label = {wxS("Record"), SettingId::kHotKeyRecordPause}; return TRUE;
    case ID_RECORD_PAUSE: *label = {wxS("Pause"), SettingId::kHotKeyRecordPause}; return TRUE;
    case ID_RECORD_RESUME: *label = {wxS("Resume"), SettingId::kHotKeyRecordPause}; return TRUE;
    case ID_RECORD_STOP: *label = {wxS("Stop"), SettingId::kHotKeyStop}; return TRUE;
    case ID_RECORD_RESTART: *label = {wxS("Restart"), SettingId::kHotKeyRestart}; return TRUE;
    case ID_RECORD_CANCEL: *label = {wxS("Cancel"), SettingId::kHotKeyCancel}; return TRUE;
    case ID_ZOOM_IN: *label = {wxS("Zoom In"), SettingId::kHotKeyZoomIn}; return TRUE;
    case ID_ZOOM_OUT: *label = {wxS("Zoom Out"), SettingId::kHotKeyZoomOut}; return TRUE;
    // The label names the opposite of the current state. With autoPan kOn it reads "Auto-Pan Off",
    // which is what choosing it does.
    case ID_TOGGLE_AUTO_PAN:
        *label = {autoPan == AutoPanState::kOn ? wxS("Auto-Pan Off") : wxS("Auto-Pan On"), SettingId::kHotKeyAutoPan};
        return TRUE;
    // FALSE leaves *label untouched, so the caller must not read it after a FALSE.
    default: return FALSE;
    }
}

BOOL GetGeneralCommandLabel(UINT id, CommandLabel* label)
{
    switch (id) {
    case ID_RECORD_FULL_SCREEN: *label = {wxS("Full Screen"), SettingId::kHotKeyRecordFullScreen}; return TRUE;
    case ID_RECORD_RECTANGLE: *label = {wxS("Rectangular Area"), SettingId::kHotKeyRecordRectangle}; return TRUE;
    // kNone: these commands show no key beside their label.
    case ID_SHOW_OPTIONS: *label = {wxS("Show Options"), SettingId::kNone}; return TRUE;
    case ID_SHOW_WIDGET: *label = {wxS("Show Record Widget"), SettingId::kNone}; return TRUE;
    case ID_SHOW_HISTORY: *label = {wxS("Show Record History"), SettingId::kNone}; return TRUE;
    case ID_SHOW_INFO: *label = {wxS("Show Info"), SettingId::kNone}; return TRUE;
    case ID_SHOW_HELP: *label = {wxS("Help"), SettingId::kNone}; return TRUE;
    case ID_SHOW_ABOUT: *label = {wxS("About"), SettingId::kNone}; return TRUE;
    case ID_CHECK_FOR_UPDATES: *label = {wxS("Check For Updates"), SettingId::kNone}; return TRUE;
    case ID_CONTACT_US: *label = {wxS("Contact Us"), SettingId::kNone}; return TRUE;
    case ID_APP_EXIT: *label = {wxS("Exit"), SettingId::kNone}; return TRUE;
    default: return FALSE;
    }
}

wxString AppendHotKeyText(const wxString& label, const wxString& separator, const wxString& keyText)
{
    // An empty key gives the bare label, with no separator or parentheses.
    if (keyText.empty())
        return label;
    wxString gap = separator;
    // Only labels under 8 characters get every tab doubled. For example, "Stop" (4) with separator
    // "\t" and key "F9" gives "Stop\t\t(F9)", while "Full Screen" (11) keeps one tab.
    if (gap.Contains(wxS("\t")) && label.length() < 8)
        gap.Replace(wxS("\t"), wxS("\t\t"));
    return label + gap + wxS("(") + keyText + wxS(")");
}
