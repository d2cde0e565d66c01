#pragma once
// CSndDeviceLB: the list of the sound server's capture sources (microphones
// and the monitors of the outputs) in the sound-device dialog. Each row shows
// a check box, an icon for the kind of device, the device's description over
// the hardware it belongs to and a live level meter fed by a small capture
// stream on that device. Checking a row edits the recording-devices setting
// at once and, while the dialog's test recording runs, adds the device to it
// or removes it.
//
// Device notices of the sound server only mark the list stale; a one-second
// timer rebuilds it then, so a burst of notices costs one rebuild, and the
// selected row is kept by its index.
//
// Ownership: the list owns its rows (each holds one device reference and its
// meter stream) and its notification client; the setting and the test
// recording's owner are borrowed from the dialog, which outlives them.
// UI thread only; the meter streams' callbacks only update their peaks and
// the notification client only posts.

#include <memory>

#include <wx/timer.h>

#include "foundation/ui/adv_list_box.h"
#include "recording/device_picker/message_window.h"
#include "recording/audio/audio_device.h"
#include "recording/audio/audio_stream.h"

class CAudioRecorder;
class CSndDevicesPropEx;
class CWndWASAPINotificationClient;

// Whoever runs a test recording that the checked devices feed.
class IDeviceTestRecording {
public:
    virtual ~IDeviceTestRecording() = default;
    // The running test recorder, or null.
    virtual CAudioRecorder* GetTestRecorder() = 0;
};

// A capture stream whose data is dropped: only its peaks are read.
class CSndLBMeterStream : public CAudioInStream {
public:
    CSndLBMeterStream();

protected:
    int OnInputData(const void* samples, int frames) override;
};

// One row of the list.
class CSndRecDeviceLBItem {
public:
    explicit CSndRecDeviceLBItem(CAudioDevice* device);  // takes a reference
    virtual ~CSndRecDeviceLBItem();
    CSndRecDeviceLBItem(const CSndRecDeviceLBItem&) = delete;
    CSndRecDeviceLBItem& operator=(const CSndRecDeviceLBItem&) = delete;

    BOOL StartMeter();
    void StopMeter();
    BOOL IsMeterActive() const;
    // Reads the meter's peak; TRUE when the shown level changes in whole percent.
    BOOL UpdateLevel();

    CAudioDevice* device;
    std::unique_ptr<CSndLBMeterStream> meter;
    BOOL checked = FALSE;
    float level = -1.0f;  // -1 until the first reading
};

// Where a row's parts lie, relative to the row.
struct CSndDeviceRowLayout {
    int height = 0;
    wxRect check;
    wxRect icon;  // empty without icons
    wxRect firstLine;
    wxRect secondLine;
    wxRect meter;
};

// The layout for a client width, text height, check-box size and icon size
// (0 x 0 without icons); one for all rows. The meter keeps clear of a
// vertical scroll bar of that width.
CSndDeviceRowLayout ComputeSndDeviceRowLayout(int clientWidth, int scrollBarWidth, int textHeight,
                                              const wxSize& checkSize, const wxSize& iconSize);

// The picture of the icon strip for a device's form factor.
int GetDeviceIconIndex(int formFactor);

// Resource id of the icon strip (24 x 24 pictures).
constexpr UINT IDB_SOUND_DEVICE_ICONS = 242;

class CSndDeviceLB : public CAdvListBox {
public:
    static constexpr int kMeterTimerMs = 200;
    static constexpr int kDeviceTimerMs = 1000;

    CSndDeviceLB(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                 const wxSize& size = wxDefaultSize);
    ~CSndDeviceLB() override;

    // Set by the dialog before filling.
    void SetProperty(CSndDevicesPropEx* prop) { m_prop = prop; }
    void SetOwner(IDeviceTestRecording* owner) { m_owner = owner; }

    void InitColors();
    // Rebuilds every row; -1 selects the first default device. FALSE (an
    // empty list) without an audio system.
    BOOL FillList(int rowToSelect);
    // Brings checks, meters, the setting and the test recording in line with
    // the setting's chosen list: afterwards the setting holds exactly the
    // chosen devices that are present and could be opened, in their order.
    void ApplyChosenDevices();
    BOOL SetRowChecked(BOOL check, int row);
    // On saving, rewrites the setting's list from the checked rows in row order.
    void StoreChosenDevices(BOOL saving);
    // Stops every meter, the timers and the notices, and deletes the rows
    // (the dialog's end).
    void ReleaseDevices();

    // Where the audio library's device notices go.
    HWND GetNoticeWindow() const { return m_notices.GetSafeHwnd(); }
    int GetRebuildCount() const { return m_rebuildCount; }
    const CSndDeviceRowLayout& GetRowLayout() const { return m_layout; }
    CSndRecDeviceLBItem* GetRow(int row) const;
    // The row whose device has the name (ignoring case), or -1.
    int FindRow(const wxString& deviceName) const;

    // Draws the row into the DC as the list does on the screen.
    void DrawDeviceRow(wxDC& dc, const wxRect& rect, size_t n) const { OnDrawItem(dc, rect, n); }

protected:
    wxCoord OnMeasureItem(size_t n) const override;
    void OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const override;
    void OnDeleteItemData(CAdvListBoxRecord* record) override;
    virtual void DrawMeter(wxDC& dc, const wxRect& meter, float level) const;

private:
    struct Colours {
        wxColour background;
        wxColour selectedFocused;
        wxColour selectedUnfocused;
        wxColour firstLine;
        wxColour secondLine;
        wxColour firstLineSelected;
        wxColour secondLineSelected;
        wxColour unlitMeter;
    };
    void UpdateLayout() const;
    void DeleteRows();
    void StopTimers();
    void AddToProperty(CAudioDevice* device, bool first);
    void OnMeterTimer(wxTimerEvent& event);
    void OnDeviceTimer(wxTimerEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnDoubleClick(wxMouseEvent& event);
    void OnEraseBackground(wxEraseEvent& event);
    void OnSized(wxSizeEvent& event);
    BOOL ToggleRow(int row);
    wxRect RowCheckRect(int row) const;

    CSndDevicesPropEx* m_prop = nullptr;
    IDeviceTestRecording* m_owner = nullptr;
    mutable CSndDeviceRowLayout m_layout;
    CPickerMessageWindow m_notices;
    std::unique_ptr<CWndWASAPINotificationClient> m_notificationClient;
    wxTimer m_meterTimer;
    wxTimer m_deviceTimer;
    bool m_devicesChanged = false;
    int m_rebuildCount = 0;
    Colours m_colours;
    wxImageList m_icons;
    wxSize m_iconSize;  // 0 x 0 when the strip could not be loaded
};
