/*
 * Builds and draws the rows of the sound-device list, and keeps the rows, the recording-devices
 * setting and the dialog's test recorder in step. FillList turns every enumerated device into a
 * row; each row owns a device reference and a meter stream. ApplyChosenDevices then checks the
 * rows that the setting names and restarts every meter. The meter timer polls each row's peak and
 * repaints only the meters whose whole percent moved, while the device timer rebuilds the list
 * once after any number of device notices. ComputeSndDeviceRowLayout gives one set of rectangles
 * relative to a row; drawing, check-box hit tests and meter repaints move them to the row's top
 * left.
 */
#include "recording/device_picker/snd_device_list.h"

#include <algorithm>

#include <wx/control.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/renderer.h>
#include <wx/settings.h>

#include "foundation/ui/image_list.h"
#include "foundation/ui/visual_manager.h"
#include "recording/audio/audio_messages.h"
#include "recording/audio/audio_recorder.h"
#include "recording/audio/notification_client.h"
#include "recording/device_picker/device_meter.h"
#include "settings/model/sound_devices_prop.h"

namespace {

// Rows are never shorter than this, whatever the font, check box or icon.
constexpr int kMinRowHeight = 38;
// Padding between the parts of a row; half of it is the margin at the top and bottom inside the
// row.
constexpr int kPad = 8;
constexpr int kLineGap = 2;
// The meter measures one channel of a small float stream.
constexpr int kMeterFrames = 1024;
constexpr double kMeterRate = 44100.0;

// Holds the shared enumerator for one scope.
struct HeldEnumerator {
    // Takes the enumerator and releases it at the end of the scope. p can be null, which FillList
    // treats as having no audio system.
    HeldEnumerator() : p(GetAudioDeviceEnumerator()) {}
    ~HeldEnumerator() { Common::SafeRelease(p); }
    HeldEnumerator(const HeldEnumerator&) = delete;
    HeldEnumerator& operator=(const HeldEnumerator&) = delete;
    CAudioDeviceEnumerator* p;
};

// Splits the device's full name into two lines through its enumerator. When there is no
// enumerator, or the split leaves the first part empty, the whole name becomes the first line, so
// the first line is never empty while the name isn't.
CaptureDevice Describe(CAudioDevice* device)
{
    CaptureDevice described;
    described.name = device->GetName();
    if (CAudioDeviceEnumerator* enumerator = device->GetEnumerator())
        enumerator->GetDeviceNameParts(described.name, &described.firstPart, &described.secondPart);
    if (described.firstPart.empty())
        described.firstPart = described.name;
    return described;
}

// Moves a row-relative layout rectangle into list coordinates: a check at (8, 13) in a row whose
// top left is (0, 84) lands at (8, 97).
wxRect Moved(wxRect rect, const wxPoint& by)
{
    rect.Offset(by);
    return rect;
}

// Truncates toward zero, so 0.419 and 0.411 both give 41; a change within one percent therefore
// causes no repaint.
int WholePercent(float level) { return static_cast<int>(level * 100.0f); }

}  // namespace

// ---- meter stream and row ----

CSndLBMeterStream::CSndLBMeterStream() : CAudioInStream(kSampleFloat32, 2, kMeterRate, kMeterFrames)
{
    // The stream is constructed with two channels and then narrowed to one, the only channel
    // UpdateLevel reads.
    SetChannels(1);
}

// Drops every buffer and keeps the stream running; only the peak that UpdateLevel reads through
// GetPeakLevel matters.
int CSndLBMeterStream::OnInputData(const void*, int) { return kAudioContinue; }

CSndRecDeviceLBItem::CSndRecDeviceLBItem(CAudioDevice* device_) : device(device_)
{
    // The row keeps its own reference, so its device outlives the collection that FillList
    // releases.
    if (device)
        device->AddRef();
}

CSndRecDeviceLBItem::~CSndRecDeviceLBItem()
{
    // The stream is stopped and closed before the device it was opened on is released.
    StopMeter();
    Common::SafeRelease(device);
}

