// The recording folder's chooser over real settings: the recent folders as
// rows, a click ending the dialog with that row's folder, a choice that
// carries its own copy of the path, Browse cancelled keeping the dialog, and
// a browsed folder that is already listed keeping its pinned flag.

#include <wx/button.h>

#include "platform/core/sync.h"
#include "settings/model/path_props.h"
#include "settings/row_editors/recent_folders_list.h"
#include "settings/row_editors/select_folder_dlg.h"
#include "tests/settings/row_editors/row_editor_test_support.h"

using namespace uitest;
using namespace rowtest;

namespace {

CSelectFolderDlg* OpenDialog()
{
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<CSelectFolderDlg*>(w); dialog && dialog->IsModal())
            return dialog;
    return nullptr;
}

bool DialogReady()
{
    CSelectFolderDlg* dialog = OpenDialog();
    return dialog && dialog->IsActive() && IsPlaced(dialog->GetList()) && IsPlaced(dialog->GetBrowseButton());
}

class FolderEditorTest : public RowEditorTest {
protected:
    void SetUp() override
    {
        RowEditorTest::SetUp();
        first = dir / "Clips";
        second = dir / "Demo";
        fs::create_directories(first);
        fs::create_directories(second);
        setting = dynamic_cast<CRecFolderProp*>(props->FindProp(SettingId::kRecordingFolder));
        ASSERT_NE(setting, nullptr);
        ASSERT_TRUE(setting->SetFolder(W(first), TRUE));
        ASSERT_TRUE(setting->SetFolder(W(second), FALSE));
    }
    void TearDown() override
    {
        if (setting)
            setting->Release();
        RowEditorTest::TearDown();
    }
    // The middle of a row of the open dialog's list, on the screen.
    wxPoint RowPoint(int row) const
    {
        CRecentFoldersListBox* rows = OpenDialog()->GetList();
        const wxRect r = rows->GetScreenRect();
        return wxPoint(r.x + r.width / 2, r.y + rows->GetRowHeight() * row + rows->GetRowHeight() / 2);
    }

    fs::path first, second;
    CRecFolderProp* setting = nullptr;
    CXInput input;
};

}  // namespace

TEST_F(FolderEditorTest, TheListShowsTheHistoryAndAClickEndsWithThatFolder)
{
    std::vector<wxString> rows;
    int selected = -2;
    wxString caption;
    CUiScript script;
    script.Then("dialog shown", DialogReady,
                [&] {
                    CSelectFolderDlg* dialog = OpenDialog();
                    caption = dialog->GetTitle();
                    for (int i = 0; i < dialog->GetList()->GetCount(); ++i)
                        rows.push_back(dialog->GetList()->GetText(i));
                    selected = dialog->GetList()->GetSelection();
                    SavePicture(dialog, "select-folder.png");
                    input.Click(RowPoint(2));
                });
    script.Start();
    CRecFolderRowEditor editor;
    EXPECT_TRUE(editor.Edit(list, ValueRect(), *setting));
    EXPECT_EQ(script.Failure(), "");

    EXPECT_EQ(caption, setting->GetName()) << "the caption is the setting's name";
    const std::vector<wxString> expected{
        "My Vantyrals\n" + W(dir / "Videos"),
        "Demo\n" + W(second),
        "Clips\n" + W(first),
    };
    EXPECT_EQ(rows, expected) << "built-in first, then the most recent";
    EXPECT_EQ(selected, 1) << "the current folder is selected";
    EXPECT_EQ(setting->FormatValue(), W(first));

    props->SaveFile(FALSE);
    const std::string xml = ReadBytes(configFile);
    EXPECT_NE(xml.find("value=\"" + first.string() + "\""), std::string::npos) << xml;
}

