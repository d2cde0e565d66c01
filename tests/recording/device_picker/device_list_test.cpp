// The sound-device list over the test session's sound server: its rows and
// live meters, checking and unchecking, and how device notices rebuild it.

#include <wx/dcmemory.h>

#include "recording/audio/audio_messages.h"
#include "recording/device_picker/device_meter.h"
#include "recording/device_picker/snd_device_list.h"
#include "tests/recording/device_picker/device_test_support.h"

namespace {

using namespace devicetest;

class DeviceListTest : public DevicePickerTest {
protected:
    void SetUp() override
    {
        DevicePickerTest::SetUp();
        frame = new wxFrame(nullptr, wxID_ANY, wxS("devices"), wxPoint(100, 100), wxSize(520, 320));
        list = new CSndDeviceLB(frame);
        list->SetProperty(prop);
        frame->Show();
        ASSERT_TRUE(uitest::WaitViewable(frame));
        // The frame can be on the screen before it has laid the list out:
        // until then the list is a few pixels wide, and a row drawn at its
        // width has no pixels.
        ASSERT_TRUE(uitest::PumpUntil(
            [&] { return list->GetSize() == frame->GetClientSize() && uitest::IsPlaced(list); }))
            << "the list never filled the frame";
    }
    void TearDown() override
    {
        if (frame) {
            frame->Destroy();
            uitest::PumpUntil([] { return wxTopLevelWindows.empty(); }, 5000);
        }
        DevicePickerTest::TearDown();
    }
    float Level(const wxString& name) const
    {
        CSndRecDeviceLBItem* item = list->GetRow(list->FindRow(name));
        return item ? item->level : -2.0f;
    }
    bool Checked(const wxString& name) const
    {
        CSndRecDeviceLBItem* item = list->GetRow(list->FindRow(name));
        return item && item->checked;
    }
    // Pixels of the meter's greens in the row as the list draws it.
    int GreenPixels(int row) const
    {
        const CSndDeviceRowLayout& layout = list->GetRowLayout();
        wxBitmap bitmap(list->GetClientSize().x, layout.height);
        wxImage image;
        {
            wxMemoryDC dc(bitmap);
            list->DrawDeviceRow(dc, wxRect(0, 0, bitmap.GetWidth(), bitmap.GetHeight()), static_cast<size_t>(row));
        }
        image = bitmap.ConvertToImage();
        int count = 0;
        for (int y = layout.meter.y; y < layout.meter.GetBottom() + 1; ++y)
            for (int x = layout.meter.x; x < layout.meter.GetRight() + 1; ++x)
                if (image.GetRed(x, y) == 50 && image.GetBlue(x, y) == 50 && image.GetGreen(x, y) >= 150)
                    ++count;
        return count;
    }

    wxFrame* frame = nullptr;
    CSndDeviceLB* list = nullptr;
};

TEST(DeviceMeterTest, LightsWholeSegmentsUpToTheLevelAndPartOfTheNext)
{
    const wxRect meter(0, 0, 10, 60);
    const wxColour unlit(200, 200, 200);
    struct Case {
        float level;
        int litRows;      // rows of green, counted in one column
        int unlitRows;    // rows of the unlit colour
    };
    // Segments are 4 rows tall, 6 apart; 0.55 lights the lowest row of the sixth.
    for (const Case& c : {Case{0.0f, 0, 40}, Case{0.5f, 20, 20}, Case{0.55f, 21, 19}, Case{1.0f, 40, 0},
                          Case{1.5f, 0, 0}, Case{-1.0f, 0, 0}}) {
        wxBitmap bitmap(meter.width, meter.height);
        {
            wxMemoryDC dc(bitmap);
            dc.SetBackground(*wxWHITE_BRUSH);
            dc.Clear();
            DrawDeviceMeter(dc, meter, c.level, unlit);
        }
        const wxImage image = bitmap.ConvertToImage();
        int lit = 0, dark = 0;
        for (int y = 0; y < meter.height; ++y) {
            lit += image.GetRed(5, y) == 50 && image.GetGreen(5, y) >= 150 ? 1 : 0;
            dark += image.GetRed(5, y) == 200 ? 1 : 0;
        }
        EXPECT_EQ(lit, c.litRows) << "level " << c.level;
        EXPECT_EQ(dark, c.unlitRows) << "level " << c.level;
    }
    // The partly lit segment is lit from the level down, in its own green.
    const wxRect sixth = DeviceMeterSegment(meter, 5);
    wxBitmap bitmap(meter.width, meter.height);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        DrawDeviceMeter(dc, meter, 0.55f, unlit);
    }
    const wxImage image = bitmap.ConvertToImage();
    EXPECT_EQ(image.GetGreen(5, sixth.GetBottom()), DeviceMeterGreen(5).Green());
    EXPECT_EQ(image.GetRed(5, sixth.GetBottom() - 1), 200);
}