// Tears down any running stream first, so a second call reopens the device afresh. The new stream
// becomes the row's meter only when setting the device, the format check, opening and starting all
// succeed. Otherwise an opened stream is aborted and closed and the row is left without a meter,
// which ApplyChosenDevices and SetRowChecked take to mean the device cannot be used.
BOOL CSndRecDeviceLBItem::StartMeter()
{
    if (!device)
        return FALSE;
    StopMeter();
    auto stream = std::make_unique<CSndLBMeterStream>();
    if (stream->SetDevice(device) && stream->CheckFormat() && stream->Open() && stream->Start()) {
        meter = std::move(stream);
        return TRUE;
    }
    if (stream->IsOpen()) {
        stream->Abort();
        stream->Close();
    }
    return FALSE;
}

void CSndRecDeviceLBItem::StopMeter()
{
    if (!meter)
        return;
    // Only a running stream is aborted, and the wait for it to stop is bounded by kStopWaitMs
    // before it is closed.
    if (meter->IsActive()) {
        meter->Abort();
        meter->WaitUntilStopped(CAudioStream::kStopWaitMs);
    }
    meter->Close();
    meter.reset();
}

BOOL CSndRecDeviceLBItem::IsMeterActive() const { return meter && meter->IsActive(); }

// Returns FALSE when no meter is running. With level at -1 before the first reading, any first
// peak counts as a change. Otherwise, with level 0.42, a peak of 0.428 gives 42 == 42 and returns
// FALSE, leaving level at 0.42; a peak of 0.43 gives 43, so level becomes 0.43 and the result is
// TRUE.
BOOL CSndRecDeviceLBItem::UpdateLevel()
{
    if (!IsMeterActive())
        return FALSE;
    const float peak = meter->GetPeakLevel(0);
    if (WholePercent(peak) == WholePercent(level) && level >= 0)
        return FALSE;
    level = peak;
    return TRUE;
}

// ---- layout ----

int GetDeviceIconIndex(int formFactor)
{
    // Digital passthrough and S/PDIF share one picture, and every other value, unknown ones
    // included, gets the sound-card picture.
    switch (formFactor) {
    case kFormFactorSpeakers: return 1;
    case kFormFactorLineLevel: return 3;
    case kFormFactorHeadphones: return 2;
    case kFormFactorMicrophone: return 5;
    case kFormFactorHeadset: return 6;
    case kFormFactorHandset: return 7;
    case kFormFactorDigitalPassthrough:
    case kFormFactorSpdif: return 4;
    case kFormFactorDigitalDisplay: return 8;
    default: return 9;  // the sound card
    }
}

CSndDeviceRowLayout ComputeSndDeviceRowLayout(int clientWidth, int scrollBarWidth, int textHeight,
                                              const wxSize& checkSize, const wxSize& iconSize)
{
    CSndDeviceRowLayout layout;
    const int h = textHeight;
    // The check box is laid out as a square on its larger side.
    const int checkHeight = std::max(checkSize.x, checkSize.y);
    // The height covers two text lines with their gap, the check box and the icon, plus padding,
    // and is never under kMinRowHeight. With h 16, a 16 x 16 check and 24 x 24 icons: max(34, 16,
    // 24) + 8 = 42.
    layout.height = std::max(kMinRowHeight, std::max({2 * h + kLineGap, checkHeight, iconSize.y}) + kPad);
    const int inner = layout.height - kPad;  // everything sits 4 pixels in from top and bottom
    const int top = kPad / 2;

    // Centred in the inner height; for the example, 4 + (34 - 16) / 2 = 13.
    layout.check = wxRect(kPad, top + (inner - checkHeight) / 2, checkHeight, checkHeight);
    int textLeft = layout.check.GetRight() + 1 + kPad;
    // Without icons the text starts right after the check box, and icon stays an empty rectangle.
    if (iconSize.x > 0 && iconSize.y > 0) {
        layout.icon = wxRect(textLeft, top + (inner - iconSize.y) / 2, iconSize.x, iconSize.y);
        textLeft = layout.icon.GetRight() + 1 + kPad;
    }

    const int right = clientWidth - scrollBarWidth;
    // Half as wide as the inner height and as tall, against the right edge less the scroll bar.
    // With clientWidth 300, a scroll bar of 17 and inner 34, the meter is (266, 4, 17, 34).
    const int meterWidth = inner / 2;
    layout.meter = wxRect(right - meterWidth, top, meterWidth, inner);
    // When the meter crowds the text, textRight is clamped to textLeft, so the lines get zero
    // width rather than a negative one.
    const int textRight = std::max(textLeft, layout.meter.x - kPad);

    // The two lines are centred as a block with 4 pixels of air above and below.
    const int block = 2 * h + 10;
    // In the example, block 42 is larger than inner 34, so blockTop is 4 - 4 = 0; the first line
    // then starts at 4 and the second at 4 + 16 + 2 = 22.
    const int blockTop = top + (inner - block) / 2;
    layout.firstLine = wxRect(textLeft, blockTop + 4, textRight - textLeft, h);
    layout.secondLine = wxRect(textLeft, layout.firstLine.GetBottom() + 1 + kLineGap, textRight - textLeft, h);
    return layout;
}

