// The Options view over the real Config and Workspace providers: its pages,
// its profile button and a profile switch from the button's menu, driven
// with real input through XTest.

#include <wx/propgrid/propgrid.h>
#include <wx/sizer.h>

#include "settings/editors/options_page.h"
#include "shell/mainwnd/popup_menus.h"
#include "shell/mainwnd/profile_button.h"
#include "shell/options/options_view.h"
#include "platform/metrics/system_metrics.h"
#include "shell/options/page_list.h"
#include "tests/settings/editors/options_test_support.h"

namespace {

// Builds on OptionsTest, which supplies the config and workspace providers, `frame`, `mainWindow`
// and OpenSettings used by the tests here.
class OptionsViewTest : public optionstest::OptionsTest {
protected:
    // Problems are reported with EXPECT rather than ASSERT, so the view is still returned and the
    // calling test can carry on or fail at its own asserts.
    COptionsView* MakeView()
    {
        frame = new wxFrame(nullptr, wxID_ANY, wxS("Options - Korvel Vantyra"));
        IOptionsContent* content = CreateOptionsView(frame, COptionsViewSources{config.get(), workspace.get(), nullptr});
        EXPECT_NE(content, nullptr);
        // CreateOptionsView hands back the content interface; the tests need the view's own
        // accessors.
        auto* view = static_cast<COptionsView*>(content);
        frame->SetClientSize(view->GetTemplateSize());
        frame->Show();
        EXPECT_TRUE(uitest::WaitViewable(frame));
        // The profile button must be on screen before any test clicks it or moves focus to it.
        EXPECT_TRUE(uitest::PumpUntil([view] { return uitest::IsPlaced(view->GetProfileButton()); }));
        // Whatever the window manager made of the frame's showing has arrived.
        uitest::CXInput input;
        EXPECT_TRUE(input.WaitHandled());
        // The stand-in main window does what the program's does for an open Options window.
        mainWindow->onProfileChanged = [this, view] { view->SetProfileButtonText(config->GetCurrentProfile()); };
        mainWindow->onSettingsApply = [view] { view->ReloadPages(); };
        return view;
    }
};

TEST_F(OptionsViewTest, PagesInTheirOrderEachShowingItsGroup)
{
    OpenSettings();
    COptionsView* view = MakeView();
    const wxString captions[] = {wxS("Preferences"), wxS("Hot-Keys"), wxS("Source"),         wxS("Video"),
                                 wxS("Sound"),       wxS("Output"),   wxS("After recording")};
    const SettingId groups[] = {SettingId::kPreferencesGroup, SettingId::kHotKeysGroup, SettingId::kSourceGroup,
                                SettingId::kVideoGroup,       SettingId::kSoundGroup,   SettingId::kOutputGroup,
                                SettingId::kAfterRecordingGroup};
    // A setting each page must list.
    const SettingId member[] = {SettingId::kShowWidget,   SettingId::kHotKeyRecordPause, SettingId::kRecordingArea,
                                SettingId::kSmoothing,    SettingId::kRecordSound,       SettingId::kFileNaming,
                                SettingId::kOpenHistory};
    // ASSERT rather than EXPECT, because the loop indexes the seven-entry arrays by page number.
    ASSERT_EQ(view->GetPageCount(), 7);
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(captions[i]);
        EXPECT_EQ(view->GetPageCaption(i), captions[i]);
        CBaseOptionsPP* page = view->GetPage(i);
        EXPECT_EQ(page->GetGroupId(), groups[i]);
        // Only the first page, Preferences, is expected to carry workspace settings.
        EXPECT_EQ(page->HasWorkspace() != FALSE, i == 0);
        ASSERT_NE(page->GetList(), nullptr);
        EXPECT_NE(page->GetList()->FindRow(member[i]), nullptr);
        // Nothing of another page.
        EXPECT_EQ(page->GetList()->FindRow(member[(i + 1) % 7]), nullptr);
    }
    EXPECT_EQ(view->GetProfileButton()->GetLabel(), wxS("Default profile"));
    // The list's images must follow the strip chosen for the current small-icon width, as tested
    // in PageStripBySmallIconWidth.
    EXPECT_EQ(view->GetPageList()->GetImageSize(), ChoosePageStrip(GetSystemMetrics(SM_CXSMICON)).imageSize);

    // A click on a page's row in the list shows that page.
    uitest::CXInput input;
    COptionsPageList* pages = view->GetPageList();
    const int rowHeight = pages->GetRowHeight();
    // The click lands in the vertical middle of row 5, Output: with 30-pixel rows, y is 30*5+15 =
    // 165.
    input.ClickClient(pages, wxPoint(40, rowHeight * 5 + rowHeight / 2));
    ASSERT_TRUE(uitest::PumpUntil([view] { return view->GetActivePage() == 5; }));
    EXPECT_TRUE(view->GetPage(5)->IsShownOnScreen());
}

TEST_F(OptionsViewTest, IdealSizeKeepsTheTemplateAndAddsScrollBarRoom)
{
    OpenSettings();
    COptionsView* view = MakeView();
    // Integer division: a 16-pixel small icon gives 16/8 = 2 scroll-bar heights, and a 12-pixel
    // one gives 1.
    const int extra = GetSystemMetrics(SM_CYHSCROLL) * (GetSystemMetrics(SM_CXSMICON) / 8);
    // The frame's border and title size, which is the same at any client size.
    const wxSize decorations = frame->GetSize() - frame->GetClientSize();
    // Whatever size the frame has given its content, the ideal size holds
    // the view's template.
    for (const wxSize client : {wxSize(300, 200), wxSize(1200, 900)}) {
        frame->SetClientSize(client);
        // The view is given the new client size so the check covers both a smaller and a larger
        // frame than the template.
        view->SetSize(frame->GetClientSize());
        const wxSize ideal = view->GetIdealSize();
        EXPECT_EQ(ideal.x, view->GetTemplateSize().x + decorations.x);
        EXPECT_EQ(ideal.y, view->GetTemplateSize().y + decorations.y + extra);
    }
}

