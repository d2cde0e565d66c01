// The highlighter editor on the three highlight settings of a real Config
// provider on disk: the shapes each setting offers, the controls each shape
// uses, the preview's pictures at fixed moments of its animation, and what
// OK and Cancel do to the setting.

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/clrpicker.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/toplevel.h>

#include "foundation/ui/themed_combo.h"
#include "recording/highlight/highlight_painter.h"
#include "recording/highlight_editor/highlighter_dialog.h"
#include "recording/highlight_editor/highlighter_preview.h"
#include "recording/highlight_editor/highlighter_row_editor.h"
#include "settings/model/highlighter_prop.h"
#include "settings/model/rec_settings_props.h"
#include "settings/model/settings_messages.h"
#include "tests/foundation/ui/ui_test_support.h"
#include "tests/settings/model/settings_test_support.h"

namespace {

namespace fs = std::filesystem;
using uitest::CUiScript;
using uitest::CXInput;

// The Config provider, noting each time it is told of a change and what the
// highlight setting's shape was at that moment. It can refuse changes (it
// still marks itself modified, as the program's provider does).
class CNotedSettings : public CRecSettingsProps {
public:
    BOOL OnPropChanged(CAppProp* prop, BOOL userChange) override
    {
        if (userChange) {
            told.push_back(prop->GetID());
            if (auto* h = dynamic_cast<CCurHighlighterProp*>(prop))
                shapeWhenTold.push_back(h->GetShape());
        }
        const BOOL consent = CRecSettingsProps::OnPropChanged(prop, userChange);
        return refuse && userChange ? FALSE : consent;
    }
    std::vector<SettingId> told;
    std::vector<int> shapeWhenTold;
    bool refuse = false;
};

// The options list's side of a property: counts the changes announced.
class CNotedView : public IPropertyView {
public:
    void OnPropertyChanged(CAppProp*) override { ++changed; }
    void RecalcLayout() override {}
    void RedrawProperty(CAppProp*) override { ++redrawn; }
    int changed = 0;
    int redrawn = 0;
};

struct Values {
    CAppBrush brush;
    int shape;
    double scale, speed;
    BOOL reverse;
    friend bool operator==(const Values&, const Values&) = default;
};

Values ValuesOf(const CCurHighlighterProp& p)
{
    return Values{p.GetBrush(), p.GetShape(), p.GetScale(), p.GetSpeed(), p.GetReverse()};
}

CCurHighlighterDlg* OpenEditor()
{
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<CCurHighlighterDlg*>(w); dialog && uitest::IsWindowViewable(dialog))
            return dialog;
    return nullptr;
}

// Chooses a shape in the list as a click on its row does.
void Choose(CCurHighlighterDlg& dialog, int shape)
{
    const std::vector<int>& ids = dialog.GetShapeIds();
    const auto it = std::find(ids.begin(), ids.end(), shape);
    ASSERT_NE(it, ids.end()) << "shape " << shape << " not offered";
    dialog.GetShapeList()->SetSelection(static_cast<int>(it - ids.begin()));
    wxCommandEvent event(wxEVT_COMBOBOX, dialog.GetShapeList()->GetId());
    event.SetEventObject(dialog.GetShapeList());
    dialog.GetShapeList()->ProcessWindowEvent(event);
}

class HighlightEditorTest : public uitest::CUiTestWithMainWindow {
protected:
    void SetUp() override
    {
        CUiTestWithMainWindow::SetUp();
        char pattern[] = "/tmp/vantyra-highlight-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
        fs::create_directories(dir / "config");
        ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
        settingsStartup = std::make_unique<CSettingsStartup>();
        monitors.monitors = {settings_test::FakeMonitors::Monitor(0, 0, 1920, 1080, true)};
        SetMonitorList(&monitors);
        SetCaptureDeviceList(&devices);
        config = std::make_unique<CNotedSettings>();
        ASSERT_TRUE(config->Open(settings_test::W(dir / "Config.xml"), wxS("Korvel Vantyra"), wxS("3.4.0")));
        config->SaveFile(FALSE);
        config->SetModified(FALSE);
        list = new wxPanel(main);
    }