// ---- the list ----

CSndDeviceLB::CSndDeviceLB(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : CAdvListBox(parent, id, pos, size, wxBORDER_THEME), m_meterTimer(this), m_deviceTimer(this)
{
    // Each row fills its own rectangle in OnDrawItem, and OnEraseBackground paints the rest in the
    // list's colour.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SIZE iconSize{};
    // If the strip fails to load, m_iconSize stays 0 x 0; the layout then leaves out the icon
    // column and OnDrawItem draws no icons.
    if (AddBitmapToImageList(IDB_SOUND_DEVICE_ICONS, m_icons, &iconSize))
        m_iconSize = wxSize(iconSize.cx, iconSize.cy);
    InitColors();
    Bind(wxEVT_TIMER, &CSndDeviceLB::OnMeterTimer, this, m_meterTimer.GetId());
    Bind(wxEVT_TIMER, &CSndDeviceLB::OnDeviceTimer, this, m_deviceTimer.GetId());
    Bind(wxEVT_KEY_DOWN, &CSndDeviceLB::OnKeyDown, this);
    Bind(wxEVT_LEFT_DOWN, &CSndDeviceLB::OnLeftDown, this);
    Bind(wxEVT_LEFT_DCLICK, &CSndDeviceLB::OnDoubleClick, this);
    Bind(wxEVT_ERASE_BACKGROUND, &CSndDeviceLB::OnEraseBackground, this);
    Bind(wxEVT_SIZE, &CSndDeviceLB::OnSized, this);
    // The layout is computed before any row is measured; OnMeasureItem recomputes it if the height
    // is still zero.
    UpdateLayout();
    // A notice only marks the list stale: the device timer rebuilds once.
    for (UINT notice : {UINT(UWM_AUDIO_DEFAULT_DEVICE_CHANGED), UINT(UWM_AUDIO_DEVICE_ADDED),
                        UINT(UWM_AUDIO_DEVICE_REMOVED), UINT(UWM_AUDIO_DEVICE_STATE_CHANGED)})
        m_notices.OnMessage(notice, [this](WPARAM, LPARAM) -> LRESULT {
            m_devicesChanged = true;
            return 0;
        });
}

CSndDeviceLB::~CSndDeviceLB()
{
    // The notification client is dropped, the timers stopped and every row deleted before the base
    // list is torn down, so no tick walks rows that are going away.
    ReleaseDevices();
    DeleteAllItemData();
}

void CSndDeviceLB::InitColors()
{
    const CModernVisualManager& look = CModernVisualManager::Get();
    m_colours.background = look.GetColour(ColorRole::Window);
    m_colours.selectedFocused = look.GetColour(ColorRole::Selection);
    m_colours.selectedUnfocused = look.GetColour(ColorRole::Highlighted);
    if (look.IsFullColour() && look.GetScheme() != ColorScheme::DarkGray) {
        m_colours.firstLine = *wxBLACK;
        m_colours.secondLine = wxColour(96, 96, 96);
    } else {
        // Black would vanish on a dark list.
        m_colours.firstLine = look.GetColour(ColorRole::WindowText);
        m_colours.secondLine = look.GetColour(ColorRole::GrayText);
    }
    m_colours.firstLineSelected = look.GetTextColourOn(m_colours.selectedFocused);
    m_colours.secondLineSelected = m_colours.firstLineSelected == *wxWHITE ? wxColour(220, 220, 220)
                                                                          : m_colours.secondLine;
    if (m_colours.firstLineSelected != *wxWHITE)
        m_colours.firstLineSelected = m_colours.firstLine;
    m_colours.unlitMeter = wxSystemSettings::GetColour(wxSYS_COLOUR_3DLIGHT);
    SetBackgroundColour(m_colours.background);
    Refresh();
}

void CSndDeviceLB::UpdateLayout() const
{
    wxMemoryDC dc;
    dc.SetFont(m_boldUnderlineFont);
    const int h = dc.GetTextExtent(wxS("ygaQ!|")).y;
    // The renderer takes a non-const window, and m_layout is mutable so that this const method can
    // refresh it.
    const wxSize check = wxRendererNative::Get().GetCheckBoxSize(const_cast<CSndDeviceLB*>(this));
    m_layout = ComputeSndDeviceRowLayout(GetClientSize().x, wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this), h,
                                         check, m_iconSize);
}

