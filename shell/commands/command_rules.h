#pragma once
// Which of the main window's commands are enabled (and checked) in the
// program's present state, and which command a hot key stands for.
//
// Plain functions of a state snapshot; thread-safe.

#include "platform/core/types.h"
#include "settings/model/setting_ids.h"

struct CommandContext {
    BOOL modalOpen = FALSE;      // one of the program's modal windows is open
    BOOL selectionOpen = FALSE;  // the capture-area selection is open
    BOOL countdownOpen = FALSE;  // the countdown before a recording runs
    BOOL recording = FALSE;      // the engine records (paused or not)
    BOOL paused = FALSE;
    SIZE captureSize{};          // the engine's capture rectangle now
    SIZE minZoomSize{};          // the smallest rectangle zooming in reaches
    SIZE maxZoomSize{};          // the largest rectangle zooming out reaches
    BOOL autoPan = FALSE;        // the Auto-Pan setting
};

struct CommandState {
    BOOL enabled = FALSE;
    BOOL checked = FALSE;
};

// The rule of the update range (25005 to 25035): everything is off while a
// selection, a countdown or a modal window is open; otherwise the recording
// commands follow the engine, the rest are enabled. The window that a later
// part of the program opens (Help) does not exist yet: its command stays
// disabled.
CommandState DecideCommandState(UINT id, const CommandContext& context);

// The command a hot key asks for, 0 for none: the three record keys start
// a recording when idle and pause or resume one that runs; stop, restart,
// cancel and the zoom keys act only while recording; auto-pan always.
UINT CommandForHotKey(SettingId hotKeySetting, BOOL recording, BOOL paused);

// Hot keys that arrive within 20 ms of the last accepted one are dropped
// (a key seen both by the key watch and as a repeat). The clock is the
// caller's millisecond counter; its wrap-around is harmless.
class CHotKeyDebounce {
public:
    static constexpr DWORD kMinGapMs = 20;
    // TRUE and remembers the time when the key is accepted.
    BOOL Accept(DWORD nowMs);

private:
    DWORD m_lastMs = 0;
    bool m_any = false;
};
