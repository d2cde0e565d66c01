#pragma once
// Command and system-command numbers the widget's frame speaks in, beside
// the main window's record commands (shell/app/command_ids.h) and the
// profile commands (settings/model/profile_ui.h).

#include "foundation/ui/dialog_ids.h"
#include "shell/app/command_ids.h"
#include "platform/core/types.h"

// System commands, posted to the bar's own handle as WM_SYSCOMMAND with the
// command in wParam (SC_MOVE and SC_CLOSE come from dialog_ids.h).
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT SC_MINIMIZE = 0xF020;
constexpr UINT SC_MAXIMIZE = 0xF030;
constexpr UINT SC_MOUSEMENU = 0xF090;
constexpr UINT SC_KEYMENU = 0xF100;
constexpr UINT SC_RESTORE = 0xF120;

// Caption buttons of the widget (the bar's own close button is 19).
constexpr UINT kCaptionAutoHideOn = 149;   // shown while auto-hide is off
constexpr UINT kCaptionAutoHideOff = 150;  // shown while auto-hide is on
constexpr UINT kCaptionInfo = 154;