void CSndDeviceLB::OnSized(wxSizeEvent& event)
{
    // Skip lets the base list handle the size as well. The layout depends on the client width, so
    // every row is redrawn.
    event.Skip();
    UpdateLayout();
    RefreshAll();
}

wxCoord CSndDeviceLB::OnMeasureItem(size_t) const
{
    // The list can measure rows before the first size event; a height of zero means no layout has
    // been computed yet.
    if (m_layout.height == 0)
        UpdateLayout();
    return m_layout.height;
}

CSndRecDeviceLBItem* CSndDeviceLB::GetRow(int row) const
{
    CAdvListBoxRecord* record = GetItemRecord(row);
    // ApplyChosenDevices passes FindRow's -1 straight in and relies on a null result for it.
    return record ? static_cast<CSndRecDeviceLBItem*>(record->user) : nullptr;
}

int CSndDeviceLB::FindRow(const wxString& deviceName) const
{
    // A linear search; when two devices share a name, the first row wins.
    for (int i = 0; i < GetCount(); ++i) {
        CSndRecDeviceLBItem* item = GetRow(i);
        if (item && item->device && item->device->GetName().CmpNoCase(deviceName) == 0)
            return i;
    }
    return -1;
}

void CSndDeviceLB::OnDeleteItemData(CAdvListBoxRecord* record)
{
    // Deleting the item stops its meter and releases its device; the pointer is then cleared so
    // the record no longer refers to it.
    delete static_cast<CSndRecDeviceLBItem*>(record->user);
    record->user = nullptr;
}

void CSndDeviceLB::StopTimers()
{
    m_meterTimer.Stop();
    m_deviceTimer.Stop();
}

void CSndDeviceLB::DeleteRows()
{
    // Every row lets its device go, so a rebuild sees the devices present now.
    while (GetCount() > 0)
        DeleteString(GetCount() - 1);
}

void CSndDeviceLB::ReleaseDevices()
{
    // The notification client goes first and the timers next, so neither a notice-driven rebuild
    // nor a meter tick runs while rows are being deleted.
    m_notificationClient.reset();
    StopTimers();
    DeleteRows();
}

// Starts from nothing: the old rows, timers and notification client are released before
// enumerating. Each capture or render device becomes a row. With rowToSelect at -1, the first
// device the enumerator reports as default is selected, and a stale index past the end is clamped
// to the last row. Without an enumerator or a collection, the result is FALSE with an empty list
// and no timers.
BOOL CSndDeviceLB::FillList(int rowToSelect)
{
    ReleaseDevices();
    HeldEnumerator enumerator;
    if (!enumerator.p)
        return FALSE;
    CAudioDeviceCollection* collection = nullptr;
    if (FAILED(enumerator.p->GetDeviceCollection(kAudioDirectionBoth, &collection)) || !collection)
        return FALSE;
    for (int i = 0; i < collection->GetSize(); ++i) {
        CAudioDevice* device = collection->GetDevice(i);
        const int row = AddString(wxS("x"));  // everything is drawn
        SetItemInfo(row, new CSndRecDeviceLBItem(device), GetDeviceIconIndex(device->GetFormFactor()),
                    kInfoUserPointer | kInfoPicture);
        // Only the first default device is taken, because rowToSelect is no longer negative after
        // it.
        if (rowToSelect < 0 && enumerator.p->IsDefaultDevice(device->GetName()))
            rowToSelect = row;
    }
    collection->Release();

    // Checks and meters are settled before the timers start polling them.
    ApplyChosenDevices();
    m_meterTimer.Start(kMeterTimerMs);
    m_deviceTimer.Start(kDeviceTimerMs);
    if (GetCount() > 0)
        SetSelection(std::clamp(rowToSelect, 0, GetCount() - 1));
    // Notices are posted to m_notices, whose handlers only set m_devicesChanged.
    m_notificationClient = std::make_unique<CWndWASAPINotificationClient>(m_notices.GetSafeHwnd());
    return TRUE;
}

