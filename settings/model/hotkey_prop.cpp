/*
 * Converts hot keys to and from text: hex "flags+key" in ToText and FromText, decimal "key|flags"
 * in ParseValue, and the decimal attributes vkey and mod. It also builds display names, and
 * registers a CHotKeyProp's key through the service set by SetHotKeyService. Register tries the
 * key watch first and falls back on a system hot key. It records which one in m_state and the
 * window in m_window, so that Unregister undoes the right one. Every key change goes through
 * SetKey, which clears the inactive mark that MarkInactive sets.
 */
#include "settings/model/hotkey_prop.h"

#include "platform/messages/messages.h"
#include "settings/model/key_names.h"

namespace {
IHotKeyService* g_hotKeyService = nullptr;

// Reads hex digits from *pos on; *pos and *value change only on success. Example: "8+41" read from
// 0 gives 8 and stops at '+'. A value above 0x0FFFFFFF is refused before the shift, because one
// more digit would need more than 32 bits.
bool ReadHex(const wxString& text, size_t* pos, DWORD* value)
{
    size_t i = *pos;
    DWORD v = 0;
    size_t digits = 0;
    for (; i < text.length(); ++i, ++digits) {
        const wxUniChar c = text[i];
        int d;
        if (c >= '0' && c <= '9') d = static_cast<int>(c.GetValue() - '0');
        else if (c >= 'a' && c <= 'f') d = static_cast<int>(c.GetValue() - 'a' + 10);
        else if (c >= 'A' && c <= 'F') d = static_cast<int>(c.GetValue() - 'A' + 10);
        else break;
        if (v > 0x0FFFFFFF)
            return false;  // beyond 32 bits
        v = v * 16 + static_cast<DWORD>(d);
    }
    if (digits == 0)
        return false;
    *pos = i;
    *value = v;
    return true;
}
}  // namespace

void SetHotKeyService(IHotKeyService* service) { g_hotKeyService = service; }
IHotKeyService* GetHotKeyService() { return g_hotKeyService; }

// Example: flags 0x09 and key 0x41 give "9+41".
wxString CAppHotKey::ToText() const { return wxString::Format(wxS("%X+%X"), m_flags, m_key); }

BOOL CAppHotKey::FromText(const wxString& input)
{
    if (input.empty())
        return FALSE;
    wxString text = input;
    // Spaces are dropped first, so "9 + 41" reads like "9+41". Only the hex digits after '+' are
    // read, and any text after them is ignored.
    text.Replace(wxS(" "), wxString());
    size_t pos = 0;
    DWORD flags = 0, key = 0;
    if (!ReadHex(text, &pos, &flags) || pos >= text.length() || text[pos] != '+')
        return FALSE;
    ++pos;
    if (!ReadHex(text, &pos, &key))
        return FALSE;
    m_flags = flags;
    m_key = key;
    return TRUE;
}

UINT CAppHotKey::GetModifiers() const
{
    UINT mods = 0;
    // Only Ctrl, Shift and Alt map to MOD_ bits; FVIRTKEY has no counterpart.
    if (m_flags & FCONTROL) mods |= MOD_CONTROL;
    if (m_flags & FSHIFT) mods |= MOD_SHIFT;
    if (m_flags & FALT) mods |= MOD_ALT;
    return mods;
}

void AppendKeyName(wxString& text, UINT vk, BOOL last)
{
    IHotKeyService* service = GetHotKeyService();
    // Without a service, the layout character is empty and VirtualKeyName uses its own names.
    text += VirtualKeyName(vk, service ? service->GetKeyCharacter(vk) : wxString());
    if (!last)
        text += wxS("+");
}

void CAppHotKey::GetDisplayText(wxString& out)
{
    out.clear();
    if (IsEmpty())
        return;
    // Example: flags 0x0D (FVIRTKEY, FSHIFT, FCONTROL) with key 0x41 give "Ctrl+Shift+A"; the
    // modifiers always come in this order.
    if (m_flags & FCONTROL)
        AppendKeyName(out, VK_CONTROL, FALSE);
    if (m_flags & FSHIFT)
        AppendKeyName(out, VK_SHIFT, FALSE);
    if (m_flags & FALT)
        AppendKeyName(out, VK_MENU, FALSE);
    if (m_flags & FVIRTKEY)
        AppendKeyName(out, m_key, TRUE);
    else
        m_key = 0;
}

CHotKeyProp::CHotKeyProp(CPropsProvider* provider, const wxString& name, SettingId id, const CAppHotKey& key,
                         const wxString& description)
    : CPopupEditProp(provider, name, id, description), m_key(key), m_savedKey(key)
{
}

void CHotKeyProp::WriteValueAttrs(pugi::xml_node element)
{
    element.append_attribute("vkey") = static_cast<long long>(m_key.m_key);
    element.append_attribute("mod") = static_cast<long long>(m_key.m_flags);
}

