/*
 * Tests the app's file and folder choosers on GTK in three ways. One check maps a filter string
 * and a path to a 1-based filter index, and another checks that the case-blind patterns built for
 * GTK accept any letter case. The live tests start a CUiScript before the blocking BrowseForFile
 * or PickFolder call. Each script step waits for a condition read from the GTK toplevels, such as
 * focus, location text or the shown folder, and then sends keys through CXInput. The fixture makes
 * a recordings folder under home holding clip.WMV, whose upper-case extension the filters must
 * accept.
 */
#include <fstream>

#include <wx/filefn.h>
#include <wx/frame.h>
#include <wx/toplevel.h>

#include "foundation/common/path_spec.h"
#include "foundation/ui/dialog_ids.h"
#include "foundation/ui/file_dialog.h"
#include "foundation/ui/modal_registry.h"
#include "platform/core/sync.h"
#include "platform/gtk/window_bridge.h"
#include "platform/messages/message_loop.h"
#include "tests/foundation/ui/ui_test_support.h"
#include "tests/support/retry.h"

// GTK headers last.
#include <gtk/gtk.h>

using namespace uitest;

namespace {

TEST(FindFilterIndex, MatchesTheLowerCasePatternExactly)
{
    // Both filter strings end in "||". The cases below expect the 1-based index of the filter
    // whose pattern matches the path, 0 for a path without extension, and -1 when nothing matches
    // or the string cannot be read.
    const wxString recordings = "Screen Recordings (*.wmv)|*.wmv||";
    const wxString two = "Pictures (*.png)|*.png|Cursors (*.cur)|*.cur||";
    struct Case {
        wxString filter;
        wxString path;
        int expected;
    };
    // An upper-case path matches the lower-case pattern (1), but an upper-case pattern matches
    // nothing (-1). "arrow.cur" finds the second filter (2). The "Broken" string, whose first
    // entry has an empty pattern, gives -1 even though *.png follows.
    const Case cases[] = {
        {recordings, "/home/u/a.wmv", 1},
        {recordings, "/home/u/a.WMV", 1},
        {"Screen Recordings (*.WMV)|*.WMV||", "/home/u/a.WMV", -1},
        {recordings, "/home/u/a", 0},
        {recordings, "/home/u/a.avi", -1},
        {"", "/home/u/a.wmv", -1},
        {two, "/home/u/arrow.cur", 2},
        {"Broken||Pictures (*.png)|*.png||", "/home/u/a.png", -1},
    };
    // The streamed filter and path name the failing case in the test output.
    for (const Case& c : cases)
        EXPECT_EQ(FindFilterIndex(c.filter, CPathSpec(c.path)), c.expected) << c.filter << " / " << c.path;
}

TEST(CaseBlindPattern, LettersMatchEitherCase)
{
    // Each letter outside a bracket set becomes a two-letter set, so "*.wmv" turns into
    // "*.[wW][mM][vV]". Wildcards, digits, '_' and an existing set such as [x-z] are kept as they
    // are.
    EXPECT_EQ(gtkwin::MakeCaseBlindPattern("*.wmv"), "*.[wW][mM][vV]");
    EXPECT_EQ(gtkwin::MakeCaseBlindPattern("a?_[x-z].2"), "[aA]?_[x-z].2");
}


// The text of the chooser's field that has the keyboard.
std::string FocusedChooserText()
{
    // Scans every toplevel window, so if more than one chooser is open the last one found wins.
    // The result is empty when no chooser has an entry in focus.
    std::string text;
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* it = toplevels; it; it = it->next) {
        if (!GTK_IS_FILE_CHOOSER_DIALOG(it->data))
            continue;
        GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(it->data));
        if (focus && GTK_IS_ENTRY(focus))
            text = gtk_entry_get_text(GTK_ENTRY(focus));
    }
    // Frees only the list; the windows in it are not released.
    g_list_free(toplevels);
    return text;
}

// The folder the chooser shows.
std::string ChooserFolder()
{
    std::string folder;
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* it = toplevels; it; it = it->next) {
        if (!GTK_IS_FILE_CHOOSER_DIALOG(it->data))
            continue;
        // GTK allocates a new folder string, which is freed right after copying. A chooser with no
        // current folder is skipped.
        if (gchar* current = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(it->data))) {
            folder = current;
            g_free(current);
        }
    }
    g_list_free(toplevels);
    return folder;
}