// Puts the device first in the setting's list, or appends it; without a setting, does nothing.
void CSndDeviceLB::AddToProperty(CAudioDevice* device, bool first)
{
    if (!m_prop)
        return;
    if (first)
        m_prop->InsertDeviceFirst(Describe(device));
    else
        m_prop->AddDevice(Describe(device));
}

// Stops every meter first, so that no meter holds a device when the chosen ones are opened. The
// setting is emptied and every row unchecked and removed from the recorder. The chosen list is
// then walked in its own order: a missing device is dropped, one whose meter starts is checked and
// appended back, and one that fails stays out. Last, any row still without a meter gets one, for
// the level display only.
void CSndDeviceLB::ApplyChosenDevices()
{
    CAudioRecorder* recorder = m_owner ? m_owner->GetTestRecorder() : nullptr;
    for (int i = 0; i < GetCount(); ++i)
        if (CSndRecDeviceLBItem* item = GetRow(i))
            item->StopMeter();

    std::vector<CAudioDeviceInfo> chosen;
    if (m_prop) {
        m_prop->CopyDevicesTo(&chosen);
        // The setting is rebuilt from scratch below, so its order becomes the chosen order minus
        // the devices that were dropped.
        m_prop->RestoreDevices({});
    }
    for (int i = 0; i < GetCount(); ++i)
        if (CSndRecDeviceLBItem* item = GetRow(i)) {
            item->checked = FALSE;
            if (recorder && item->device)
                recorder->RemoveInput(item->device->GetName());
        }

    for (const CAudioDeviceInfo& entry : chosen) {
        const int row = FindRow(entry.name);
        CSndRecDeviceLBItem* item = GetRow(row);
        if (!item)
            continue;  // not present: dropped
        // Starting the meter is the test that the device opens, and the stream stays on as the
        // row's meter.
        if (item->StartMeter()) {
            item->checked = TRUE;
            AddToProperty(item->device, false);
            if (recorder)
                recorder->AddInput(item->device->GetName());
        } else if (recorder) {
            recorder->RemoveInput(item->device->GetName());
        }
    }
    // The unchecked rows' meters start only after the chosen devices have been opened.
    for (int i = 0; i < GetCount(); ++i)
        if (CSndRecDeviceLBItem* item = GetRow(i); item && !item->IsMeterActive())
            item->StartMeter();
    RefreshAll();
}

// Unchecking always succeeds for a row with a device: the device leaves the setting and the
// recorder, and its meter keeps running. Checking restarts the row's meter and, if that works,
// adds the device. If it fails, the device is put first in the setting and all chosen devices are
// reopened with every meter stopped. The result is then whether the row came out checked.
BOOL CSndDeviceLB::SetRowChecked(BOOL check, int row)
{
    CSndRecDeviceLBItem* item = GetRow(row);
    if (!item || !item->device)
        return FALSE;
    CAudioRecorder* recorder = m_owner ? m_owner->GetTestRecorder() : nullptr;
    const wxString name = item->device->GetName();
    if (!check) {
        item->checked = FALSE;
        if (m_prop)
            m_prop->RemoveDevice(name);
        if (recorder)
            recorder->RemoveInput(name);
        RefreshRow(static_cast<size_t>(row));
        return TRUE;
    }
    if (item->StartMeter()) {
        item->checked = TRUE;
        AddToProperty(item->device, false);
        if (recorder)
            recorder->AddInput(name);
        RefreshRow(static_cast<size_t>(row));
        return TRUE;
    }
    // Another stream may hold the device: reopen the chosen devices with
    // this one first, which gives it a second chance.
    AddToProperty(item->device, true);
    ApplyChosenDevices();
    // ApplyChosenDevices rewrote every row's check, so the row is read again.
    return GetRow(row) && GetRow(row)->checked;
}

