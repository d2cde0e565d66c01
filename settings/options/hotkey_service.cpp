/*
 * Carries hot-key registrations from the settings to the desktop on the UI thread. Watched entries
 * live in m_entries and are matched in OnKey against the raw key events that the watch's thread
 * posts as kRawKey, with m_down and m_fired holding the key state between posts. System entries
 * map a window and id to a grab id, and a kGrabbedKey post from the grabber's thread is turned
 * back into WM_HOTKEY for that window. The watch starts with the first watched entry and stops
 * when none is left; the grabber starts with the first system registration.
 */
#include "settings/options/hotkey_service.h"

#include "settings/model/key_names.h"
#include "settings/model/settings_messages.h"

namespace {
// Posted by the watch's thread: wParam = virtual key, lParam = 1 pressed, 0 released.
constexpr UINT kRawKey = WM_USER + 1;
// Posted by the grabber's thread: wParam = the grab's id.
constexpr UINT kGrabbedKey = WM_USER + 2;
}  // namespace

CHotKeyService::CHotKeyService(Mode mode) : m_mode(mode) { CreateHandle(); }

CHotKeyService::~CHotKeyService()
{
    // The threads are stopped before the hidden window is destroyed, since both post to its
    // handle.
    m_watch.Stop();
    m_grabber.Stop();
    DestroyHandle();
}

LRESULT CHotKeyService::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kRawKey) {
        OnKey(static_cast<UINT>(wParam), lParam != 0);
        return 0;
    }
    if (message == kGrabbedKey) {
        // Grab ids are never reused, so at most one system entry matches; an entry whose window
        // has gone gets nothing.
        for (const SystemEntry& e : m_system)
            if (e.grabId == static_cast<int>(wParam) && IsWindow(e.window))
                PostMessage(e.window, WM_HOTKEY, static_cast<WPARAM>(e.id), 0);
        return 0;
    }
    return CMsgWnd::WindowProc(message, wParam, lParam);
}

UINT CHotKeyService::CurrentModifiers() const
{
    UINT mods = 0;
    // Left and right keys are tracked apart, so releasing one Shift while the other is still held
    // keeps Shift in the result.
    if (m_down[VK_LSHIFT] || m_down[VK_RSHIFT]) mods |= MOD_SHIFT;
    if (m_down[VK_LCONTROL] || m_down[VK_RCONTROL]) mods |= MOD_CONTROL;
    if (m_down[VK_LMENU] || m_down[VK_RMENU]) mods |= MOD_ALT;
    return mods;
}

void CHotKeyService::OnKey(UINT vk, bool pressed)
{
    // Virtual keys above 255 can still match entries but leave the key state alone.
    if (vk < 256)
        m_down[vk] = pressed;
    if (!pressed) {
        m_fired = false;  // any release re-arms every entry
        return;
    }
    const UINT mods = CurrentModifiers();
    for (const Entry& e : m_entries) {
        if (e.key != vk || !IsWindow(e.window))
            continue;
        // Matching is exact: with Ctrl+Shift held, an entry for Ctrl+K does not fire on K. Once
        // one entry fires, no other fires until some key is released, even an entry for the same
        // combination.
        if (e.modifiers == mods && !m_fired) {
            PostMessage(e.window, WM_HOTKEY, static_cast<WPARAM>(e.id), 0);
            m_fired = true;
        }
    }
}

BOOL CHotKeyService::AddWatchedHotKey(HWND window, int id, UINT modifiers, UINT key)
{
    // FALSE tells the caller that the combination must be registered as a system hot key instead.
    if (m_mode == Mode::SystemOnly)
        return FALSE;
    if (!m_watch.IsRunning()) {
        const HWND self = GetSafeHwnd();
        m_watchErrors.SetOwner(GetSettingsMainWindow());
        CThreadErrorReport* errors = &m_watchErrors;
        // The watch's thread only posts; the table is looked at here.
        const BOOL started = m_watch.Start(x11::CRawInputSource::Keyboard, [self, errors](const x11::RawInputEvent& ev) {
            RunReportingErrors(*errors, "hot-key watch", [&] {
                if (ev.kind == x11::RawInputEvent::Key)
                    PostMessage(self, kRawKey, ev.virtualKey, ev.pressed ? 1 : 0);
            });
        });
        if (!started)
            return FALSE;
        // The key state is reset because presses and releases made while the watch was off were
        // never recorded.
        std::fill(std::begin(m_down), std::end(m_down), false);
        m_fired = false;
    }
    // An earlier entry of the same window and id gives way (the watch stays on).
    std::erase_if(m_entries, [&](const Entry& e) { return (e.window == window && e.id == id) || !IsWindow(e.window); });
    // The Windows keys and any other modifier bits are dropped, since CurrentModifiers never
    // reports them and such an entry could not match.
    m_entries.push_back(Entry{window, id, modifiers & (MOD_ALT | MOD_CONTROL | MOD_SHIFT), key});
    return TRUE;
}

BOOL CHotKeyService::RemoveWatchedHotKey(HWND window, int id)
{
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
        if (it->window == window && it->id == id) {
            m_entries.erase(it);
            break;
        }
    // Entries whose window is gone can never fire: they go too.
    std::erase_if(m_entries, [](const Entry& e) { return !IsWindow(e.window); });
    // Once stopped, the next AddWatchedHotKey restarts the watch and resets the key state.
    if (m_entries.empty())
        m_watch.Stop();
    return TRUE;
}

BOOL CHotKeyService::RegisterSystemHotKey(HWND window, int id, UINT modifiers, UINT key, DWORD* error)
{
    if (!m_grabber.IsRunning()) {
        const HWND self = GetSafeHwnd();
        m_grabber.GetErrorReport().SetOwner(GetSettingsMainWindow());
        if (!m_grabber.Start([self](int grabId) { PostMessage(self, kGrabbedKey, static_cast<WPARAM>(grabId), 0); })) {
            // A grabber that cannot start is reported to the caller as x11::kErrorKeyHasNoCode.
            if (error)
                *error = x11::kErrorKeyHasNoCode;
            return FALSE;
        }
    }
    // An earlier grab of the same window and id is released first, so one window and id hold at
    // most one grab.
    UnregisterSystemHotKey(window, id);
    // Each registration gets a fresh grab id, so a late kGrabbedKey from a released grab matches
    // nothing.
    const int grabId = m_nextGrabId++;
    UINT grabMods = 0;
    if (modifiers & MOD_ALT) grabMods |= x11::kGrabAlt;
    if (modifiers & MOD_CONTROL) grabMods |= x11::kGrabControl;
    if (modifiers & MOD_SHIFT) grabMods |= x11::kGrabShift;
    if (!m_grabber.Grab(grabId, grabMods, key, error))
        return FALSE;
    m_system.push_back(SystemEntry{window, id, grabId});
    return TRUE;
}

BOOL CHotKeyService::UnregisterSystemHotKey(HWND window, int id)
{
    for (auto it = m_system.begin(); it != m_system.end(); ++it)
        if (it->window == window && it->id == id) {
            m_grabber.Ungrab(it->grabId);
            m_system.erase(it);
            return TRUE;
        }
    return FALSE;
}