TEST_F(OptionsViewTest, AltPAndTabFromThePageListFocusTheProfileButton)
{
    OpenSettings();
    COptionsView* view = MakeView();
    uitest::CXInput input;
    COptionsList* list = view->GetPage(0)->GetList();
    input.ClickClient(list->GetGrid(), wxPoint(20, 10));
    // Focus is set as well as clicked, so the test starts from the grid whatever the click itself
    // did.
    list->GetGrid()->SetFocus();
    ASSERT_TRUE(uitest::PumpUntil([&] { return wxWindow::FindFocus() == list->GetGrid(); }));
    // Alt+P must move focus to the profile button even from inside the property grid.
    input.Key("p", {"alt"});
    ASSERT_TRUE(uitest::PumpUntil([&] { return wxWindow::FindFocus() == view->GetProfileButton(); }));

    view->GetPageList()->SetFocus();
    ASSERT_TRUE(uitest::PumpUntil([&] { return wxWindow::FindFocus() == view->GetPageList(); }));
    input.Key("Tab");
    ASSERT_TRUE(uitest::PumpUntil([&] { return wxWindow::FindFocus() == view->GetProfileButton(); }));
}

TEST_F(OptionsViewTest, ProfileSwitchFromTheButtonMenuRefillsThePages)
{
    OpenSettings();
    // The new profile gets notifications turned off, and Default profile is selected again, so the
    // two profiles differ in that one row and the view opens on Default.
    ASSERT_TRUE(config->CloneProfile(wxS("Quiet & Small")));
    ASSERT_TRUE(config->SelectProfile(wxS("Quiet & Small"), TRUE, FALSE));
    config->SetBool(SettingId::kShowNotifications, FALSE);
    ASSERT_TRUE(config->SelectProfile(wxS("Default profile"), TRUE, FALSE));
    COptionsView* view = MakeView();
    COptionsList* list = view->GetPage(0)->GetList();
    ASSERT_TRUE(list->FindRow(SettingId::kShowNotifications)->GetValue().GetBool());
    // A selected row that is not the first lets the test see that the reload resets the selection.
    list->GetGrid()->SelectProperty(list->FindRow(SettingId::kShowNotifications));

    // The menu lists the profiles first: the second item is the other profile.
    uitest::CXInput input;
    uitest::CUiScript script;
    // The keys are sent only once the menu is open and has keyboard grab, since keys sent earlier
    // would reach the wrong window.
    script.Then("menu open and holding the keyboard", [] { return IsPopupMenuOpen() && uitest::IsPopupMenuReady(); },
                [&input] {
            input.Key("Down");
            input.Key("Down");
            input.Key("Return");
        });
    script.Start();
    input.ClickWindow(view->GetProfileButton());
    // The menu is driven with real input through the window manager, hence the long 15000 ms
    // limit.
    ASSERT_TRUE(uitest::PumpUntil([&] { return script.Done() && !IsPopupMenuOpen(); }, 15000)) << script.Failure();
    ASSERT_TRUE(uitest::PumpUntil([&] { return config->GetCurrentProfile() == wxS("Quiet & Small"); }));
    // The label doubles the ampersand so it is shown as a literal character rather than as a
    // mnemonic.
    EXPECT_EQ(view->GetProfileButton()->GetLabel(), wxS("Quiet && Small"));
    // Fetched again, because the reload may have replaced the page's list.
    list = view->GetPage(0)->GetList();
    EXPECT_FALSE(list->FindRow(SettingId::kShowNotifications)->GetValue().GetBool());
    wxPropertyGridIterator first = list->GetGrid()->GetIterator(wxPG_ITERATE_VISIBLE);
    ASSERT_FALSE(first.AtEnd());
    // After the switch, the selection is back on the first visible row.
    EXPECT_EQ(list->GetGrid()->GetSelection(), *first);
    // The switch must have gone through the main window's apply path at least once, which is what
    // reloads the pages.
    EXPECT_GE(mainWindow->settingsApply, 1);
}

TEST(OptionsViewRules, PageStripBySmallIconWidth)
{
    // Each case gives a small-icon width and the expected strip: widths up to 19 give 508/32/150,
    // widths 20 to 23 give 509/40/190, and widths from 24 give 510/48/230, with both edges of each
    // band tested.
    struct Case {
        int width;
        UINT id;
        int size, list;
    } cases[] = {{12, 508, 32, 150}, {16, 508, 32, 150}, {19, 508, 32, 150}, {20, 509, 40, 190},
                 {23, 509, 40, 190}, {24, 510, 48, 230}, {32, 510, 48, 230}};
    for (const Case& c : cases) {
        const PageStripChoice strip = ChoosePageStrip(c.width);
        EXPECT_EQ(strip.resourceId, c.id) << c.width;
        EXPECT_EQ(strip.imageSize, c.size) << c.width;
        EXPECT_EQ(strip.listWidth, c.list) << c.width;
    }
}

}  // namespace