// Whether the chooser's location field is open and has the keyboard.
bool LocationFieldFocused()
{
    bool focused = false;
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* it = toplevels; it; it = it->next) {
        if (!GTK_IS_FILE_CHOOSER_DIALOG(it->data))
            continue;
        GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(it->data));
        // ORs over all choosers, so any one focused, visible entry makes the result true.
        focused |= focus && GTK_IS_ENTRY(focus) && gtk_widget_is_visible(focus);
    }
    g_list_free(toplevels);
    return focused;
}

// While the chooser still completes a typed name it may take a Return for
// the completion: the user presses Return until the chooser accepts. The
// Return that the script typed before counts as the first; each further
// one is logged (tests/support/retry.h).
std::function<bool()> ReturnUntilAccepted(CXInput& input)
{
    // input is captured by reference, so the CXInput must outlive the script. presses starts at 1
    // for the Return already typed, and lastPress starts at the time of creation, so the first
    // extra Return comes only after 500 ms. Example: if the chooser accepts after two extra
    // Returns, Report receives 3.
    return [&input, lastPress = GetTickCount64Ms(), presses = 1]() mutable {
        if (!IsFileChooserShown()) {
            testretry::Report("press Return until the chooser accepts", presses, 0, true);
            return true;
        }
        // Sends at most one Return per 500 ms while the chooser stays shown.
        if (GetTickCount64Ms() - lastPress > 500) {
            input.Key("Return");
            lastPress = GetTickCount64Ms();
            ++presses;
        }
        return false;
    };
}

class FileDialogTest : public CUiTestWithMainWindow {
protected:
    void SetUp() override
    {
        CUiTestWithMainWindow::SetUp();
        // The folder is shared by the tests; wxMkdir is only tried when it is missing.
        folder = wxGetHomeDir() + "/recordings";
        if (!wxDirExists(folder))
            wxMkdir(folder);
        // The temporary stream writes one byte and closes at the end of the statement. The file's
        // upper-case extension differs from the filter's *.wmv.
        std::ofstream(wxString(folder + "/clip.WMV").fn_str().data()) << "x";
    }
    wxString folder;
};

}  // namespace

// The chooser's filters take "clip.WMV" for "*.wmv".
TEST_F(FileDialogTest, ChooserFiltersIgnoreLetterCase)
{
    CAppFileDialog dialog(TRUE, "wmv", folder + "/", 0, "Screen Recordings (*.wmv)|*.wmv||", main);
    // The list is new, but its filters stay owned by the chooser, so freeing the list just below
    // leaves filter valid.
    GSList* filters = gtk_file_chooser_list_filters(GTK_FILE_CHOOSER(dialog.GetHandle()));
    ASSERT_EQ(g_slist_length(filters), 1u);
    GtkFileFilter* filter = GTK_FILE_FILTER(filters->data);
    g_slist_free(filters);
    EXPECT_STREQ(gtk_file_filter_get_name(filter), "Screen Recordings (*.wmv)");
    for (const char* name : {"clip.WMV", "clip.wmv", "clip.Wmv"}) {
        // Only the display name is filled in and declared in contains, so the filter is tested on
        // the name alone.
        GtkFileFilterInfo info{};
        info.contains = GTK_FILE_FILTER_DISPLAY_NAME;
        info.display_name = name;
        EXPECT_TRUE(gtk_file_filter_filter(filter, &info)) << name;
    }
    GtkFileFilterInfo other{};
    other.contains = GTK_FILE_FILTER_DISPLAY_NAME;
    other.display_name = "clip.avi";
    EXPECT_FALSE(gtk_file_filter_filter(filter, &other));
}

