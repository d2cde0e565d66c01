/*
 * Answers the taskbar support's questions about thumbnail buttons from the main window: a
 * command's button is enabled and visible exactly while the window reports the command enabled,
 * and its tip comes from the widget's buttons menu.
 */
#include "shell/mainframe/taskbar_button.h"

#include "shell/mainframe/rec_main_wnd.h"
#include "shell/mainwnd/buttons_menu.h"

BOOL CVntTaskbarSupport::GetThumbButtonTip(HWND, UINT command, wxString* tooltip)
{
    if (CButtonsMenuCtrl* menu = m_window.Widget().FindButtonsMenu(command)) {
        for (const CButtonsMenuItem& item : menu->GetItems()) {
            if (item.command == command) {
                *tooltip = item.toolTip;
                break;
            }
        }
    }
    // TRUE even when no menu or item matches the command; the tooltip is then left as the caller
    // passed it.
    return TRUE;
}

BOOL CVntTaskbarSupport::IsThumbButtonEnabled(HWND, UINT command) { return m_window.IsCommandEnabled(command); }

BOOL CVntTaskbarSupport::IsThumbButtonVisible(HWND, UINT command) { return m_window.IsCommandEnabled(command); }