    void TearDown() override
    {
        for (CAppProp* p : held) {
            p->AttachView(nullptr);
            p->Release();
        }
        held.clear();
        CUiTestWithMainWindow::TearDown();
        config.reset();
        SetCaptureDeviceList(nullptr);
        SetMonitorList(nullptr);
        settingsStartup.reset();
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }

    CCurHighlighterProp& Setting(SettingId id)
    {
        CAppProp* p = config->FindProp(id);
        held.push_back(p);
        auto* h = dynamic_cast<CCurHighlighterProp*>(p);
        EXPECT_NE(h, nullptr) << SettingNumber(id);
        h->AttachView(&view);
        return *h;
    }

    // Runs the editor on the setting; `steps` adds what is done in the open
    // dialog (reached through `dialog`). The editor's answer.
    BOOL EditWith(CCurHighlighterProp& setting, const std::function<void(CUiScript&)>& steps)
    {
        CHighlighterRowEditor editor;
        CUiScript script;
        dialog = nullptr;
        script.Then("editor open", [this] { return (dialog = OpenEditor()) != nullptr; }, [] {});
        steps(script);
        script.Start();
        const BOOL changed = editor.Edit(list, wxRect(), setting);
        EXPECT_TRUE(script.Done()) << script.Failure();
        return changed;
    }

    fs::path dir;
    std::unique_ptr<CSettingsStartup> settingsStartup;
    settings_test::FakeMonitors monitors;
    settings_test::FakeDevices devices;
    std::unique_ptr<CNotedSettings> config;
    std::vector<CAppProp*> held;
    CNotedView view;
    wxPanel* list = nullptr;
    CCurHighlighterDlg* dialog = nullptr;
};

}  // namespace