TEST(DeviceRowLayoutTest, PlacesCheckBoxIconTextsAndMeter)
{
    struct Case {
        wxSize icon;
        int textHeight;
        int height;
        int textLeft;
    };
    // A 16-pixel check box at x 8; an icon 8 pixels right of it; texts 8
    // pixels right of whichever comes last; rows at least 38 high.
    for (const Case& c : {Case{wxSize(), 10, 38, 32}, Case{wxSize(24, 24), 10, 38, 64},
                          Case{wxSize(), 17, 44, 32}, Case{wxSize(24, 40), 10, 48, 64}}) {
        const CSndDeviceRowLayout layout = ComputeSndDeviceRowLayout(400, 20, c.textHeight, wxSize(16, 16), c.icon);
        EXPECT_EQ(layout.height, c.height);
        EXPECT_EQ(layout.check, wxRect(8, (c.height - 8 - 16) / 2 + 4, 16, 16));
        EXPECT_EQ(layout.firstLine.x, c.textLeft);
        EXPECT_EQ(layout.secondLine.y, layout.firstLine.y + c.textHeight + 2);
        EXPECT_EQ(layout.icon.IsEmpty(), c.icon.x == 0);
        // The meter: half as wide as high, at the right edge left of the scroll bar.
        EXPECT_EQ(layout.meter, wxRect(380 - (c.height - 8) / 2, 4, (c.height - 8) / 2, c.height - 8));
        EXPECT_EQ(layout.firstLine.GetRight() + 1, layout.meter.x - 8);
    }
    EXPECT_EQ(GetDeviceIconIndex(kFormFactorHeadphones), 2);
    EXPECT_EQ(GetDeviceIconIndex(kFormFactorSpdif), 4);
    EXPECT_EQ(GetDeviceIconIndex(kFormFactorUnknown), 9);
}

TEST_F(DeviceListTest, ShowsBothMonitorsWithMetersThatFollowTheSound)
{
    ASSERT_TRUE(list->FillList(-1));
    const int rowA = list->FindRow(kMonitorA), rowB = list->FindRow(kMonitorB);
    ASSERT_GE(rowA, 0);
    ASSERT_GE(rowB, 0);
    EXPECT_EQ(list->GetSelection(), rowA) << "the first default device is selected";
    EXPECT_TRUE(list->GetRow(rowA)->IsMeterActive());
    EXPECT_TRUE(list->GetRow(rowB)->IsMeterActive());
    EXPECT_EQ(Chosen(), std::vector<wxString>{kMonitorA}) << "the defaults stay chosen and checked";
    EXPECT_TRUE(Checked(kMonitorA));
    EXPECT_FALSE(Checked(kMonitorB));

    {
        audiotest::TonePlayer tone("vantyra_sink_b", 440, 0.6);
        ASSERT_TRUE(tone.Running());
        EXPECT_TRUE(uitest::PumpUntil([&] { return Level(kMonitorB) > 0.3f; }, 10000))
            << "level " << Level(kMonitorB);
        EXPECT_LT(Level(kMonitorA), 0.05f) << "nothing plays into the other sink";
        EXPECT_GT(GreenPixels(rowB), 0);
        EXPECT_EQ(GreenPixels(rowA), 0);
    }
    EXPECT_TRUE(uitest::PumpUntil([&] { return Level(kMonitorB) >= 0 && Level(kMonitorB) < 0.02f; }, 10000))
        << "the meter falls when the tone ends; level " << Level(kMonitorB);
}

TEST_F(DeviceListTest, ARowWithoutPixelsToDrawOnDrawsNothing)
{
    ASSERT_TRUE(list->FillList(-1));
    const int row = list->FindRow(kMonitorA);
    ASSERT_GE(row, 0);
    ASSERT_TRUE(list->GetRow(row)->IsMeterActive());
    // Selected, focused and with a level, so that every part of the row is drawn.
    list->GetRow(row)->level = 0.5f;
    list->SetSelection(row);
    list->SetFocus();
    ASSERT_TRUE(uitest::PumpUntil([&] { return list->HasFocus(); }));
    const int height = list->GetRowLayout().height;

    // A picture of the list taken before its first layout, when it is 0
    // pixels wide, is no picture at all, and a device context on it has
    // nothing to draw on: the row, its check box and its meter leave it alone.
    // Any call the toolkit refuses fails the test through its assertion
    // handler; the crash that followed ended the whole test program.
    wxBitmap noPicture;
    wxMemoryDC nowhere(noPicture);
    ASSERT_FALSE(nowhere.IsOk());
    list->DrawDeviceRow(nowhere, wxRect(0, 0, 0, height), static_cast<size_t>(row));
    DrawDeviceMeter(nowhere, list->GetRowLayout().meter, 0.5f, *wxWHITE);
}