// Does nothing unless saving. The setting's list ends up in row order, which can differ from the
// order ApplyChosenDevices kept.
void CSndDeviceLB::StoreChosenDevices(BOOL saving)
{
    if (!saving || !m_prop)
        return;
    m_prop->RestoreDevices({});
    for (int i = 0; i < GetCount(); ++i)
        if (CSndRecDeviceLBItem* item = GetRow(i); item && item->checked && item->device)
            AddToProperty(item->device, false);
}

BOOL CSndDeviceLB::ToggleRow(int row)
{
    CSndRecDeviceLBItem* item = GetRow(row);
    return item ? SetRowChecked(!item->checked, row) : FALSE;
}

wxRect CSndDeviceLB::RowCheckRect(int row) const
{
    const wxRect rowRect = GetItemRect(static_cast<size_t>(row));
    return Moved(m_layout.check, rowRect.GetTopLeft());
}

void CSndDeviceLB::OnKeyDown(wxKeyEvent& event)
{
    // Space toggles the selected row only while the list is enabled; Skip keeps the usual key
    // handling.
    if (event.GetKeyCode() == WXK_SPACE && IsEnabled() && GetParent()) {
        const int row = GetSelection();
        if (row != wxNOT_FOUND && ToggleRow(row))
            RefreshRow(static_cast<size_t>(row));
    }
    event.Skip();
}

void CSndDeviceLB::OnLeftDown(wxMouseEvent& event)
{
    const int row = VirtualHitTest(event.GetPosition().y);
    // A plain click toggles only on the check box; with Ctrl held, it toggles anywhere on the row.
    // Skip still lets the list select the row.
    if (row != wxNOT_FOUND && (event.ControlDown() || RowCheckRect(row).Contains(event.GetPosition())))
        if (ToggleRow(row))
            RefreshRow(static_cast<size_t>(row));
    event.Skip();
}

void CSndDeviceLB::OnDoubleClick(wxMouseEvent& event)
{
    const int row = VirtualHitTest(event.GetPosition().y);
    // A double-click toggles the row that is already selected, or any row with Ctrl held.
    if (row != wxNOT_FOUND && (row == GetSelection() || event.ControlDown()))
        if (ToggleRow(row))
            RefreshRow(static_cast<size_t>(row));
    event.Skip();
}

void CSndDeviceLB::OnEraseBackground(wxEraseEvent& event)
{
    // Fills with the list's own background colour; with no DC, nothing is erased.
    if (wxDC* dc = event.GetDC()) {
        dc->SetBackground(wxBrush(m_colours.background));
        dc->Clear();
    }
}

// Every tick reads each row's peak, even for rows out of sight, so a row shows a current level
// when it scrolls in. Only visible rows whose whole percent changed have their meter rectangle
// invalidated, without erasing.
void CSndDeviceLB::OnMeterTimer(wxTimerEvent&)
{
    for (int i = 0; i < GetCount(); ++i) {
        CSndRecDeviceLBItem* item = GetRow(i);
        if (!item || !item->UpdateLevel() || !IsRowVisible(static_cast<size_t>(i)))
            continue;
        // Only the meter is drawn again.
        RefreshRect(Moved(m_layout.meter, GetItemRect(static_cast<size_t>(i)).GetTopLeft()), false);
    }
}

// Rebuilds only when a notice marked the list stale, under Freeze so the empty intermediate list
// is never shown. The selection is kept by index, so after a removal it can land on another
// device. With nothing selected, -1 falls back to the default device.
void CSndDeviceLB::OnDeviceTimer(wxTimerEvent&)
{
    if (!m_devicesChanged)
        return;
    const int selected = GetSelection();
    Freeze();
    FillList(selected);
    Thaw();
    Refresh();
    m_devicesChanged = false;
    ++m_rebuildCount;
}

