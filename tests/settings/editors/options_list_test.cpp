// The options list over the real Config and Workspace providers, driven
// with real input through XTest.

#include <wx/propgrid/manager.h>
#include <wx/srchctrl.h>
#include <wx/sizer.h>

#include "settings/editors/options_page.h"
#include "settings/editors/row_editor.h"
#include "settings/model/leaf_props.h"
#include "settings/model/path_props.h"
#include "foundation/ui/visual_manager.h"
#include "platform/metrics/system_metrics.h"
#include "tests/settings/editors/options_test_support.h"

// GLib last: its macros clash with the test framework's names.
#include <glib.h>

namespace {

using optionstest::CellCentre;
using optionstest::RowShown;

// A row editor that only counts its runs (and may change the value).
class RecordingEditor : public IRowEditor {
public:
    // Stands in for a real row editor. It notes what each run was given. When newText is empty it
    // returns FALSE and leaves the setting alone. Otherwise it stores the text and sends the
    // change notice, and the cursor-file test expects that notice to reach the row's text and the
    // main window.
    BOOL Edit(wxWindow* list, const wxRect& valueRect, CAppProp& prop) override
    {
        // Counted before the empty check, so a run that changes nothing still counts. The
        // value-button test relies on this to tell a button click from a click on the cell's text.
        ++runs;
        lastList = list;
        lastRect = valueRect;
        lastProp = &prop;
        // An empty newText acts as a cancelled edit, which is how the file-naming test keeps any
        // folder editor from changing a setting.
        if (newText.empty())
            return FALSE;
        // The value is stored first so that the notice on the next line carries the new text.
        prop.SetString(newText);
        prop.NotifyChanged();
        return TRUE;
    }
    int runs = 0;
    // Pointers kept only to compare with what the test passed in; the editor owns none of them.
    wxWindow* lastList = nullptr;
    wxRect lastRect;
    CAppProp* lastProp = nullptr;
    wxString newText;
};

// Fixture that adds a builder for a laid-out options list to the shared settings test base.
class OptionsListTest : public optionstest::OptionsTest {
protected:
    // Builds a fresh frame and a list over the fixture's Config and Workspace, with an optional
    // editor registry, filling the frame through a vertical sizer. It then pumps events until the
    // grid is placed and posted work has run, so callers start with a list that has its real
    // geometry. EXPECT rather than ASSERT lets it return the list even after a timeout.
    COptionsList* MakeList(SettingId groupId, BOOL withWorkspace = FALSE, const CRowEditorRegistry* registry = nullptr)
    {
        MakeFrame();
        auto* list = new COptionsList(frame, COptionsListSources{config.get(), workspace.get(), registry}, groupId,
                                      withWorkspace);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(list, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Layout();
        EXPECT_TRUE(uitest::PumpUntil([list] { return uitest::IsPlaced(list->GetGrid()); }));
        EXPECT_TRUE(uitest::WaitPostsHandled());
        return list;
    }

    CAppProp* Setting(SettingId id)
    {
        CPropRef hold(config->FindProp(id));
        return hold.get();
    }
};

// A Workspace.xml with the Options group's three switches set.
std::string WorkspaceWith(bool showSearch, bool singleGroup)
{
    // The workspace document starts with its declaration and root element, then opens the Options
    // group that holds the switches.
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Korvel_Vantyra version=\"3.4.0\">\n\t<Group name=\"Options\">\n";
    // Switches are written as "Yes" or "No".
    xml += std::string("\t\t<Param name=\"ShowSearch\" value=\"") + (showSearch ? "Yes" : "No") + "\" />\n";
    xml += std::string("\t\t<Param name=\"SingleGroupExpansion\" value=\"") + (singleGroup ? "Yes" : "No") + "\" />\n";
    xml += "\t</Group>\n</Korvel_Vantyra>\n";
    return xml;
}

TEST_F(OptionsListTest, FileNamingChangedWithKeysReachesModelDependentsAndMainWindow)
{
    OpenSettings();
    // A stray key or click must never open the desktop's folder chooser here.
    CRowEditorRegistry registry;
    // Every folder row gets an editor whose newText is empty, so any run of it returns FALSE and
    // opens nothing.
    registry.RegisterFor<CAppFolderProp>(std::make_unique<RecordingEditor>());
    COptionsList* list = MakeList(SettingId::kOutputGroup, FALSE, &registry);
    wxPropertyGrid* grid = list->GetGrid();
    wxPGProperty* naming = list->FindRow(SettingId::kFileNaming);
    ASSERT_NE(naming, nullptr);
    // With the default file naming the recording folder row is enabled; choosing to ask for the
    // name disables it below.
    EXPECT_TRUE(list->FindRow(SettingId::kRecordingFolder)->IsEnabled());

    // The row's drop-down opens from its button (the pointer rests on its list, where
    // the toolkit sends the keys); Down and Enter take the second option.
    uitest::CXInput input;
    {
        CPropRef namingProp(config->FindProp(SettingId::kFileNaming));
        const wxRect value = list->GetValueRect(namingProp.get());
        // Aims at the drop-down button: half a row height in from the value cell's right edge, at
        // mid height. For a value rect at x 300, width 200, height 24, GetRight is 499, so the
        // click lands at x 487 and at value.y + 12.
        input.Click(wxPoint(value.GetRight() - value.height / 2, value.y + value.height / 2));
    }
    wxWindow* options = nullptr;
    // Opening the drop-down moves focus off the grid, so the wait ends on the first shown window
    // other than the grid that holds focus.
    ASSERT_TRUE(uitest::PumpUntil([&] {
        options = wxWindow::FindFocus();
        return options && options != grid && options->IsShownOnScreen();
    }));
    ASSERT_TRUE(uitest::PumpUntil([&] { return uitest::IsWindowViewable(options); })) << "the list never showed";
    const wxRect optionsRect = options->GetScreenRect();
    // Rests the pointer inside the open list, 20 pixels from its left and a quarter of its height
    // down, so the keys that follow reach the list.
    input.MoveTo(wxPoint(optionsRect.x + 20, optionsRect.y + optionsRect.height / 4));
    ASSERT_TRUE(input.WaitHandled());
    input.Key("Down");
    ASSERT_TRUE(input.WaitHandled());
    input.Key("Return");
    // Down from the first option and then Return selects the second option, "Ask for the file
    // name".
    EXPECT_TRUE(uitest::PumpUntil([&] { return config->GetText(SettingId::kFileNaming) == wxS("Ask for the file name"); }));
    EXPECT_EQ(mainWindow->lastPropertyId, SettingId::kFileNaming);
    // Exactly one change notice for the whole key sequence.
    EXPECT_EQ(mainWindow->propertyChanged, 1);
    EXPECT_FALSE(list->FindRow(SettingId::kRecordingFolder)->IsEnabled());
    EXPECT_FALSE(list->FindRow(SettingId::kFileNameTemplate)->IsEnabled());
    // A value that is no longer the default is shown bold.
    EXPECT_TRUE(naming->HasFlag(wxPG_PROP_MODIFIED));
    EXPECT_TRUE(config->IsModified());
    optionstest::SavePicture(list, "list-output-ask.png");

    // Setting index 0 directly restores the default, which re-enables the folder row, clears the
    // bold flag and sends a second notice.
    grid->ChangePropertyValue(naming, wxVariant(0L));
    ASSERT_TRUE(uitest::WaitPostsHandled());
    EXPECT_TRUE(list->FindRow(SettingId::kRecordingFolder)->IsEnabled());
    EXPECT_FALSE(naming->HasFlag(wxPG_PROP_MODIFIED));
    EXPECT_EQ(mainWindow->propertyChanged, 2);
}

TEST_F(OptionsListTest, EnterTogglesCheckBoxesAndGroupsShowTheirRows)
{
    OpenSettings();
    COptionsList* list = MakeList(SettingId::kPreferencesGroup, TRUE);
    wxPropertyGrid* grid = list->GetGrid();
    uitest::CXInput input;

    wxPGProperty* widget = list->FindRow(SettingId::kShowWidget);
    ASSERT_NE(widget, nullptr);
    // Column 0 is the name cell, so the click selects the row without toggling its check box.
    input.Click(CellCentre(grid, widget, 0));
    ASSERT_TRUE(uitest::PumpUntil([&] { return grid->GetSelection() == widget; }));
    // The keys go to the list itself (not to a row's in-place control).
    grid->SetFocus();
    ASSERT_TRUE(uitest::PumpUntil([&] { return wxWindow::FindFocus() == grid; }));
    input.Key("Return");
    // Return on the selected row toggles the setting from on to off.
    ASSERT_TRUE(uitest::PumpUntil([&] { return config->GetBool(SettingId::kShowWidget, TRUE) == FALSE; }));
    EXPECT_EQ(mainWindow->lastPropertyId, SettingId::kShowWidget);
    EXPECT_FALSE(widget->GetValue().GetBool());
    // Space toggles it back, which makes the two notices counted on the next line.
    input.Key("space");
    ASSERT_TRUE(uitest::PumpUntil([&] { return config->GetBool(SettingId::kShowWidget, FALSE) == TRUE; }));
    EXPECT_EQ(mainWindow->propertyChanged, 2);

    // The countdown group hides its duration while it is off.
    wxPGProperty* countdown = list->FindRow(SettingId::kShowCountdown);
    wxPGProperty* duration = list->FindRow(SettingId::kCountdownSeconds);
    ASSERT_TRUE(countdown && duration);
    EXPECT_TRUE(RowShown(duration));
    // The units attribute is what SpinUnits yields for the row's format; see the rules test at the
    // end.
    EXPECT_EQ(duration->GetAttribute(wxPG_ATTR_UNITS).GetString(), wxS("sec"));
    input.Click(CellCentre(grid, countdown, 0));
    ASSERT_TRUE(uitest::PumpUntil([&] { return grid->GetSelection() == countdown; }));
    input.Key("Return");
    ASSERT_TRUE(uitest::PumpUntil([&] { return config->GetBool(SettingId::kShowCountdown, TRUE) == FALSE; }));
    // Turning the group off hides its child row rather than only disabling it.
    EXPECT_FALSE(RowShown(duration));
    optionstest::SavePicture(list, "list-preferences-countdown-off.png");
    input.Key("Return");
    ASSERT_TRUE(uitest::PumpUntil([&] { return config->GetBool(SettingId::kShowCountdown, FALSE) == TRUE; }));
    EXPECT_TRUE(RowShown(duration));
}

TEST_F(OptionsListTest, SpinValueIsClampedToItsRange)
{
    OpenSettings();
    COptionsList* list = MakeList(SettingId::kPreferencesGroup, TRUE);
    wxPGProperty* duration = list->FindRow(SettingId::kCountdownSeconds);
    ASSERT_NE(duration, nullptr);
    // 150 lies above the spin's range; both the model and the row end up at the upper bound 99.
    list->GetGrid()->ChangePropertyValue(duration, wxVariant(150L));
    ASSERT_TRUE(uitest::WaitPostsHandled());
    CPropRef prop(config->FindProp(SettingId::kCountdownSeconds));
    EXPECT_EQ(prop->GetInt(), 99);
    EXPECT_EQ(duration->GetValue().GetLong(), 99);
}

// Two boolean groups with a setting each: the single-group rule needs two.
class TwoGroupProvider : public CPropsProvider {
public:
    // Builds page 100 with two boolean groups, each on by default and holding one item on by
    // default. The loop makes group 101 with "Item 102" (id 102), then group 103 with "Item 104"
    // (id 104). Each item is added to its group before the group joins the page, and the page is
    // added at the top level last.
    BOOL CreateProps() override
    {
        auto* page = new CAppPropGroup(this, wxS("Page"), SettingId{100}, wxString());
        for (UINT id : {101u, 103u}) {
            auto* group =
                new CBoolGroupProp(this, wxString::Format(wxS("Group %u"), id), SettingFromNumber(id), TRUE, wxString());
            AddProp(new CBoolProp(this, wxString::Format(wxS("Item %u"), id + 1), SettingFromNumber(id + 1), TRUE,
                                  wxString()),
                    group);
            AddProp(group, page);
        }
        AddProp(page);
        return TRUE;
    }
};

TEST_F(OptionsListTest, SecondGroupExpandedCollapsesTheFirstOnlyWhenAskedFor)
{
    // Each pass reopens the settings with its own workspace, so the single-group switch is the
    // only difference between the two passes.
    for (bool single : {true, false}) {
        SCOPED_TRACE(single ? "single-group expansion on" : "off");
        OpenSettings(std::string(), WorkspaceWith(false, single));
        TwoGroupProvider provider;
        ASSERT_TRUE(provider.Open(settings_test::W(dir / "Two.xml"), wxS("Two"), wxS("1")));
        MakeFrame();
        auto* list = new COptionsList(frame, COptionsListSources{&provider, workspace.get(), nullptr},
                                      SettingId{100}, FALSE);
        frame->SetSizer(new wxBoxSizer(wxVERTICAL));
        frame->GetSizer()->Add(list, 1, wxEXPAND);
        frame->Layout();
        ASSERT_TRUE(uitest::PumpUntil([list] { return uitest::IsPlaced(list->GetGrid()); }));
        wxPropertyGrid* grid = list->GetGrid();
        wxPGProperty* first = list->FindRow(SettingId{101});
        wxPGProperty* second = list->FindRow(SettingId{103});
        ASSERT_TRUE(first && second);
        // Collapsed in both the grid and the model so that each pass starts with only the first
        // group open.
        grid->Collapse(second);
        CPropRef(provider.FindProp(SettingId{103}))->Expand(FALSE);
        ASSERT_TRUE(first->IsExpanded());

        // The expander of the second group, clicked for real.
        uitest::CXInput input;
        // The row's logical Y is turned into client coordinates. The click then goes to the middle
        // of the left margin, where the expander is drawn, converted to screen coordinates for
        // XTest.
        const wxPoint top = grid->CalcScrolledPosition(wxPoint(0, second->GetY()));
        input.Click(grid->ClientToScreen(wxPoint(grid->GetMarginWidth() / 2, top.y + grid->GetRowHeight() / 2)));
        ASSERT_TRUE(uitest::PumpUntil([&] { return second->IsExpanded(); }));
        ASSERT_TRUE(input.WaitHandled());
        // The first group closes only when single-group expansion is on; the model state checked
        // next follows the grid.
        EXPECT_EQ(first->IsExpanded(), !single);
        EXPECT_EQ(CPropRef(provider.FindProp(SettingId{101}))->IsExpanded() != FALSE, !single);
        // Closing the frame lets the next pass build a new list over its own provider.
        CloseFrame();
    }
}

TEST_F(OptionsListTest, SearchBoxShownWhenTheWorkspaceAsksAndFiltersRows)
{
    OpenSettings(std::string(), WorkspaceWith(true, true));
    COptionsList* list = MakeList(SettingId::kPreferencesGroup, TRUE);
    ASSERT_NE(list->GetSearchBox(), nullptr);
    // A list built with its search box also has the description area.
    EXPECT_TRUE(list->GetManager()->HasFlag(wxPG_DESCRIPTION));
    uitest::CXInput input;
    input.ClickWindow(list->GetSearchBox());
    ASSERT_TRUE(uitest::PumpUntil([&] {
        wxWindow* focus = wxWindow::FindFocus();
        // Focus may land on the search control itself or on a child window inside it.
        return focus && (focus == list->GetSearchBox() || focus->GetParent() == list->GetSearchBox());
    }));
    input.Type("taskbar");
    // Typing "taskbar" hides rows whose text does not match and keeps the matching one.
    ASSERT_TRUE(uitest::PumpUntil([&] { return !RowShown(list->FindRow(SettingId::kShowWidget)); }));
    EXPECT_TRUE(RowShown(list->FindRow(SettingId::kRemoveFromTaskbar)));
    optionstest::SavePicture(list, "list-preferences-search.png");

    // With the workspace switch off, a newly built list has no search box.
    workspace->SetBool(SettingId::kOptionsShowSearch, FALSE);
    CloseFrame();
    COptionsList* plain = MakeList(SettingId::kPreferencesGroup, TRUE);
    EXPECT_EQ(plain->GetSearchBox(), nullptr);
}

TEST_F(OptionsListTest, RefillAfterProfileSwitchShowsNewValuesAndSelectsFirstRow)
{
    OpenSettings();
    // Sets up a second profile whose notifications are off while the default profile keeps them
    // on.
    ASSERT_TRUE(config->CloneProfile(wxS("Second")));
    ASSERT_TRUE(config->SelectProfile(wxS("Second"), TRUE, FALSE));
    config->SetBool(SettingId::kShowNotifications, FALSE);
    ASSERT_TRUE(config->SelectProfile(wxS("Default profile"), TRUE, FALSE));
    ASSERT_TRUE(config->GetBool(SettingId::kShowNotifications, FALSE));

    COptionsList* list = MakeList(SettingId::kPreferencesGroup, TRUE);
    wxPropertyGrid* grid = list->GetGrid();
    grid->SelectProperty(list->FindRow(SettingId::kShowNotifications));
    const int before = mainWindow->profileChanged;
    ASSERT_TRUE(config->SelectProfile(wxS("Second"), TRUE, FALSE));
    // Refill after the switch: the row shows the second profile's value, in bold because it
    // differs from the default, and the selection moves to the first visible row.
    list->Fill();
    EXPECT_FALSE(list->FindRow(SettingId::kShowNotifications)->GetValue().GetBool());
    EXPECT_TRUE(list->FindRow(SettingId::kShowNotifications)->HasFlag(wxPG_PROP_MODIFIED));
    wxPropertyGridIterator first = grid->GetIterator(wxPG_ITERATE_VISIBLE);
    ASSERT_FALSE(first.AtEnd());
    EXPECT_EQ(grid->GetSelection(), *first);
    // The switch and the fill each told the main window.
    EXPECT_GE(mainWindow->profileChanged, before + 2);
}

TEST_F(OptionsListTest, ValueButtonRunsTheRegisteredEditorAndRedrawsTheRow)
{
    OpenSettings();
    CRowEditorRegistry registry;
    auto owned = std::make_unique<RecordingEditor>();
    RecordingEditor* editor = owned.get();
    editor->newText = wxS("/tmp/edited-cursor.cur");
    // Registered by a predicate that matches the cursor-file setting only. This editor has text to
    // write, so a run changes the value.
    registry.Register([](const CAppProp& prop) { return prop.GetID() == SettingId::kCursorFile; }, std::move(owned));
    COptionsList* list = MakeList(SettingId::kVideoGroup, FALSE, &registry);
    config->SetBool(SettingId::kUseCursorFile, TRUE);
    // The cursor-file row is disabled until the setting that uses it is on; RecalcLayout brings
    // the list up to date.
    list->RecalcLayout();
    wxPGProperty* cursor = list->FindRow(SettingId::kCursorFile);
    ASSERT_NE(cursor, nullptr);
    ASSERT_TRUE(cursor->IsEnabled());
    EXPECT_EQ(RowKind(cursor), OptionRowKind::Button);
    optionstest::SavePicture(list, "list-video.png");

    CPropRef prop(config->FindProp(SettingId::kCursorFile));
    const wxRect value = list->GetValueRect(prop.get());
    // The button's rect is derived from the value rect, so clicking its centre hits the button and
    // nothing else.
    const wxRect button = ValueButtonRect(value);
    uitest::CXInput input;
    input.Click(wxPoint(button.x + button.width / 2, button.y + button.height / 2));
    ASSERT_TRUE(uitest::PumpUntil([&] { return editor->runs == 1; }));
    EXPECT_EQ(editor->lastProp, prop.get());
    EXPECT_EQ(editor->lastList, list);
    // The editor receives the same value rect that the list reports for the row.
    EXPECT_EQ(editor->lastRect, value);
    EXPECT_EQ(cursor->GetValueAsString(), wxS("/tmp/edited-cursor.cur"));
    EXPECT_EQ(mainWindow->lastPropertyId, SettingId::kCursorFile);

    // A click on the text of the cell is not a click on the button.
    input.Click(wxPoint(value.x + 10, value.y + value.height / 2));
    ASSERT_TRUE(input.WaitHandled());
    EXPECT_EQ(editor->runs, 1);
    // Space on the selected row runs it as well.
    input.Key("space");
    ASSERT_TRUE(uitest::PumpUntil([&] { return editor->runs == 2; }));
}

TEST_F(OptionsListTest, HighlighterCellsShowTheirSwatchOnlyWhileEnabled)
{
    OpenSettings();
    COptionsList* list = MakeList(SettingId::kVideoGroup);
    // Left click: red at full opacity; the cursor highlighter has no shape ("No").
    CPropRef left(config->FindProp(SettingId::kHighlightLeftClick));
    const wxRect value = list->GetValueRect(left.get());
    // The swatch's centre: 3 pixels in plus half a row height, at mid height. A value rect at
    // (300, 50) with height 24 gives (315, 62).
    const wxPoint swatchCentre(value.x + 3 + value.height / 2, value.y + value.height / 2);
    // Reads one screen pixel through a 1×1 grab.
    auto pixel = [](wxPoint at) {
        const wxImage grab = uitest::GrabScreen(wxRect(at, wxSize(1, 1)));
        return wxColour(grab.GetRed(0, 0), grab.GetGreen(0, 0), grab.GetBlue(0, 0));
    };
    EXPECT_EQ(pixel(swatchCentre), wxColour(255, 0, 0));
    EXPECT_EQ(list->FindRow(SettingId::kHighlightLeftClick)->GetValueAsString(), wxS("Rings"));
    EXPECT_EQ(list->FindRow(SettingId::kHighlightCursor)->GetValueAsString(), wxS("No"));

    // Half opacity shows as a lighter tint over white.
    CAppBrush brush = left->GetBrush();
    brush.opacity = 0.5;
    left->SetBrush(brush);
    list->RecalcLayout();
    list->RedrawNow();
    // Red at half opacity over white: red stays 255, while green and blue become 0·0.5 + 255·0.5 =
    // 127.5, shown as 128.
    ASSERT_TRUE(uitest::PumpUntil([&] { return pixel(swatchCentre) == wxColour(255, 128, 128); }, 3000))
        << pixel(swatchCentre).GetAsString().ToStdString();

    // Without cursor capture the highlighters are disabled: an empty frame, no colour.
    CPropRef capture(config->FindProp(SettingId::kCaptureCursor));
    // Turns cursor capture off, which disables every highlighter row.
    static_cast<CBoolProp*>(capture.get())->Toggle();
    ASSERT_FALSE(list->FindRow(SettingId::kHighlightLeftClick)->IsEnabled());
    list->RedrawNow();
    ASSERT_TRUE(uitest::PumpUntil([&] { return pixel(swatchCentre) != wxColour(255, 128, 128); }, 3000));
    const wxColour inside = pixel(swatchCentre);
    // A loose check: the disabled cell must not still show a strongly red colour.
    EXPECT_FALSE(inside.Red() > 200 && inside.Green() < 160);
    optionstest::SavePicture(list, "list-video-highlighters-disabled.png");
}

// Every page's list is made without the toolkit's complaints about negative
// sizes, and gets its description area with the selected row's text at its
// full height once it has room, also when it was laid out small first (a
// page that is sized only when it is shown, with large fonts).
TEST_F(OptionsListTest, ListsAreMadeWithoutToolkitCriticalsAndKeepTheirDescription)
{
    int criticals = 0;
    // Counts Gtk criticals and warnings. The lambda captures nothing, so it converts to the plain
    // function pointer GLib expects; the counter travels as user data.
    const guint handler = g_log_set_handler(
        "Gtk", static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING),
        [](const gchar*, GLogLevelFlags, const gchar*, gpointer count) { ++*static_cast<int*>(count); }, &criticals);
    OpenSettings();
    // A frame of 160×90 is small enough to lay the list out with too little room first.
    MakeFrame(wxSize(160, 90));
    auto* list = new COptionsList(frame, COptionsListSources{config.get(), workspace.get(), nullptr}, SettingId::kPreferencesGroup, TRUE);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(list, 1, wxEXPAND);
    frame->SetSizer(sizer);
    frame->Layout();
    // Shown, laid out, and what the layout posted handled.
    EXPECT_TRUE(uitest::PumpUntil([&] { return uitest::IsPlaced(list->GetGrid()); }));
    EXPECT_TRUE(uitest::WaitPostsHandled());
    // Removed before the resize, so only warnings raised while the list was built and first laid
    // out are counted.
    g_log_remove_handler("Gtk", handler);
    EXPECT_EQ(criticals, 0);

