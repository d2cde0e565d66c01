// The output-file choice with its boxes answered in quiet mode (OK, Yes,
// Yes), or read and answered as the user would, and the desktop's choosers
// driven by keys: numbering, the fallback title, a missing folder created,
// an invalid folder, a file where the folder should be and a folder that
// refuses new files sending the user to a chooser with the reason, the
// folder remembered.

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>

#include <wx/button.h>
#include <wx/frame.h>

#include "foundation/common/program_log.h"
#include "foundation/ui/dialog_ids.h"
#include "foundation/ui/message_box.h"
#include "foundation/ui/ui_host.h"
#include "settings/model/path_props.h"
#include "settings/model/rec_settings_props.h"
#include "shell/selection/output_file_choice.h"
#include "tests/foundation/ui/ui_test_support.h"

using namespace uitest;

namespace {

namespace fs = std::filesystem;

class OutputFileChoiceTest : public CUiTest {
protected:
    void SetUp() override
    {
        CUiTest::SetUp();
        g_bQuietMode = TRUE;
        char name[] = "/tmp/vantyra-choice-XXXXXX";
        root = ::mkdtemp(name);
        main = new wxFrame(nullptr, wxID_ANY, "main", wxPoint(100, 100), wxSize(300, 200));
        main->Show();
        TestHost().mainWindow = main;
        ASSERT_TRUE(WaitViewable(main));
    }
    void TearDown() override
    {
        g_bQuietMode = FALSE;
        main->Destroy();
        fs::remove_all(root);
        CUiTest::TearDown();
    }
    void Touch(const std::string& path) { std::ofstream(path) << "old"; }
    std::set<std::string> Entries(const std::string& folder) const
    {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.insert(entry.path().filename().string());
        return names;
    }
    wxString W(const std::string& text) const { return wxString::FromUTF8(text); }

    // The program's message box that has the keyboard now, if any.
    static CAppMessageBox* OpenBox()
    {
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* box = dynamic_cast<CAppMessageBox*>(w);
                box && box->IsModal() && IsWindowViewable(box) && box->IsActive())
                return box;
        return nullptr;
    }
    static void Click(CXInput& input, CAppMessageBox* box, int id)
    {
        for (wxButton* button : box->GetButtons())
            if (button->GetId() == id)
                input.ClickWindow(button);
    }
    // Adds to the script: the box with `buttons` buttons, once it has the
    // keyboard, is read into `text` and answered OK; the folder chooser that
    // follows is cancelled. `chooserFirst` tells whether a chooser was
    // already shown when the box was read.
    static void ReadBoxThenCancelTheChooser(CUiScript& script, CXInput& input, size_t buttons, wxString* text,
                                            bool* chooserFirst = nullptr)
    {
        script
            .Then("box", [buttons] { return OpenBox() && OpenBox()->GetButtons().size() == buttons; },
                  [&input, text, chooserFirst] {
                      if (chooserFirst)
                          *chooserFirst = IsFileChooserShown();
                      *text = OpenBox()->GetClipboardText();
                      Click(input, OpenBox(), IDOK);
                  })
            .Then("chooser up", IsFileChooserReady, [&input] { input.Key("Escape"); });
    }

    std::string root;
    wxFrame* main = nullptr;
};

// Automatic naming: a taken name is numbered, an empty or unusable title
// becomes the default prefix; nothing new is left in the folder.
TEST_F(OutputFileChoiceTest, AutomaticNamesAreNumberedAndFallBack)
{
    Touch(root + "/Vantyr 12-05-26.wmv");
    Touch(root + "/Vantyr 12-05-26 001.wmv");
    struct Case {
        wxString title;
        wxString expected;
    } cases[] = {
        {"Vantyr 12-05-26", "Vantyr 12-05-26 002.wmv"},
        {"", "Vantyr.wmv"},
        {"///", "Vantyr.wmv"},
        {"Fresh", "Fresh.wmv"},
        {".hidden", "hidden.wmv"},  // never a hidden file
        {wxString('x', 300), wxString('x', 247) + ".wmv"},  // shortened, with a notice
    };
    const std::set<std::string> before = Entries(root);
    for (const Case& c : cases) {
        wxString path, folder = W(root), title = c.title;
        EXPECT_TRUE(PrepareOutputFile(main, TRUE, &path, FALSE, &folder, &title, "wmv", wxString(), nullptr))
            << c.title;
        EXPECT_EQ(path, W(root) + "/" + c.expected) << c.title;
        EXPECT_EQ(folder, W(root));
        EXPECT_EQ(title + ".wmv", c.expected);
    }
    EXPECT_EQ(Entries(root), before);
}

// A missing folder chain is created (the quiet Yes); the folder is then
// remembered in the Recording Folder setting.
TEST_F(OutputFileChoiceTest, MissingFolderIsCreatedAndRemembered)
{
    CRecSettingsProps config;
    config.SetFolders(W(root), W(root));
    ASSERT_TRUE(config.Open(W(root + "/Config.xml"), "Korvel Vantyra", "3.4.0"));
    const std::string missing = root + "/a/b/c";
    wxString path, folder = W(missing), title = "Clip";
    EXPECT_TRUE(PrepareOutputFile(main, FALSE, &path, FALSE, &folder, &title, "wmv", wxString(), &config));
    EXPECT_EQ(path, W(missing + "/Clip.wmv"));
    EXPECT_TRUE(fs::is_directory(missing));
    EXPECT_TRUE(Entries(missing).empty());
    EXPECT_EQ(config.GetRecordingFolder(), W(missing));
    config.SaveFinal();
}