BOOL CHotKeyProp::ReadValueAttrs(pugi::xml_node element)
{
    // Key numbers and modifier flags are bytes; anything beyond (a negative
    // number, say, that would be written back as 4294967295) is no key, and
    // the element is refused whole.
    const auto read = [&element](const char* name, DWORD current, DWORD* value) {
        bool present = false;
        const wxString text = AttrText(element, name, wxString(), &present);
        // A missing attribute keeps the current value.
        const LONG number = present ? ParseLeadingLong(text) : static_cast<LONG>(current);
        if (number < 0 || number > kMaxHotKeyNumber)
            return false;
        *value = static_cast<DWORD>(number);
        return true;
    };
    CAppHotKey key = m_key;
    if (!read("vkey", m_key.m_key, &key.m_key) || !read("mod", m_key.m_flags, &key.m_flags))
        return FALSE;
    SetKey(key);
    return TRUE;
}

void CHotKeyProp::SetKey(const CAppHotKey& key)
{
    // A different key ends MarkInactive's block. m_savedKey is untouched, so IsModified still sees
    // the change.
    if (!(key == m_key))
        m_inactive = FALSE;
    m_key = key;
}

wxString CHotKeyProp::FormatValue() const
{
    // GetDisplayText is not const and may zero the key, so it works on a copy.
    CAppHotKey copy = m_key;
    wxString text;
    copy.GetDisplayText(text);
    return text;
}

BOOL CHotKeyProp::ParseValue(const wxString& text)
{
    const int bar = text.Find('|');
    if (bar == wxNOT_FOUND)
        return FALSE;
    const wxString first = text.Left(static_cast<size_t>(bar)).Strip(wxString::both);
    const wxString second = text.Mid(static_cast<size_t>(bar) + 1).Strip(wxString::both);
    long long key = 0, flags = 0;
    // Key first, flags second: "65|9" gives key 65 and flags 9. The first part must be a whole
    // integer, and the second need only start with a digit or '-'. Both must lie within
    // 0..kMaxHotKeyNumber.
    if (!first.ToLongLong(&key) || second.empty() || !(second[0] == '-' || (second[0] >= '0' && second[0] <= '9')))
        return FALSE;
    flags = ParseLeadingLong(second);
    if (key < 0 || key > kMaxHotKeyNumber || flags < 0 || flags > kMaxHotKeyNumber)
        return FALSE;
    SetKey(CAppHotKey(static_cast<DWORD>(flags), static_cast<DWORD>(key)));
    return TRUE;
}

BOOL CHotKeyProp::Register(HWND window)
{
    // Dropping the earlier registration first means that a change of key or window leaves no old
    // entry behind.
    Unregister();
    // An empty or inactive key counts as success, with nothing registered.
    if (m_key.IsEmpty() || m_inactive)
        return TRUE;
    IHotKeyService* service = GetHotKeyService();
    if (!service)
        return FALSE;
    const UINT mods = m_key.GetModifiers();
    if (service->AddWatchedHotKey(window, SettingNumber(GetID()), mods, m_key.m_key)) {
        m_state = Watched;
    } else {
        DWORD error = 0;
        // Reached only when the watch refused the key. MOD_NOREPEAT keeps a held combination from
        // sending repeated WM_HOTKEY.
        if (!service->RegisterSystemHotKey(window, SettingNumber(GetID()), mods | MOD_NOREPEAT, m_key.m_key, &error)) {
            m_lastError = error;
            return FALSE;
        }
        m_state = SystemHotKey;
    }
    m_window = window;
    m_lastError = 0;
    return TRUE;
}

BOOL CHotKeyProp::Unregister()
{
    BOOL result = FALSE;
    IHotKeyService* service = GetHotKeyService();
    // Returns FALSE when nothing was registered or there is no window or service; the state and
    // window are cleared in every case.
    if (m_state != NotRegistered && m_window && service) {
        // An entry whose window is gone is removed too: nothing may point at it.
        if (m_state == Watched)
            result = service->RemoveWatchedHotKey(m_window, SettingNumber(GetID())) && IsWindow(m_window);
        else
            result = service->UnregisterSystemHotKey(m_window, SettingNumber(GetID()));
    }
    m_state = NotRegistered;
    m_window = nullptr;
    return result;
}

void CHotKeyProp::MarkInactive()
{
    // Unregistering before setting the mark means that an inactive key never stays registered.
    Unregister();
    m_inactive = TRUE;
}

void CHotKeyProp::AssignFromEditor(const CAppHotKey& key)
{
    // An unchanged key is neither stored nor announced.
    if (key == m_key)
        return;
    SetKey(key);
    NotifyChanged();
}
