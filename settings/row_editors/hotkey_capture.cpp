/*
 * Turns a stream of key presses and releases into one combination: modifier keys add and remove
 * flags until another key is pressed, which completes it, and the field's text is rebuilt after
 * each key the capture takes.
 */
#include "settings/row_editors/hotkey_capture.h"

#include "settings/model/key_names.h"

namespace {
constexpr UINT VK_TAB = 0x09;
constexpr UINT VK_RETURN = 0x0D;

DWORD ModifierFlag(UINT vk)
{
    switch (vk) {
    case VK_SHIFT: return FSHIFT;
    case VK_CONTROL: return FCONTROL;
    case VK_MENU: return FALT;
    default: return 0;
    }
}
}  // namespace

void CHotKeyCapture::Clear()
{
    m_key = CAppHotKey();
    m_complete = false;
    m_text.clear();
}

CHotKeyCapture::Result CHotKeyCapture::OnKey(UINT vk, bool pressed, bool repeat)
{
    // Print Screen may arrive as a release only.
    const bool press = pressed || vk == VK_SNAPSHOT;
    // These keys return before any state changes, so the capture is untouched.
    if (vk == VK_TAB || vk == VK_F12 || vk == VK_RETURN || (vk == VK_ESCAPE && m_text.empty()))
        return Result::Default;

    // Example: after Ctrl+A, a fresh press of B starts over; an auto-repeat of A does not.
    if (press && !repeat && m_complete)
        Clear();
    if (!m_complete) {
        // Once complete, modifier releases are ignored, so letting go of Ctrl after Ctrl+A keeps
        // Ctrl+A.
        if (const DWORD flag = ModifierFlag(vk)) {
            if (pressed)
                m_key.m_flags |= flag;
            else
                m_key.m_flags &= ~flag;
        } else if (!m_armed) {
            m_armed = true;
            return Result::Swallow;
        } else {
            m_key.m_key = vk;
            // A release of a key not yet captured sets the key but leaves the combination
            // incomplete.
            if (press) {
                m_complete = true;
                m_key.m_flags |= FVIRTKEY;
            }
        }
    }

    const bool keyAlone = (m_key.m_flags & FVIRTKEY) && !(m_key.m_flags & (FSHIFT | FCONTROL | FALT));
    if (keyAlone && m_key.m_key == VK_ESCAPE) {
        Clear();
        return Result::Swallow;
    }
    m_key.GetDisplayText(m_text);
    return Result::Swallow;
}