    frame->SetClientSize(wxSize(640, 620));
    frame->Layout();
    auto* manager = dynamic_cast<wxPropertyGridManager*>(list->GetGrid()->GetParent());
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(manager->HasFlag(wxPG_DESCRIPTION));
    // The height of "jG" covers both ascender and descender, which is the text height the
    // description rule takes.
    const int textHeight = list->GetGrid()->GetTextExtent(wxS("jG")).y;
    const int wanted = COptionsList::ComputeDescriptionHeight(textHeight);
    // A margin of 4 pixels allows for the toolkit's borders around the description box.
    EXPECT_TRUE(uitest::PumpUntil([&] { return std::abs(manager->GetDescBoxHeight() - wanted) <= 4; }, 5000))
        << manager->GetDescBoxHeight() << " instead of " << wanted;

    // Where the fonts are larger than the theme's check boxes, the boxes
    // grow with them: Show Notification Messages' ticked box fills most of a box of the
    // fonts' size with the accent colour.
    if (ScaleToSystemDpi(16) > 16) {
        wxPGProperty* row = list->FindRow(SettingId::kShowNotifications);
        ASSERT_NE(row, nullptr);
        wxPropertyGrid* grid = list->GetGrid();
        grid->EnsureVisible(row);
        const wxColour accent = CModernVisualManager::Get().GetColour(ColorRole::ActiveFrame);
        const int side = ScaleToSystemDpi(16);
        int filled = 0;
        // Counted on the screen once the row has been drawn there.
        EXPECT_TRUE(uitest::PumpUntil([&] {
            // The area starts at the splitter, where the value column and its check box begin. It
            // spans two row heights across and one down, in screen coordinates.
            const wxPoint top = grid->ClientToScreen(
                grid->CalcScrolledPosition(wxPoint(grid->GetSplitterPosition(), row->GetY())));
            const wxImage cell = uitest::GrabScreen(wxRect(top, wxSize(grid->GetRowHeight() * 2, grid->GetRowHeight())));
            filled = 0;
            for (int y = 0; y < cell.GetHeight(); ++y)
                for (int x = 0; x < cell.GetWidth(); ++x)
                    filled += std::abs(cell.GetRed(x, y) - accent.Red()) + std::abs(cell.GetGreen(x, y) - accent.Green()) +
                                  std::abs(cell.GetBlue(x, y) - accent.Blue()) < 40;
            // More than half of the scaled box, for example over 288 pixels when side is 24.
            return filled > side * side / 2;
        })) << "the box stays the theme's size: " << filled << " pixels of the accent";
    }
}

TEST(OptionsListRules, RowHeightAndDescriptionArea)
{
    struct Case {
        int text, icon, height;
    } cases[] = {{13, 16, 24}, {17, 16, 27}, {13, 24, 36}, {20, 20, 30}, {30, 24, 40}};
    for (const Case& c : cases)
        EXPECT_EQ(COptionsList::ComputeRowHeight(c.text, c.icon), c.height) << c.text << "/" << c.icon;
    // A 13-pixel text height gives an 85-pixel description area.
    EXPECT_EQ(COptionsList::ComputeDescriptionHeight(13), 85);
    EXPECT_EQ(SpinUnits(wxS("__ sec")), wxS("sec"));
    // A format with no unit after its field yields an empty string.
    EXPECT_EQ(SpinUnits(wxS("dd")), wxString());
}

}  // namespace