// Each setting offers "None", then the mouse picture of its own button (the
// click effects only), then the fifteen drawn shapes; its current shape is
// selected; a still cursor highlight shows no speed and no reverse switch.
// Escape leaves the setting as it was.
TEST_F(HighlightEditorTest, OffersTheShapesOfTheSettingsEvents)
{
    const std::vector<int> drawn = {1, 2, 3, 4, 6, 7, 8, 9, 10, 15, 17, 18, 19, 20, 21};
    struct Case {
        SettingId id;
        std::vector<int> before;  // the entries ahead of the drawn shapes
        wxString selected;
        bool animated;
    } cases[] = {
        {SettingId::kHighlightCursor, {0}, wxS("None"), false},
        {SettingId::kHighlightLeftClick, {0, 22}, wxS("Rings"), true},
        {SettingId::kHighlightRightClick, {0, 23}, wxS("Rings"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(SettingNumber(c.id));
        CCurHighlighterProp& setting = Setting(c.id);
        const Values before = ValuesOf(setting);
        std::vector<int> ids;
        wxArrayString texts;
        wxString selected, caption;
        bool speedShown = false, reverseShown = false;
        const BOOL changed = EditWith(setting, [&](CUiScript& script) {
            script.Then("read", [&] {
                ids = dialog->GetShapeIds();
                texts = dialog->GetShapeList()->GetStrings();
                selected = dialog->GetShapeList()->GetString(dialog->GetShapeList()->GetSelection());
                caption = dialog->GetTitle();
                speedShown = dialog->GetSpeedLabel()->IsShown() && dialog->GetSpeedSlider()->IsShown();
                reverseShown = dialog->GetReverseBox()->IsShown();
                CXInput().Key("Escape");
            });
        });
        std::vector<int> expected = c.before;
        expected.insert(expected.end(), drawn.begin(), drawn.end());
        EXPECT_EQ(ids, expected);
        ASSERT_EQ(texts.size(), expected.size());
        EXPECT_EQ(texts[0], "None");
        if (c.before.size() > 1) {
            EXPECT_EQ(texts[1], "Mouse Image");
            EXPECT_EQ(std::count(texts.begin(), texts.end(), wxString("Mouse Image")), 1);
        }
        EXPECT_EQ(selected, c.selected);
        EXPECT_EQ(caption, setting.GetName());
        EXPECT_EQ(speedShown, c.animated);
        EXPECT_EQ(reverseShown, c.animated);
        EXPECT_FALSE(changed);
        EXPECT_EQ(ValuesOf(setting), before);
    }
    EXPECT_EQ(view.changed, 0);
    EXPECT_TRUE(config->told.empty());
}

// The controls a shape does not use are disabled, or hidden for the reverse
// switch, whose flag a mouse picture clears.
TEST_F(HighlightEditorTest, EnablesTheControlsTheShapeUses)
{
    struct Expect {
        int shape;
        bool colour, opacity, size, speed, reverseShown;
    };
    struct Case {
        SettingId id;
        std::vector<Expect> shapes;
    } cases[] = {
        // The left click animates: speed shown; the reverse switch only for drawn shapes.
        {SettingId::kHighlightLeftClick, {{22, false, true, true, true, false},
                {15, true, true, true, true, true},
                {0, false, false, false, false, false},
                {2, true, true, true, true, true}}},
        {SettingId::kHighlightRightClick, {{23, false, true, true, true, false}}},
        // The still cursor highlight: never a reverse switch.
        {SettingId::kHighlightCursor, {{2, true, true, true, true, false}, {0, false, false, false, false, false}}},
    };
    for (const Case& c : cases) {
        CCurHighlighterProp& setting = Setting(c.id);
        // Start reversed, so a hidden switch shows in the values too.
        setting.ApplyEditorResult(setting.GetBrush(), setting.GetShape(), 1, setting.GetSpeed(), TRUE);
        EditWith(setting, [&](CUiScript& script) {
            script.Then("each shape", [&] {
                for (const Expect& e : c.shapes) {
                    SCOPED_TRACE(testing::Message() << "setting " << SettingNumber(c.id) << " shape " << e.shape);
                    Choose(*dialog, e.shape);
                    EXPECT_EQ(dialog->GetEdited().shape, e.shape);
                    EXPECT_EQ(dialog->GetColourButton()->IsEnabled(), e.colour);
                    EXPECT_EQ(dialog->GetOpacitySlider()->IsEnabled(), e.opacity);
                    EXPECT_EQ(dialog->GetSizeSlider()->IsEnabled(), e.size);
                    EXPECT_EQ(dialog->GetSpeedSlider()->IsEnabled(), e.speed);
                    EXPECT_EQ(dialog->GetReverseBox()->IsShown(), e.reverseShown);
                    if (!e.reverseShown) {
                        EXPECT_FALSE(dialog->GetEdited().reverse);
                    }
                }
                CXInput().Key("Escape");
            });
        });
    }
}

// OK with changes made by keys and a click: the values go into the setting
// although its provider refuses changes (it is told afterwards, with the new
// value already in place), the change is announced once and reaches the file.
TEST_F(HighlightEditorTest, OkTakesTheValuesAndAnnouncesTheChange)
{
    CCurHighlighterProp& setting = Setting(SettingId::kHighlightLeftClick);
    const Values before = ValuesOf(setting);
    ASSERT_EQ(before.shape, 15);
    config->refuse = true;
    CXInput input;
    const BOOL changed = EditWith(setting, [&](CUiScript& script) {
        script.Then("focus the list", [&] { dialog->GetShapeList()->SetFocus(); });
        script.Then("next shape", [&] { return dialog->GetShapeList()->HasFocus(); }, [&] { input.Key("Down"); });
        script.Then("tick reverse", [&] { return dialog->GetEdited().shape == 17; },
                    [&] { input.ClickWindow(dialog->GetReverseBox()); });
        script.Then("focus the size", [&] { return dialog->GetEdited().reverse == TRUE; },
                    [&] { dialog->GetSizeSlider()->SetFocus(); });
        script.Then("smaller", [&] { return dialog->GetSizeSlider()->HasFocus(); }, [&] { input.Key("Left"); });
        script.Then("a colour", [&] { return dialog->GetSizeSlider()->GetValue() == 99; }, [&] {
            wxColourPickerCtrl* button = dialog->GetColourButton();
            button->SetColour(wxColour(0, 255, 0));
            wxColourPickerEvent event(button, button->GetId(), button->GetColour());
            button->ProcessWindowEvent(event);
        });
        script.Then("OK", [&] { input.ClickWindow(dialog->FindWindow(wxID_OK)); });
    });
    EXPECT_TRUE(changed);
    EXPECT_EQ(setting.GetShape(), 17);
    EXPECT_TRUE(setting.GetReverse());
    EXPECT_DOUBLE_EQ(setting.GetScale(), 0.99);
    EXPECT_DOUBLE_EQ(setting.GetSpeed(), before.speed);
    EXPECT_EQ(setting.GetBrush().color, (CAppColor{0, 1, 0, 1}));
    EXPECT_DOUBLE_EQ(setting.GetBrush().opacity, before.brush.opacity);
    EXPECT_EQ(view.changed, 1);
    EXPECT_EQ(config->told, std::vector<SettingId>{SettingId::kHighlightLeftClick});
    EXPECT_EQ(config->shapeWhenTold, std::vector<int>{17});

    config->refuse = false;
    config->SaveFile(FALSE);
    const std::string file = settings_test::ReadBytes(dir / "Config.xml");
    EXPECT_NE(file.find(R"(type="Cross" scale="99" speed="50" reverse_anim="yes")"), std::string::npos) << file;

    CRowEditorRegistry registry;
    RegisterHighlighterRowEditor(registry);
    EXPECT_NE(dynamic_cast<CHighlighterRowEditor*>(registry.Find(setting)), nullptr);
    CPropRef naming(config->FindProp(SettingId::kFileNaming));
    ASSERT_TRUE(naming);
    EXPECT_EQ(registry.Find(*naming.get()), nullptr);
}

// Values read from a file that the sliders cannot show exactly (an opacity
// of 128/255, a size of 37 %) survive OK without a change: nothing is
// announced, and the file is not marked for saving.
TEST_F(HighlightEditorTest, OkWithoutAChangeReportsNone)
{
    CCurHighlighterProp& setting = Setting(SettingId::kHighlightRightClick);
    pugi::xml_document document;
    pugi::xml_node element = document.append_child("Highlighter");
    element.append_attribute("type") = "Circle";
    element.append_attribute("scale") = "37";
    element.append_attribute("speed") = "33";
    element.append_attribute("reverse_anim") = "yes";
    element.append_attribute("opacity") = "128";
    element.append_attribute("red") = "10";
    element.append_attribute("green") = "20";
    element.append_attribute("blue") = "250";
    ASSERT_TRUE(setting.ReadValueAttrs(element));
    setting.CommitModifiedValue();
    config->SetModified(FALSE);
    const Values before = ValuesOf(setting);
    ASSERT_EQ(before.shape, 2);

    int opacityPosition = -1, sizePosition = -1;
    const BOOL changed = EditWith(setting, [&](CUiScript& script) {
        script.Then("OK", [&] {
            opacityPosition = dialog->GetOpacitySlider()->GetValue();
            sizePosition = dialog->GetSizeSlider()->GetValue();
            EXPECT_TRUE(dialog->GetReverseBox()->GetValue());
            CXInput().Key("Return");
        });
    });
    EXPECT_EQ(opacityPosition, 50);
    EXPECT_NEAR(sizePosition, 37, 1);
    EXPECT_FALSE(changed);
    EXPECT_EQ(ValuesOf(setting), before);
    EXPECT_EQ(view.changed, 0);
    EXPECT_TRUE(config->told.empty());
    EXPECT_FALSE(config->IsModified());
}

// Cancel after changes to every control keeps the setting as it was.
TEST_F(HighlightEditorTest, CancelKeepsTheSetting)
{
    CCurHighlighterProp& setting = Setting(SettingId::kHighlightRightClick);
    const Values before = ValuesOf(setting);
    const BOOL changed = EditWith(setting, [&](CUiScript& script) {
        script.Then("change and cancel", [&] {
            Choose(*dialog, 23);
            dialog->GetOpacitySlider()->SetValue(10);
            dialog->GetSpeedSlider()->SetValue(90);
            dialog->OnChange();
            EXPECT_EQ(dialog->GetEdited().shape, 23);
            EXPECT_DOUBLE_EQ(dialog->GetEdited().brush.opacity, 0.1);
            CXInput().ClickWindow(dialog->FindWindow(wxID_CANCEL));
        });
    });
    EXPECT_FALSE(changed);
    EXPECT_EQ(ValuesOf(setting), before);
    EXPECT_EQ(view.changed, 0);
    EXPECT_TRUE(config->told.empty());
}

// The preview's pictures at fixed moments of its clock, the timer's ticks
// driven directly: a red circle of speed 0.5 (850 ms a run) grows, fades
// out, disappears for ten ticks, and the next run starts.
class HighlightPreviewTest : public uitest::CUiTestWithMainWindow {
protected:
    void SetUp() override
    {
        CUiTestWithMainWindow::SetUp();
        // On a panel: a frame would stretch its only child over its client area.
        panel = new wxPanel(main);
        preview = new CHighlighterPreviewCtrl(panel, wxID_ANY, wxPoint(0, 0), wxSize(120, 100), [this] { return now; });
        ASSERT_TRUE(uitest::PumpUntil([&] { return uitest::IsPlaced(preview); }));
        ASSERT_EQ(preview->GetClientSize(), wxSize(120, 100));
        full = static_cast<float>(HighlightBaseSize(GetSmallIconWidth()));
    }

    wxColour At(int x, int y) const
    {
        const wxImage& p = preview->GetPicture();
        return wxColour(p.GetRed(x, y), p.GetGreen(x, y), p.GetBlue(x, y));
    }
    // The checkerboard's colour at a point.
    static wxColour Board(int x, int y) { return ((x / 8) % 2) == ((y / 8) % 2) ? wxColour(192, 192, 192) : *wxWHITE; }

    DWORD now = 1000;
    wxPanel* panel = nullptr;
    CHighlighterPreviewCtrl* preview = nullptr;
    float full = 48;
    static constexpr int cx = 60, cy = 50;
};

TEST_F(HighlightPreviewTest, AnimatesOneRunThenPausesAndStartsAgain)
{
    const CHighlightBrush red{1, 0, 0, 1};
    preview->SetHighlighter(red, 2, 1.0, 0.5, FALSE);
    // The checkerboard: grey squares from the corner, alternating by row.
    EXPECT_EQ(At(0, 0), wxColour(192, 192, 192));
    EXPECT_EQ(At(8, 0), *wxWHITE);
    EXPECT_EQ(At(8, 8), wxColour(192, 192, 192));
    EXPECT_EQ(At(0, 8), *wxWHITE);
    // The arrow sits with its hot spot on the centre, its body below right.
    EXPECT_LT(At(cx + 3, cy + 8).Red(), 60);
    EXPECT_TRUE(preview->IsTimerRunning());

    const int quarter = static_cast<int>(full / 4);  // inside at half size, outside it
    now += 425;  // half the run: half the diameter, full colour
    preview->OnAnimationTick();
    EXPECT_EQ(At(cx - quarter + 2, cy), wxColour(255, 0, 0));
    EXPECT_EQ(At(cx - quarter - 3, cy), Board(cx - quarter - 3, cy));

    now += 340;  // 90 %: 40 % of the colour over the board
    preview->OnAnimationTick();
    const wxColour faded = At(cx - quarter + 2, cy);
    const wxColour under = Board(cx - quarter + 2, cy);
    EXPECT_NEAR(faded.Red(), 0.4 * 255 + 0.6 * under.Red(), 2);
    EXPECT_NEAR(faded.Green(), 0.6 * under.Green(), 2);

    now += 85;  // the end of the run: nothing left, the pause begins
    preview->OnAnimationTick();
    EXPECT_FALSE(preview->HasPainter());
    EXPECT_EQ(At(cx - quarter + 2, cy), under);
    EXPECT_TRUE(preview->IsTimerRunning());

    // Ten ticks of background alone (the clock may run on), then a new run.
    for (int tick = 1; tick <= 9; ++tick) {
        now += 50;
        preview->OnAnimationTick();
        EXPECT_FALSE(preview->HasPainter()) << tick;
        EXPECT_EQ(At(cx - quarter + 2, cy), under);
    }
    now += 50;
    preview->OnAnimationTick();
    EXPECT_TRUE(preview->HasPainter());
    now += 425;
    preview->OnAnimationTick();
    EXPECT_EQ(At(cx - quarter + 2, cy), wxColour(255, 0, 0));
}

// A still mark is drawn at full size once, with no timer, and the screen
// shows the picture; a size of 0 or the shape "None" show only the board
// and the arrow, with no timer either.
TEST_F(HighlightPreviewTest, StillMarksAndEmptyMarksNeedNoTimer)
{
    const int inside = static_cast<int>(full / 2) - 3;
    preview->SetHighlighter(CHighlightBrush{0, 0, 1, 1}, 4, 1.0, 0.0, FALSE);  // a blue square
    EXPECT_FALSE(preview->IsTimerRunning());
    EXPECT_EQ(At(cx - inside, cy - inside), wxColour(0, 0, 255));
    const wxImage shown = preview->GetPicture();
    // The place is read anew each time: on a busy machine the window manager
    // can still move the frame after it became viewable.
    wxRect onScreen;
    size_t differing = 0;
    EXPECT_TRUE(uitest::PumpUntil([&] {
        onScreen = uitest::ScreenRectOf(preview);
        const wxImage grabbed = uitest::GrabScreen(onScreen);
        if (grabbed.GetSize() != shown.GetSize())
            return false;
        const unsigned char* end = shown.GetData() + 3 * shown.GetWidth() * shown.GetHeight();
        differing = 0;
        for (const unsigned char *a = grabbed.GetData(), *b = shown.GetData(); b < end; ++a, ++b)
            differing += *a != *b;
        return differing == 0;
    })) << "the screen does not show the preview's picture at " << onScreen.x << "," << onScreen.y << " "
        << onScreen.width << "x" << onScreen.height << ": " << differing << " colour values differ";

    struct Case {
        int shape;
        double scale;
    } cases[] = {{4, 0.0}, {0, 1.0}};
    for (const Case& c : cases) {
        preview->SetHighlighter(CHighlightBrush{0, 0, 1, 1}, c.shape, c.scale, 0.5, FALSE);
        EXPECT_FALSE(preview->IsTimerRunning()) << c.shape;
        EXPECT_FALSE(preview->HasPainter()) << c.shape;
        EXPECT_EQ(At(cx - inside, cy - inside), Board(cx - inside, cy - inside)) << c.shape;
    }
}

// On its own timer and the system's clock the preview loops: a run ends,
// the board shows alone for a while, the next run starts.
TEST_F(HighlightPreviewTest, LoopsOnItsOwnTimer)
{
    auto* live = new CHighlighterPreviewCtrl(panel, wxID_ANY, wxPoint(130, 0), wxSize(120, 100));
    live->SetHighlighter(CHighlightBrush{1, 0, 0, 1}, 2, 1.0, 1.0, FALSE);  // 200 ms a run
    EXPECT_TRUE(live->IsTimerRunning());
    EXPECT_TRUE(uitest::PumpUntil([&] { return !live->HasPainter(); }, 5000)) << "the run never ended";
    EXPECT_TRUE(uitest::PumpUntil([&] { return live->HasPainter(); }, 5000)) << "no next run";
}