// A path typed into the chooser is the result; the main window hears of the
// open and the close; the idle pump runs meanwhile.
TEST_F(FileDialogTest, TypedPathIsReturned)
{
    CXInput input;
    int idlePasses = 0;
    // Counts idle passes while the modal chooser runs; the cookie removes the handler once the
    // call returns.
    const int cookie = msgloop::AddIdleHandler([&] { ++idlePasses; });
    CPathSpec path(folder + "/old name.wmv");
    const std::string typed = (folder + "/clip.WMV").utf8_string();
    CUiScript script;
    // Ctrl+L opens the chooser's location field, and the full path is typed into it.
    script.Then("chooser up", IsFileChooserReady, [&] { input.Key("l", {"ctrl"}); })
        .Then("location field open", LocationFieldFocused, [&] { input.Type(typed); })
        // The chooser has followed the typed path into its folder.
        .Then("path in the location field",
              [&] { return FocusedChooserText() == typed && ChooserFolder() == folder.utf8_string(); },
              [&] { input.Key("Return"); })
        .Then("accepted", ReturnUntilAccepted(input), [] {});
    // Started before BrowseForFile, which blocks until the chooser closes, so the steps run while
    // it is up.
    script.Start();
    EXPECT_TRUE(BrowseForFile(path, TRUE, "wmv", "Screen Recordings (*.wmv)|*.wmv||", main, "Open a Recording"));
    msgloop::RemoveIdleHandler(cookie);
    EXPECT_EQ(script.Failure(), "");
    EXPECT_EQ(path.GetFullPath(), folder + "/clip.WMV");
    // The test host logs one entry for the open, TRUE with 1, and one for the close, FALSE with 0.
    const std::vector<std::pair<BOOL, int>> expected{{TRUE, 1}, {FALSE, 0}};
    EXPECT_EQ(TestHost().modalLog, expected);
    EXPECT_GT(idlePasses, 0);
    // The main window is enabled again once the modal chooser is gone.
    EXPECT_TRUE(main->IsEnabled());
}

// Esc: FALSE, and the value is as it was.
TEST_F(FileDialogTest, EscapeChangesNothing)
{
    CXInput input;
    CPathSpec path(folder + "/kept.wmv");
    CUiScript script;
    // The single step presses Escape as soon as the chooser is ready.
    script.Then("chooser up", IsFileChooserReady, [&] { input.Key("Escape"); });
    script.Start();
    EXPECT_FALSE(BrowseForFile(path, FALSE, "wmv", "Screen Recordings (*.wmv)|*.wmv||", main));
    EXPECT_EQ(script.Failure(), "");
    EXPECT_EQ(path.GetFullPath(), folder + "/kept.wmv");

    // Repeats the check for the folder picker with a fresh script, because the first one has
    // already run its step.
    CDirSpec dir(folder);
    CUiScript folderScript;
    folderScript.Then("folder chooser up", IsFileChooserReady, [&] { input.Key("Escape"); });
    folderScript.Start();
    EXPECT_FALSE(PickFolder(dir, main));
    EXPECT_EQ(folderScript.Failure(), "");
    EXPECT_EQ(dir.GetPath(), folder);
}

// A name without extension gets the default one on save; a chooser owned by
// another window is not listed but keeps the idle pump going.
TEST_F(FileDialogTest, SaveAddsTheDefaultExtension)
{
    CXInput input;
    // A second frame owns the chooser, so the host's modal list and log concern main, not this
    // window.
    auto* options = new wxFrame(nullptr, wxID_ANY, "Options", wxPoint(400, 50), wxSize(300, 200));
    options->Show();
    ASSERT_TRUE(WaitViewable(options));
    // The path names only the folder, so the typed name comes with no extension.
    CPathSpec path(folder + "/");
    bool timer = false;
    int listed = -1;
    CUiScript script;
    script.Then("chooser up", IsFileChooserReady,
                [&] {
                    // Both values are read while the chooser is up, because after it closes they
                    // would say nothing about the modal state.
                    timer = IsIdleTimerRunning();
                    listed = g_OpenModalWindows.GetCount();
                    // Ctrl+A selects whatever name the field already holds, so typing replaces it.
                    input.Key("a", {"ctrl"});
                    input.Type("fresh");
                })
        .Then("name typed", [] { return FocusedChooserText() == "fresh"; }, [&] { input.Key("Return"); })
        .Then("accepted", ReturnUntilAccepted(input), [] {});
    script.Start();
    EXPECT_TRUE(BrowseForFile(path, FALSE, "wmv", "Screen Recordings (*.wmv)|*.wmv||", options));
    EXPECT_EQ(script.Failure(), "");
    // "fresh" had no extension, so it gets the default "wmv".
    EXPECT_EQ(path.GetFullPath(), folder + "/fresh.wmv");
    EXPECT_TRUE(timer);
    // A chooser owned by options is not listed in g_OpenModalWindows and logs nothing with the
    // host, yet the idle timer runs.
    EXPECT_EQ(listed, 0);
    EXPECT_TRUE(TestHost().modalLog.empty());
}