// Virtual so that the meter's drawing can be replaced; this one uses the unlit colour set in
// InitColors.
void CSndDeviceLB::DrawMeter(wxDC& dc, const wxRect& meter, float level) const
{
    DrawDeviceMeter(dc, meter, level, m_colours.unlitMeter);
}

// Paints the background, the focus rectangle, the check box, the icon, the meter and two text
// lines, each at its layout rectangle moved to the row's top left. Selection colours apply only
// while the list is enabled. The first line is bold and underlined for checked rows, and both
// lines are ellipsized at the end to their rectangle's width.
void CSndDeviceLB::OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const
{
    const CSndRecDeviceLBItem* item = GetRow(static_cast<int>(n));
    // A row drawn at the list's size before its first layout has no pixels:
    // the toolkit fails every call on such a context and crashes on its clip.
    if (!item || !dc.IsOk() || rect.IsEmpty())
        return;
    const bool disabled = !IsThisEnabled();
    const bool selected = IsSelected(n);
    const bool focused = HasFocus();
    wxColour background = m_colours.background;
    if (!disabled && selected)
        background = focused ? m_colours.selectedFocused : m_colours.selectedUnfocused;
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(background));
    dc.DrawRectangle(rect);
    auto self = const_cast<CSndDeviceLB*>(this);
    if (focused && IsCurrent(n))
        wxRendererNative::Get().DrawFocusRect(self, dc, rect);

    const wxPoint origin = rect.GetTopLeft();
    int checkFlags = item->checked ? static_cast<int>(wxCONTROL_CHECKED) : 0;
    if (disabled)
        checkFlags |= wxCONTROL_DISABLED;
    wxRendererNative::Get().DrawCheckBox(self, dc, Moved(m_layout.check, origin), checkFlags);

    const CAdvListBoxRecord* record = GetItemRecord(static_cast<int>(n));
    // The picture index was set by SetItemInfo in FillList; an index outside the strip draws no
    // icon.
    if (m_iconSize.x > 0 && record && record->picture >= 0 &&
        record->picture < m_icons.GetImageCount()) {
        wxBitmap icon = m_icons.GetBitmap(record->picture);
        if (disabled && !selected) {
            // A quarter of its strength on a disabled list.
            wxImage faded = icon.ConvertToImage();
            if (!faded.HasAlpha())
                faded.InitAlpha();
            unsigned char* alpha = faded.GetAlpha();
            for (int i = 0; i < faded.GetWidth() * faded.GetHeight(); ++i)
                alpha[i] = static_cast<unsigned char>(alpha[i] / 4);
            icon = wxBitmap(faded);
        }
        dc.DrawBitmap(icon, Moved(m_layout.icon, origin).GetTopLeft(), true);
    }

    // Rows whose device could not be opened have no running meter and show none.
    if (item->IsMeterActive())
        DrawMeter(dc, Moved(m_layout.meter, origin), item->level);

    wxString first, second;
    if (item->device) {
        const CaptureDevice described = Describe(item->device);
        first = described.firstPart;
        second = described.secondPart;
    }
    const bool light = selected && !disabled;
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    const wxRect firstRect = Moved(m_layout.firstLine, origin);
    const wxRect secondRect = Moved(m_layout.secondLine, origin);
    {
        // Text is clipped to the row, so a line cannot spill into the next row.
        wxDCClipper clip(dc, rect);
        dc.SetFont(item->checked ? m_boldUnderlineFont : m_textFont);
        dc.SetTextForeground(light ? m_colours.firstLineSelected : m_colours.firstLine);
        dc.DrawText(wxControl::Ellipsize(first, dc, wxELLIPSIZE_END, firstRect.width), firstRect.GetTopLeft());
        dc.SetFont(m_textFont);
        dc.SetTextForeground(light ? m_colours.secondLineSelected : m_colours.secondLine);
        dc.DrawText(wxControl::Ellipsize(second, dc, wxELLIPSIZE_END, secondRect.width), secondRect.GetTopLeft());
    }
}
