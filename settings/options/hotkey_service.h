#pragma once
// CHotKeyService: how hot-key settings reach the desktop. Its table lists
// the registered combinations (window, setting id, modifiers, key); a global
// key watch (XInput2 raw key events on the root window, observe only: the
// focused window still gets every key) posts WM_HOTKEY with the id to the
// window once per press of a combination whose modifiers match exactly (a
// held combination does not repeat until a key is released; the Windows keys
// are not counted). Only when the watch cannot run are combinations grabbed
// as the desktop's hot keys (CKeyGrabber), where a combination another
// program holds is refused with 1409.
//
// Threads: every call on the UI thread. The watch's and the grabber's
// threads only post to the service's hidden window; the table, the modifier
// state and the fired flag live on the UI thread.

#include <vector>

#include "platform/messages/msg_wnd.h"
#include "platform/x11/key_grab.h"
#include "platform/x11/raw_input.h"
#include "settings/model/hotkey_prop.h"

class CHotKeyService : public IHotKeyService, private CMsgWnd {
public:
    enum class Mode {
        WatchThenSystem,  // the program's normal way
        SystemOnly,       // as when the watch cannot run
    };

    explicit CHotKeyService(Mode mode = Mode::WatchThenSystem);
    ~CHotKeyService() override;

    BOOL AddWatchedHotKey(HWND window, int id, UINT modifiers, UINT key) override;
    BOOL RemoveWatchedHotKey(HWND window, int id) override;
    BOOL RegisterSystemHotKey(HWND window, int id, UINT modifiers, UINT key, DWORD* error) override;
    BOOL UnregisterSystemHotKey(HWND window, int id) override;
    wxString GetKeyCharacter(UINT vk) override { return x11::KeyLayoutCharacter(vk); }

    // Whether the watch runs (it starts with the first entry, stops with the last).
    bool IsWatching() const { return m_watch.IsRunning(); }
    size_t GetWatchedCount() const { return m_entries.size(); }

private:
    struct Entry {
        HWND window;
        int id;
        UINT modifiers;
        UINT key;
    };
    struct SystemEntry {
        HWND window;
        int id;
        int grabId;
    };

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnKey(UINT vk, bool pressed);
    UINT CurrentModifiers() const;

    Mode m_mode;
    // What the watch's callback caught; the main window is told.
    CThreadErrorReport m_watchErrors;
    x11::CRawInputSource m_watch;
    x11::CKeyGrabber m_grabber;
    std::vector<Entry> m_entries;
    std::vector<SystemEntry> m_system;
    int m_nextGrabId = 1;
    bool m_fired = false;
    bool m_down[256] = {};
};
