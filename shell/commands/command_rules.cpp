/*
 * Decides each command's enabled and checked state from a CommandContext snapshot. It also maps a
 * hot-key setting to the command it triggers in the current recording state. CHotKeyDebounce drops
 * a key that comes too soon after the last accepted one.
 */
#include "shell/commands/command_rules.h"

#include "shell/app/command_ids.h"

CommandState DecideCommandState(UINT id, const CommandContext& c)
{
    // An open selection, countdown or modal window disables every id, even those the default case
    // would enable; the result is all FALSE.
    if (c.selectionOpen || c.countdownOpen || c.modalOpen)
        return {};
    switch (id) {
    case ID_RECORD_PAUSE: return {c.recording && !c.paused, FALSE};
    case ID_RECORD_RESUME: return {c.recording && c.paused, FALSE};
    case ID_RECORD_STOP:
    case ID_RECORD_RESTART:
    case ID_RECORD_CANCEL: return {c.recording, FALSE};
    case ID_ZOOM_IN:
        // Both dimensions must exceed the minimum. For example, capture 800x600 with minimum
        // 800x300 stays disabled because cx is not larger.
        return {c.recording && c.captureSize.cx > c.minZoomSize.cx && c.captureSize.cy > c.minZoomSize.cy, FALSE};
    case ID_ZOOM_OUT:
        return {c.recording && c.captureSize.cx < c.maxZoomSize.cx && c.captureSize.cy < c.maxZoomSize.cy, FALSE};
    // Auto-pan stays enabled whether or not a recording runs; its check mark mirrors the setting.
    case ID_TOGGLE_AUTO_PAN: return {TRUE, c.autoPan};
    case ID_RECORD_START:
    case ID_RECORD_FULL_SCREEN:
    case ID_RECORD_RECTANGLE: return {!c.recording, FALSE};
    default: return {TRUE, FALSE};
    }
}

UINT CommandForHotKey(SettingId hotKeySetting, BOOL recording, BOOL paused)
{
    const UINT pauseOrResume = paused ? ID_RECORD_RESUME : ID_RECORD_PAUSE;
    switch (hotKeySetting) {
    case SettingId::kHotKeyRecordPause: return recording ? pauseOrResume : ID_RECORD_START;
    case SettingId::kHotKeyRecordFullScreen: return recording ? pauseOrResume : ID_RECORD_FULL_SCREEN;
    case SettingId::kHotKeyRecordRectangle: return recording ? pauseOrResume : ID_RECORD_RECTANGLE;
    // 0 means no command, so these keys do nothing while idle.
    case SettingId::kHotKeyStop: return recording ? ID_RECORD_STOP : 0;
    case SettingId::kHotKeyRestart: return recording ? ID_RECORD_RESTART : 0;
    case SettingId::kHotKeyCancel: return recording ? ID_RECORD_CANCEL : 0;
    case SettingId::kHotKeyZoomIn: return recording ? ID_ZOOM_IN : 0;
    case SettingId::kHotKeyZoomOut: return recording ? ID_ZOOM_OUT : 0;
    case SettingId::kHotKeyAutoPan: return ID_TOGGLE_AUTO_PAN;
    default: return 0;
    }
}

BOOL CHotKeyDebounce::Accept(DWORD nowMs)
{
    // m_any lets the first key through whatever m_lastMs holds. The unsigned subtraction survives
    // wrap-around: last 0xFFFFFFF0 and now 4 give a gap of 20, which is accepted.
    if (m_any && static_cast<DWORD>(nowMs - m_lastMs) < kMinGapMs)
        return FALSE;
    m_any = true;
    m_lastMs = nowMs;
    return TRUE;
}
