// The profile-name dialog with typed keys: OK follows whether the name holds
// more than blanks, and the name comes back as typed.

#include <wx/button.h>
#include <wx/textctrl.h>

#include "settings/row_editors/profile_name_dlg.h"
#include "tests/settings/row_editors/row_editor_test_support.h"

using namespace uitest;

namespace {

// Looks among the top-level windows for the profile-name dialog while it runs modally; the
// script's conditions call this repeatedly, so it gives null before the dialog appears and again
// after it closes.
CProfileName* OpenDialog()
{
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<CProfileName*>(w); dialog && dialog->IsModal())
            return dialog;
    return nullptr;
}

// These two read the open dialog and do not check for null, so they are only used in steps that
// come after the "dialog shown" condition has already found the dialog.
bool OkEnabled() { return OpenDialog()->GetOkButton()->IsEnabled(); }
wxString Typed() { return OpenDialog()->GetNameEdit()->GetValue(); }

class ProfileNameTest : public CUiTestWithMainWindow {
protected:
    CXInput input;
};

}  // namespace

TEST_F(ProfileNameTest, OkFollowsTheTrimmedTextAndTheNameComesBackAsTyped)
{
    // Each flag starts at the value its EXPECT below rejects (enabledForBlanks true, the others
    // false), so a step that never runs makes the test fail instead of passing silently.
    bool enabledAtOpen = false, enabledForBlanks = true, enabledForLetter = false;
    wxString caption;
    CUiScript script;
    // These steps run while AskProfileName below is blocked in its modal loop; each step waits for
    // its condition before it acts, so the keys reach the dialog in order.
    script
        .Then("dialog shown",
              [] { return OpenDialog() && OpenDialog()->IsActive() && OpenDialog()->GetNameEdit()->HasFocus(); },
              [&] {
                  caption = OpenDialog()->GetTitle();
                  enabledAtOpen = OkEnabled();
                  input.Type("   ");  // replaces the selected name
              })
        .Then("blanks typed", [] { return Typed() == "   "; },
              [&] {
                  enabledForBlanks = OkEnabled();
              })
        .Then("blanks handled", [&] { return input.WaitHandled(); },
              [&] {
                  rowtest::SavePicture(OpenDialog(), "profile-name-blank.png");
                  input.Type("a");
              })
        .Then("letter typed", [] { return Typed() == "   a"; },
              [&] {
                  enabledForLetter = OkEnabled();
                  // Ctrl+A selects the whole field, so " Work " replaces "   a" instead of being
                  // appended, which the next condition checks.
                  input.Key("a", {"ctrl"});
                  input.Type(" Work ");
              })
        .Then("name typed", [] { return Typed() == " Work "; },
              [&] { input.ClickWindow(OpenDialog()->GetOkButton()); });
    // Started before the modal call, because AskProfileName only returns once a step closes the
    // dialog.
    script.Start();
    CProfileNameDialog ask;
    wxString name;
    EXPECT_TRUE(ask.AskProfileName(nullptr, wxS("Default"), &name));
    EXPECT_EQ(script.Failure(), "");
    EXPECT_EQ(caption, "Profile Name");
    EXPECT_TRUE(enabledAtOpen);
    EXPECT_FALSE(enabledForBlanks);
    EXPECT_TRUE(enabledForLetter);
    EXPECT_EQ(name, " Work ") << "handed back with both blanks";
}

TEST_F(ProfileNameTest, CancelGivesNoName)
{
    CUiScript script;
    script.Then("dialog shown", [] { return OpenDialog() && OpenDialog()->IsActive(); },
                [&] { input.Key("Escape"); });
    script.Start();
    CProfileNameDialog ask;
    wxString name = wxS("untouched");
    // Escape closes the dialog; the call returns false and leaves the out-parameter as it was,
    // which the "untouched" value shows.
    EXPECT_FALSE(ask.AskProfileName(nullptr, wxS("Default"), &name));
    EXPECT_EQ(script.Failure(), "");
    EXPECT_EQ(name, "untouched");
}