// A folder that is no valid path, or that refuses a new file, sends the user
// to a chooser (after the quiet OK or Yes); cancelling it gives up with no
// path.
TEST_F(OutputFileChoiceTest, BadFoldersLeadToAChooserAndCancelGivesUp)
{
    struct Case {
        const char* what;
        std::string folder;
    } cases[] = {
        {"invalid path", root + "/bad*name"},
        // Nothing can be created here, not even by root.
        {"refuses files", "/proc"},
    };
    CXInput input;
    for (const Case& c : cases) {
        CUiScript script;
        bool chooserShown = false;
        script.Then("chooser up", IsFileChooserReady, [&] {
            chooserShown = true;
            input.Key("Escape");
        });
        script.Start();
        wxString path = "unchanged", folder = W(c.folder), title = "Clip";
        EXPECT_FALSE(PrepareOutputFile(main, TRUE, &path, FALSE, &folder, &title, "wmv", wxString(), nullptr))
            << c.what;
        EXPECT_EQ(script.Failure(), "") << c.what;
        EXPECT_TRUE(chooserShown) << c.what;
        EXPECT_TRUE(path.empty()) << c.what << ": " << path;
    }
    EXPECT_FALSE(fs::exists(root + "/bad*name"));
}

// Yes to creating a folder that cannot be made: the box says why (here a
// file stands where a folder of the chain should be) before the folder
// chooser asks for another one.
TEST_F(OutputFileChoiceTest, AFolderThatCannotBeCreatedIsExplainedBeforeTheChooser)
{
    g_bQuietMode = FALSE;
    Touch(root + "/plain file");
    const std::string missing = root + "/plain file/Vantyra Videos";
    CXInput input;
    wxString explanation;
    bool chooserBeforeExplanation = false;
    CUiScript script;
    script.Then("question", [] { return OpenBox() && OpenBox()->GetButtons().size() == 3; },
                [&] { Click(input, OpenBox(), IDYES); });
    ReadBoxThenCancelTheChooser(script, input, 1, &explanation, &chooserBeforeExplanation);
    script.Start();
    wxString path, folder = W(missing), title = "Clip";
    EXPECT_FALSE(PrepareOutputFile(main, TRUE, &path, FALSE, &folder, &title, "wmv", wxString(), nullptr));
    EXPECT_EQ(script.Failure(), "");
    EXPECT_FALSE(chooserBeforeExplanation);
    EXPECT_TRUE(explanation.Contains(W("Unable to create the folder \"" + missing + "\""))) << explanation;
    EXPECT_TRUE(explanation.Contains(wxString::FromUTF8(std::strerror(ENOTDIR)))) << explanation;
}

// A folder setting that names a file is no missing folder to create: the
// box says it is a file, and OK leads to the folder chooser.
TEST_F(OutputFileChoiceTest, AFolderThatIsAFileIsCalledAFile)
{
    g_bQuietMode = FALSE;
    const std::string file = root + "/Vantyra Videos";
    Touch(file);
    CXInput input;
    wxString text;
    CUiScript script;
    ReadBoxThenCancelTheChooser(script, input, 2, &text);
    script.Start();
    wxString path, folder = W(file), title = "Clip";
    EXPECT_FALSE(PrepareOutputFile(main, TRUE, &path, FALSE, &folder, &title, "wmv", wxString(), nullptr));
    EXPECT_EQ(script.Failure(), "");
    EXPECT_TRUE(text.Contains(W("The specified folder \"" + file + "\" is a file.\nPlease choose a different folder.")))
        << text;
    EXPECT_FALSE(text.Contains("does not exist")) << text;
    EXPECT_TRUE(fs::is_regular_file(file));
}

// A folder where no file can be created (here a read-only file system; the
// tests run as root, whom permissions do not stop): the box says why under
// its own text, the log keeps it, and No gives up.
TEST_F(OutputFileChoiceTest, AFolderThatTakesNoFileSaysWhyAndLogsIt)
{
    g_bQuietMode = FALSE;
    const std::string folder = root + "/read-only";
    fs::create_directories(folder);
    ASSERT_EQ(::mount("tmpfs", folder.c_str(), "tmpfs", MS_RDONLY, "size=1m"), 0)
        << "cannot mount a read-only tmpfs on " << folder << " (needs root): " << std::strerror(errno);
    struct Unmount {
        std::string folder;
        ~Unmount() { ::umount2(folder.c_str(), MNT_DETACH); }
    } unmount{folder};
    const std::string logFile = root + "/Vantyra.log";
    ASSERT_TRUE(OpenProgramLog(W(logFile)));

    CXInput input;
    wxString text;
    CUiScript script;
    script.Then("box", [&] { return OpenBox() != nullptr; },
                [&] {
                    text = OpenBox()->GetClipboardText();
                    Click(input, OpenBox(), IDNO);
                });
    script.Start();
    wxString path, folderText = W(folder), title = "Clip";
    EXPECT_FALSE(PrepareOutputFile(main, TRUE, &path, FALSE, &folderText, &title, "wmv", wxString(), nullptr));
    CloseProgramLog();
    EXPECT_EQ(script.Failure(), "");
    EXPECT_TRUE(path.empty());
    const std::string reason = std::strerror(EROFS);
    EXPECT_TRUE(text.Contains(W("Unable to create the \"" + folder + "/Clip.wmv\"!\nPlease choose a different "
                                "location.\n\n" + reason + ".")))
        << text;
    std::ifstream log(logFile);
    const std::string logged((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(logged.find(" Unable to create the recording's file " + folder + "/Clip.wmv: " + reason + "\n"),
              std::string::npos)
        << logged;
}

}  // namespace
