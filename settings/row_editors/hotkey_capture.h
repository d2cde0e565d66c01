#pragma once
// CHotKeyCapture: how the hot-key editor turns the keys the user presses
// into a combination. Modifiers pressed alone show as "Ctrl+" and so on and
// go again when released; the first other key completes the combination,
// and the next fresh press starts a new one. Escape after a capture (or
// Escape alone) empties the field; Tab, F12 and Enter, and Escape on an
// empty field, are left to the dialog (focus, default button, cancel).
//
// Pure state, no window: the edit control feeds it the keys it receives.
// UI thread only.

#include <wx/string.h>

#include "settings/model/hotkey_prop.h"

class CHotKeyCapture {
public:
    enum class Result {
        Default,   // the dialog handles the key as it would anyway
        Swallow,   // the capture took the key
    };

    // A key went down (`repeat`: the key was already down) or up. `vk` is the
    // Windows virtual-key number, with VK_SHIFT, VK_CONTROL and VK_MENU for
    // either key of each pair.
    Result OnKey(UINT vk, bool pressed, bool repeat);

    // The control got or lost the keyboard focus, or was clicked.
    void SetArmed(bool armed) { m_armed = armed; }
    // Starts empty again.
    void Clear();

    const CAppHotKey& GetKey() const { return m_key; }
    bool IsComplete() const { return m_complete; }
    const wxString& GetText() const { return m_text; }

private:
    CAppHotKey m_key;
    bool m_complete = false;
    bool m_armed = false;
    wxString m_text;
};
