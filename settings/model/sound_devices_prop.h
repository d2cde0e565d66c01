#pragma once
// "Recording devices": the ordered list of capture devices mixed into
// a recording, stored as the sound server's device names each followed by
// "|". The devices present are read through ICaptureDeviceList, which the
// audio library's adapter implements (recording/audio), so the setting is
// tested without a sound server.
//
// Threads: UI thread only.

#include <vector>

#include "settings/model/app_prop.h"

struct CaptureDevice {
    wxString name;         // the key: the sound server's device name
    wxString firstPart;    // description
    wxString secondPart;   // the hardware it belongs to; may be empty
};

class ICaptureDeviceList {
public:
    virtual ~ICaptureDeviceList() = default;
    // Every present device in the audio library's sorted order; FALSE when
    // the audio system cannot start.
    virtual BOOL GetDevices(std::vector<CaptureDevice>* devices) = 0;
    // The defaults in the order they are chosen: the default output's monitor
    // (what the outputs play), then the default input; missing ones left out.
    virtual BOOL GetDefaultDevices(std::vector<CaptureDevice>* devices) = 0;
};

// Installed by the application (not owned); null: no device is known.
void SetCaptureDeviceList(ICaptureDeviceList* list);
ICaptureDeviceList* GetCaptureDeviceList();

struct CAudioDeviceInfo {
    wxString name;
    wxString firstPart;
    wxString secondPart;
};

class CSndDevicesPropEx : public CAppProp {
public:
    CSndDevicesPropEx(CPropsProvider* provider, const wxString& name, const wxString& description);

    void SelectDefaultDevices();
    // Appends unless a record with the name (ignoring case) is there.
    void AddDevice(const CaptureDevice& device);
    void InsertDeviceFirst(const CaptureDevice& device);
    void RemoveDevice(const wxString& name);
    void CopyDevicesTo(std::vector<CAudioDeviceInfo>* copy) const { *copy = m_devices; }
    void RestoreDevices(const std::vector<CAudioDeviceInfo>& devices) { m_devices = devices; }
    const std::vector<CAudioDeviceInfo>& GetDevices() const { return m_devices; }
    // "first (second)" per device, joined by the separator (plus one blank unless it is "\n").
    wxString JoinDeviceNames(const wxString& separator) const;
    // The stored devices that were not present when the setting was last
    // read, as they were stored, and whether the defaults took their place
    // (none of the stored ones was there). Taking them forgets them.
    std::vector<wxString> TakeMissingDevices(BOOL* defaultsUsed);

    wxString FormatValue() const override { return JoinDeviceNames(wxS("\n")); }
    BOOL ParseValue(const wxString&) override { return FALSE; }
    BOOL SetValue(const CPropValue&) override { return FALSE; }
    void WriteValueAttrs(pugi::xml_node element) override;
    BOOL ReadValueAttrs(pugi::xml_node element) override;

private:
    wxString StoredText() const;
    std::vector<CAudioDeviceInfo> m_devices;
    std::vector<wxString> m_missing;
    BOOL m_defaultsForMissing = FALSE;
};
