#pragma once
// Hot-key settings: CAppHotKey (a key and its modifier flags, as Config.xml
// keeps them: Windows virtual-key numbers and accelerator flags) and
// CHotKeyProp, the setting that registers its combination for a window,
// which then receives WM_HOTKEY with the setting's id once per press.
//
// Registration goes through the desktop's hot-key service (IHotKeyService,
// installed by settings/options): first the global key watch, which only
// observes and never takes a key away from the focused window; only when the
// watch cannot run, the system hot keys, where a combination another program
// holds is refused with error 1409.
//
// Threads: UI thread only.

#include <wx/string.h>

#include "platform/object/object.h"
#include "settings/model/leaf_props.h"

constexpr DWORD FVIRTKEY = 0x01;
constexpr DWORD FSHIFT = 0x04;
constexpr DWORD FCONTROL = 0x08;
constexpr DWORD FALT = 0x10;
constexpr UINT MOD_ALT = 0x1;
constexpr UINT MOD_CONTROL = 0x2;
constexpr UINT MOD_SHIFT = 0x4;
constexpr UINT MOD_NOREPEAT = 0x4000;
constexpr DWORD ERROR_HOTKEY_ALREADY_REGISTERED = 1409;
// The largest key number and modifier flags a hot key may hold: both are bytes.
constexpr LONG kMaxHotKeyNumber = 0xFF;

class CHotKeyProp;

// What registering needs of the desktop. UI thread.
class IHotKeyService {
public:
    virtual ~IHotKeyService() = default;
    // Enters (window, id) in the watch's table, replacing an earlier entry of
    // the same window and id; FALSE when the watch cannot run.
    virtual BOOL AddWatchedHotKey(HWND window, int id, UINT modifiers, UINT key) = 0;
    virtual BOOL RemoveWatchedHotKey(HWND window, int id) = 0;
    // The system's hot keys without auto-repeat; FALSE with *error set (1409
    // when another client holds the combination).
    virtual BOOL RegisterSystemHotKey(HWND window, int id, UINT modifiers, UINT key, DWORD* error) = 0;
    virtual BOOL UnregisterSystemHotKey(HWND window, int id) = 0;
    // The character the keyboard layout gives the key, empty when none.
    virtual wxString GetKeyCharacter(UINT vk) = 0;
};

// Installed by the application (not owned); null: registration fails.
void SetHotKeyService(IHotKeyService* service);
IHotKeyService* GetHotKeyService();

class CAppHotKey : public CObject {
public:
    CAppHotKey() = default;
    CAppHotKey(DWORD flags, DWORD key) : m_flags(flags), m_key(key) {}
    CAppHotKey(const CAppHotKey&) = default;
    CAppHotKey& operator=(const CAppHotKey&) = default;

    virtual wxString ToText() const;           // "%X+%X" of flags and key
    virtual BOOL FromText(const wxString& text);
    // The names of Ctrl, Shift and Alt each followed by "+", then the key's
    // name; empty for no key. Without FVIRTKEY the key is dropped (set to 0).
    void GetDisplayText(wxString& out);
    BOOL IsEmpty() const { return m_flags == 0 && m_key == 0; }
    // The modifier bits of a system hot key (MOD_*).
    UINT GetModifiers() const;

    DWORD m_flags = 0;
    DWORD m_key = 0;
    friend bool operator==(const CAppHotKey& a, const CAppHotKey& b) { return a.m_flags == b.m_flags && a.m_key == b.m_key; }
};

// Appends the key's name, and "+" unless it is the last key.
void AppendKeyName(wxString& text, UINT vk, BOOL last);

class CHotKeyProp : public CPopupEditProp {
public:
    enum State { NotRegistered = 0, Watched = 1, SystemHotKey = 2 };

    CHotKeyProp(CPropsProvider* provider, const wxString& name, SettingId id, const CAppHotKey& key,
                const wxString& description);

    wxString GetXmlTag() const override { return wxS("Hotkey"); }
    void WriteValueAttrs(pugi::xml_node element) override;
    BOOL ReadValueAttrs(pugi::xml_node element) override;
    wxString FormatValue() const override;
    // "%d|%d" of key and flags.
    BOOL ParseValue(const wxString& text) override;
    BOOL IsModified() const override { return !(m_key == m_savedKey); }
    void CommitModifiedValue() override { m_savedKey = m_key; }
    void ResetOriginalValue() override { m_key = m_savedKey; }

    // Registers the key for the window under the setting's id. FALSE only
    // when the system hot keys were needed and refused; GetLastError tells why.
    BOOL Register(HWND window);
    BOOL Unregister();
    // After a conflict: the key stays as configured (and in Config.xml) but
    // is not registered again in this run, until it is changed.
    void MarkInactive();
    BOOL IsInactive() const { return m_inactive; }

    // An edit of the key (the popup editor's result): stored and announced.
    void AssignFromEditor(const CAppHotKey& key);

    const CAppHotKey& GetHotKey() const { return m_key; }
    DWORD GetLastError() const { return m_lastError; }
    State GetState() const { return m_state; }
    HWND GetRegisteredWindow() const { return m_window; }

private:
    void SetKey(const CAppHotKey& key);

    CAppHotKey m_key;
    CAppHotKey m_savedKey;
    DWORD m_lastError = 0;
    HWND m_window = nullptr;
    State m_state = NotRegistered;
    BOOL m_inactive = FALSE;
};