// The chooser cancelled: the dialog stays with its choice. Then a choice
// whose list is refilled before the dialog hears of it still ends the dialog
// with the chosen folder.
TEST_F(FolderEditorTest, BrowseCancelledKeepsTheDialogAndAChoiceCarriesItsPath)
{
    bool stayed = false;
    wxString before;
    CUiScript script;
    script.Then("dialog shown", DialogReady, [&] { input.ClickWindow(OpenDialog()->GetBrowseButton()); })
        .Then("chooser up", IsFileChooserReady, [&] { input.Key("Escape"); })
        .Then("chooser gone", [] { return !IsFileChooserShown() && DialogReady(); },
              [&] {
                  CSelectFolderDlg* dialog = OpenDialog();
                  stayed = dialog->IsModal();
                  before = dialog->GetChosenFolder();
                  const wxString path = dialog->GetList()->GetItem(2)->GetPath();
                  dialog->GetList()->ChooseFolder(path);
                  dialog->GetList()->FillList(nullptr, wxString());
              });
    script.Start();
    CRecFolderRowEditor editor;
    EXPECT_TRUE(editor.Edit(list, ValueRect(), *setting));
    EXPECT_EQ(script.Failure(), "");
    EXPECT_TRUE(stayed);
    EXPECT_EQ(before, W(second));
    EXPECT_EQ(setting->FormatValue(), W(first));
}

// Browsing to the pinned folder (the chooser opens in the current folder
// and takes it) moves it to the front of the user folders, still pinned.
TEST_F(FolderEditorTest, BrowsingToAListedFolderKeepsItsPinnedFlag)
{
    ASSERT_TRUE(setting->SetString(W(first)));
    ASSERT_EQ(setting->GetHistory()[1].GetPath(), W(second));
    CUiScript script;
    unsigned long long lastReturn = 0;
    script.Then("dialog shown", DialogReady, [&] { input.ClickWindow(OpenDialog()->GetBrowseButton()); })
        .Then("chooser up", IsFileChooserReady, [] {})
        // The user presses Return until the chooser takes the folder.
        .Then("accepted",
              [&] {
                  if (!IsFileChooserShown())
                      return true;
                  if (GetTickCount64Ms() - lastReturn > 500) {
                      input.Key("Return");
                      lastReturn = GetTickCount64Ms();
                  }
                  return false;
              },
              [] {});
    script.Start();
    CRecFolderRowEditor editor;
    EXPECT_FALSE(editor.Edit(list, ValueRect(), *setting)) << "the same folder again";
    EXPECT_EQ(script.Failure(), "");
    const std::vector<CRecFolderHistoryItem>& history = setting->GetHistory();
    ASSERT_EQ(history.size(), 3u);
    EXPECT_EQ(history[1].GetPath(), W(first));
    EXPECT_TRUE(history[1].IsPinned());
    EXPECT_EQ(history[2].GetPath(), W(second));
    EXPECT_FALSE(history[2].IsPinned());
}

// The keyboard: Down moves the selection, Enter chooses the selected row.
TEST_F(FolderEditorTest, EnterChoosesTheSelectedRow)
{
    CUiScript script;
    script.Then("dialog shown", [] { return DialogReady() && OpenDialog()->GetList()->HasFocus(); },
                [&] { input.Key("Down"); })
        .Then("last row selected", [] { return OpenDialog()->GetList()->GetSelection() == 2; },
              [&] { input.Key("Return"); });
    script.Start();
    CRecFolderRowEditor editor;
    EXPECT_TRUE(editor.Edit(list, ValueRect(), *setting));
    EXPECT_EQ(script.Failure(), "");
    EXPECT_EQ(setting->FormatValue(), W(first));
}

// A folder listed twice gets one row; a folder whose name differs only in
// letter case is another folder and gets its own.
TEST_F(FolderEditorTest, RowsAreOnePerFolder)
{
    auto* rows = new CRecentFoldersListBox(frame, wxID_ANY);
    EXPECT_EQ(rows->AddFolderItem(CRecFolderHistoryItem(W(second), FALSE, wxString())), 0);
    EXPECT_EQ(rows->AddFolderItem(CRecFolderHistoryItem(W(second), TRUE, wxString())), -1);
    EXPECT_EQ(rows->AddFolderItem(CRecFolderHistoryItem(W(dir / "demo"), FALSE, wxString())), 1);
    EXPECT_EQ(rows->GetCount(), 2);
    EXPECT_FALSE(rows->GetItem(0)->IsPinned()) << "the first entry's row stays";
}