TEST_F(DeviceListTest, ChecksFollowClicksAndKeysAndTheLastUncheckLeavesNothingChosen)
{
    Choose({wxS("gone.monitor"), kMonitorA});
    ASSERT_TRUE(list->FillList(-1));
    EXPECT_EQ(Chosen(), std::vector<wxString>{kMonitorA}) << "a chosen device that is not present is dropped";
    ASSERT_TRUE(uitest::IsPlaced(list));

    // A click into row A's check box unchecks the only chosen device.
    const int rowA = list->FindRow(kMonitorA);
    const wxRect check = list->GetRowLayout().check;
    uitest::CXInput input;
    EXPECT_TRUE(uitest::ClickUntil(
        input, "click the first row's check box",
        [&] {
            const wxRect rowRect = list->GetItemRect(static_cast<size_t>(rowA));
            return list->ClientToScreen(rowRect.GetTopLeft() + check.GetPosition() +
                                        wxSize(check.width / 2, check.height / 2));
        },
        [&] { return !Checked(kMonitorA); }));
    EXPECT_TRUE(Chosen().empty());
    EXPECT_TRUE(list->GetRow(rowA)->IsMeterActive()) << "an unchecked row keeps its meter";

    // Space on the selected row checks it.
    const int rowB = list->FindRow(kMonitorB);
    list->SetSelection(rowB);
    list->SetFocus();
    ASSERT_TRUE(uitest::PumpUntil([&] { return list->HasFocus(); }));
    input.Key("space");
    EXPECT_TRUE(uitest::PumpUntil([&] { return Checked(kMonitorB); }));
    EXPECT_EQ(Chosen(), std::vector<wxString>{kMonitorB});

    // Saving writes the checked rows in row order.
    list->SetRowChecked(TRUE, rowA);
    list->StoreChosenDevices(TRUE);
    std::vector<wxString> inRowOrder = rowA < rowB ? std::vector<wxString>{kMonitorA, kMonitorB}
                                                   : std::vector<wxString>{kMonitorB, kMonitorA};
    EXPECT_EQ(Chosen(), inRowOrder);
}

TEST_F(DeviceListTest, ABurstOfNoticesGivesOneRebuildKeepingTheSelectedRow)
{
    ASSERT_TRUE(list->FillList(-1));
    ASSERT_GE(list->GetCount(), 2);
    list->SetSelection(1);
    const wxString selectedName = list->GetRow(1)->device->GetName();
    const UINT notices[] = {UWM_AUDIO_DEVICE_ADDED, UWM_AUDIO_DEVICE_REMOVED, UWM_AUDIO_DEVICE_STATE_CHANGED,
                            UWM_AUDIO_DEFAULT_DEVICE_CHANGED};
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(PostMessage(list->GetNoticeWindow(), notices[i % 4], 0, 0));
    EXPECT_TRUE(uitest::PumpUntil([&] { return list->GetRebuildCount() >= 1; }, 5000));
    // Two more device-timer periods without a notice: no second rebuild.
    ASSERT_TRUE(uitest::LetTimePass(2 * CSndDeviceLB::kDeviceTimerMs + 200));
    EXPECT_EQ(list->GetRebuildCount(), 1);
    EXPECT_EQ(list->GetSelection(), 1);
    EXPECT_EQ(list->GetRow(1)->device->GetName(), selectedName);
    EXPECT_EQ(Chosen(), std::vector<wxString>{kMonitorA}) << "the choice survives the rebuild";
    EXPECT_TRUE(Checked(kMonitorA));
}

TEST_F(DeviceListTest, ASinkTheServerAddsAndRemovesComesAndGoes)
{
    ASSERT_TRUE(list->FillList(-1));
    const wxString extra = wxS("vantyra_picker_extra.monitor");
    {
        audiotest::ScopedNullSink sink("vantyra_picker_extra", 48000, "Picker_Extra");
        ASSERT_TRUE(sink.Loaded());
        EXPECT_TRUE(uitest::PumpUntil([&] { return list->FindRow(extra) >= 0; }, 10000));
        EXPECT_TRUE(uitest::PumpUntil([&] { return list->GetRow(list->FindRow(extra))->IsMeterActive(); }, 5000));
    }
    EXPECT_TRUE(uitest::PumpUntil([&] { return list->FindRow(extra) < 0; }, 10000));
    EXPECT_GE(list->FindRow(kMonitorA), 0);
}

}  // namespace
