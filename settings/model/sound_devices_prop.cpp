/*
 * Keeps the recording-devices setting as an ordered list of device records, filled with the
 * defaults at construction and rebuilt from the stored name list on each read. A read keeps the
 * stored names that match a present device, in the device list's order rather than the stored
 * order, and notes the ones that matched none. When nothing matched, the defaults are used
 * instead.
 */
#include "settings/model/sound_devices_prop.h"

namespace {
ICaptureDeviceList* g_deviceList = nullptr;
}

void SetCaptureDeviceList(ICaptureDeviceList* list) { g_deviceList = list; }
ICaptureDeviceList* GetCaptureDeviceList() { return g_deviceList; }

CSndDevicesPropEx::CSndDevicesPropEx(CPropsProvider* provider, const wxString& name, const wxString& description)
    : CAppProp(provider, name, SettingId::kRecordingDevices, CPropValue::Int(0), description)
{
    SetValueButton(TRUE);
    AllowEdit(FALSE);
    SelectDefaultDevices();
}

void CSndDevicesPropEx::SelectDefaultDevices()
{
    std::vector<CaptureDevice> defaults;
    // With no list installed, or when the defaults cannot be read, the records stay as they are.
    if (!g_deviceList || !g_deviceList->GetDefaultDevices(&defaults))
        return;
    for (const CaptureDevice& device : defaults)
        AddDevice(device);
}

void CSndDevicesPropEx::AddDevice(const CaptureDevice& device)
{
    // Names compare ignoring case, so the record already there keeps its descriptions.
    for (const CAudioDeviceInfo& info : m_devices)
        if (EqualsNoCase(info.name, device.name))
            return;
    m_devices.push_back(CAudioDeviceInfo{device.name, device.firstPart, device.secondPart});
}

void CSndDevicesPropEx::InsertDeviceFirst(const CaptureDevice& device)
{
    m_devices.insert(m_devices.begin(), CAudioDeviceInfo{device.name, device.firstPart, device.secondPart});
}

void CSndDevicesPropEx::RemoveDevice(const wxString& name)
{
    // Only the first match is erased, and the loop returns at once, so the erased iterator is
    // never advanced.
    for (auto it = m_devices.begin(); it != m_devices.end(); ++it)
        if (EqualsNoCase(it->name, name)) {
            m_devices.erase(it);
            return;
        }
}

wxString CSndDevicesPropEx::JoinDeviceNames(const wxString& separator) const
{
    wxString text;
    for (const CAudioDeviceInfo& info : m_devices) {
        if (!text.empty()) {
            text += separator;
            // Example with separator ",": "Mic" and "Speakers" with second part "HDA" give "Mic,
            // Speakers (HDA)".
            if (separator != wxS("\n"))
                text += wxS(" ");
        }
        text += info.firstPart;
        if (!info.secondPart.empty())
            text += wxS(" (") + info.secondPart + wxS(")");
    }
    return text;
}

std::vector<wxString> CSndDevicesPropEx::TakeMissingDevices(BOOL* defaultsUsed)
{
    *defaultsUsed = m_defaultsForMissing;
    m_defaultsForMissing = FALSE;
    std::vector<wxString> missing;
    // The swap hands over the list and empties the member, so the missing names are reported only
    // once per read.
    missing.swap(m_missing);
    return missing;
}

wxString CSndDevicesPropEx::StoredText() const
{
    wxString text;
    for (const CAudioDeviceInfo& info : m_devices)
        text += info.name + wxS("|");
    return text;
}

void CSndDevicesPropEx::WriteValueAttrs(pugi::xml_node element) { SetAttrText(element, "value", StoredText()); }

BOOL CSndDevicesPropEx::ReadValueAttrs(pugi::xml_node element)
{
    // The current devices' text is passed as the fallback, so it must be built before the clear
    // below empties them.
    const wxString text = AttrText(element, "value", StoredText());
    m_devices.clear();
    m_missing.clear();
    m_defaultsForMissing = FALSE;
    std::vector<wxString> pieces;
    wxString piece;
    for (wxUniChar c : text) {
        // Empty pieces are dropped, and a last piece without "|" is still taken: "a||b" gives "a"
        // and "b".
        if (c == '|') {
            if (!piece.empty())
                pieces.push_back(piece);
            piece.clear();
        } else {
            piece += c;
        }
    }
    if (!piece.empty())
        pieces.push_back(piece);
    std::vector<CaptureDevice> present;
    // With no list, or when GetDevices fails, no name is matched or noted missing.
    const BOOL known = g_deviceList && g_deviceList->GetDevices(&present);
    if (known) {
        for (const CaptureDevice& device : present) {
            for (const wxString& wanted : pieces)
                if (EqualsNoCase(wanted, device.name)) {
                    AddDevice(device);
                    break;
                }
        }
        for (const wxString& wanted : pieces) {
            bool found = false;
            for (const CaptureDevice& device : present)
                found = found || EqualsNoCase(wanted, device.name);
            if (!found)
                m_missing.push_back(wanted);
        }
    }
    if (m_devices.empty()) {
        SelectDefaultDevices();
        // The flag is set only when stored names were absent; an empty stored text or an unknown
        // device list gives the defaults without it.
        m_defaultsForMissing = !m_missing.empty();
    }
    return TRUE;
}
