// The Capture History's grid as a real window on the test display, driven
// through XTest: the groups it shows, Enter and a double click starting the
// default application (a desktop entry in private XDG folders whose program
// records its arguments), the context menu copying paths and showing a
// recording in a stand-in file manager on a private session bus, the search
// with its two Escapes, the tooltip of a real recording, and a drag out to a
// drop target.

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/dnd.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "foundation/common/path_spec.h"
#include "foundation/common/program_log.h"
#include "foundation/ui/app_dialog.h"
#include "foundation/ui/dialog_ids.h"
#include "foundation/ui/notification.h"
#include "history/grid/drag_files.h"
#include "history/grid/rec_history_wnd.h"
#include "history/model/history_file.h"
#include "platform/gio/file_uri.h"
#include "settings/model/workspace_props.h"
#include "tests/support/fake_desktop.h"
#include "tests/foundation/ui/ui_test_support.h"
#include "tests/recording/wmv/wmv_test_support.h"

// Toolkit headers last: their macros clash with the test framework's names.
#include <gio/gio.h>
#include <gtk/gtk.h>

namespace fs = std::filesystem;

namespace {

const wxString kProduct = wxS("Korvel Vantyra");

void WriteText(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// A default player for recordings in private XDG folders.
[[maybe_unused]] testing::Environment* const g_environment = testing::AddGlobalTestEnvironment(
    new fakedesktop::CPrivateXdgEnvironment(VANTYRA_ARG_RECORD, {{"vantyra-test-player.desktop", "Test Player",
                                                                  "%F", "video/x-ms-wmv", true}}));

// Whether one of the toolkit's popup menus has the input now.
bool IsMenuTracking()
{
    GtkWidget* grab = gtk_grab_get_current();
    return grab && GTK_IS_MENU(grab) && gtk_widget_get_mapped(grab);
}

std::string ReadClipboard()
{
    gchar* text = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
    std::string result = text ? text : "";
    g_free(text);
    return result;
}

// Receives what is dropped on it as the raw text/uri-list.
class UriListTarget : public wxDropTarget {
public:
    UriListTarget() : wxDropTarget(new CFileDataObject({})) {}
    wxDragResult OnData(wxCoord, wxCoord, wxDragResult result) override
    {
        if (!GetData())
            return wxDragNone;
        received = static_cast<CFileDataObject*>(GetDataObject())->GetUriList();
        return result;
    }
    std::string received;
};

class HistoryGridTest : public uitest::CUiTest {
protected:
    void SetUp() override
    {
        uitest::CUiTest::SetUp();
        char pattern[] = "/tmp/vantyra-history-grid-XXXXXX";
        dir = mkdtemp(pattern);
        fs::create_directories(dir / "videos");
        frame = new wxFrame(nullptr, wxID_ANY, "history", wxPoint(120, 120), wxSize(420, 480));
        CHistoryWndContext context;
        context.historyFilePath = wxString::FromUTF8((dir / "History.xml").string());
        context.productName = kProduct;
        context.productVersion = wxS("3.4.0");
        context.clock = [this] { return now.GetTime() ? now : CTime::GetCurrentTime(); };
        grid = new CRecHistoryWnd(frame, wxID_ANY, context);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(grid, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Show();
        ASSERT_TRUE(uitest::WaitViewable(frame));
        record = dir / "player.args";
        setenv("VANTYRA_ARG_RECORD", record.c_str(), 1);
        // The rows' mouse events, for the report of a click that did not
        // take effect.
        for (const auto type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_ENTER_WINDOW,
                                wxEVT_LEAVE_WINDOW, wxEVT_MOTION})
            grid->GetRowsWindow()->Bind(type, [this](wxMouseEvent& event) {
                event.Skip();
                const wxEventType t = event.GetEventType();
                const char* name = t == wxEVT_LEFT_DOWN      ? "down"
                                   : t == wxEVT_LEFT_UP      ? "up"
                                   : t == wxEVT_LEFT_DCLICK  ? "double"
                                   : t == wxEVT_ENTER_WINDOW ? "enter"
                                   : t == wxEVT_LEAVE_WINDOW ? "leave"
                                                             : "motion";
                rowEvents += wxString::Format("  %s at %d,%d%s, %lld ms\n", name, event.GetPosition().x,
                                              event.GetPosition().y, event.LeftIsDown() ? " (left down)" : "",
                                              wxGetLocalTimeMillis().GetValue() % 100000);
            });
    }
    void TearDown() override
    {
        frame->Destroy();
        uitest::PumpUntil([this] { return wxTopLevelWindows.GetCount() == 0; }, 5000);
        fs::remove_all(dir);
        uitest::CUiTest::TearDown();
    }

    fs::path Video(const std::string& name)
    {
        const fs::path path = dir / "videos" / name;
        if (!fs::exists(path))
            WriteText(path, "recording " + name);
        return path;
    }
    static wxString W(const fs::path& path) { return wxString::FromUTF8(path.string()); }

    // Lists the recordings through History.xml, as a start does.
    void LoadRecordings(const std::vector<fs::path>& paths)
    {
        std::vector<wxString> list;
        for (const fs::path& p : paths)
            list.push_back(W(p));
        ASSERT_TRUE(WriteHistoryFile(W(dir / "History.xml"), kProduct, wxS("3.4.0"), list));
        grid->LoadState();
        ASSERT_TRUE(uitest::PumpUntil([this] { return uitest::IsPlaced(grid->GetRowsWindow()); }));
        ASSERT_TRUE(uitest::WaitPostsHandled());
    }

    // The screen point at the middle of a shown row's text.
    wxPoint RowPoint(const CHistoryRow* row)
    {
        const wxRect rect = grid->GetRowRect(row);
        EXPECT_FALSE(rect.IsEmpty()) << "the row is not in sight";
        return grid->GetRowsWindow()->ClientToScreen(wxPoint(rect.x + rect.width / 2, rect.y + rect.height / 2));
    }

    // Clicks the recording and waits until it is selected and the rows have
    // the keyboard (the window manager focuses the frame on its own time).
    // The click is handled whole first: the row may have been selected and
    // the rows focused before it, and a next click sent while the window
    // manager still holds this one takes this one's release away (the rows
    // then see the press, a move with the button down, and start a drag).
    void ClickRow(const fs::path& path)
    {
        const long long sent = wxGetLocalTimeMillis().GetValue() % 100000;
        input.Click(RowPoint(grid->FindItemRow(W(path))));
        ASSERT_TRUE(input.WaitHandled());
        ASSERT_TRUE(uitest::PumpUntil([&] {
            return grid->GetSelectedPaths(false) == std::vector<wxString>{W(path)} &&
                   wxWindow::FindFocus() == grid->GetRowsWindow();
        })) << ClickReport(sent);
    }

    std::string ClickReport(long long sent)
    {
        wxString out = wxString::Format("click sent at %lld ms\n", sent);
        for (const wxString& p : grid->GetSelectedPaths(false))
            out += "selected " + p + "\n";
        out += wxWindow::FindFocus() == grid->GetRowsWindow() ? "the rows have the focus\n"
                                                              : "the rows do not have the focus\n";
        return (out + "the rows' events:\n" + rowEvents).utf8_string();
    }
    wxString rowEvents;

    // Brings the pointer to rest on the point. The toolkit hands the program
    // no motion for the move that brings the pointer into a window (only the
    // entry), nor for the first move after a button's release, so the
    // pointer comes in a few pixels left of the point (clear of a tip shown
    // below the pointer's last place) and then moves onto it; both moves
    // are handled before the test looks.
    void RestPointerOn(wxPoint point)
    {
        input.MoveTo(point - wxPoint(3, 0));
        ASSERT_TRUE(input.WaitHandled());
        input.MoveTo(point);
        ASSERT_TRUE(input.WaitHandled());
    }

    // The Down presses that reach the menu entry: the toolkit's menu skips
    // separators and disabled items.
    int DownsTo(int id)
    {
        CShellContextMenu host;
        host.SetFiles(grid->GetSelectedPaths(false));
        int downs = 0;
        for (const CMenuEntry& entry : host.BuildMenu(grid)) {
            if (entry.IsSeparator() || !entry.enabled)
                continue;
            ++downs;
            if (entry.id == id)
                return downs;
        }
        ADD_FAILURE() << "no menu entry " << id;
        return 0;
    }

    // Opens the context menu with the right button on the row and chooses
    // the entry with the keyboard.
    void ChooseFromMenu(const CHistoryRow* row, int id)
    {
        const int downs = DownsTo(id);
        uitest::CUiScript script;
        script.Then("menu open", [] { return IsMenuTracking(); }, [&] {
            for (int i = 0; i < downs; ++i)
                input.Key("Down");
            input.Key("Return");
        });
        script.Start();
        input.Click(RowPoint(row), 3);
        ASSERT_TRUE(uitest::PumpUntil([&] { return script.Done() && !ShellMenuOpen; }, 20000)) << script.Failure();
    }

    fs::path dir;
    fs::path record;
    CTime now;
    wxFrame* frame = nullptr;
    CRecHistoryWnd* grid = nullptr;
    uitest::CXInput input;
};

TEST_F(HistoryGridTest, ShowsTheNewestGroupOpenWithItsFirstRecordingSelected)
{
    const fs::path a = Video("a.wmv"), b = Video("b.wmv"), old = Video("old.wmv");
    CRecordingFile file;
    ASSERT_TRUE(ReadRecordingFile(W(old), &file));
    // "old" was listed when the clock said a year later: it stands in the
    // group of its year, below the one of today.
    now = file.created + CTimeSpan(400, 0, 0, 0);
    ASSERT_NE(grid->AddFile(W(old), TRUE), nullptr);
    now = file.created;
    LoadRecordings({a, b, old});

    const auto& groups = grid->GetList().GetRows().GetGroups();
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0]->GetName(), "Today");
    EXPECT_TRUE(groups[0]->IsExpanded());
    EXPECT_FALSE(groups[1]->IsExpanded());
    EXPECT_EQ(grid->GetSelectedPaths(false), std::vector<wxString>{W(a)});
    ASSERT_TRUE(uitest::PumpUntil([this] { return grid->GetMenuButton()->IsEnabled(); }));

    // A click below the rows keeps the selection; a click on b selects it.
    const wxRect rows = grid->GetRowsWindow()->GetScreenRect();
    input.Click(wxPoint(rows.x + rows.width / 2, rows.GetBottom() - 5));
    // Handled before the next: the window manager, which holds a click on
    // the frame until it has seen it, can lose a second one that comes
    // while it still holds the first.
    ASSERT_TRUE(input.WaitHandled());
    EXPECT_EQ(grid->GetSelectedPaths(false), std::vector<wxString>{W(a)});
    input.Click(RowPoint(grid->FindItemRow(W(b))));
    ASSERT_TRUE(uitest::PumpUntil([&] { return grid->GetSelectedPaths(false) == std::vector<wxString>{W(b)}; }));
    // A click on the group's expander folds it; its recordings lose the selection.
    const wxRect groupRect = grid->GetRowRect(groups[0].get());
    input.Click(grid->GetRowsWindow()->ClientToScreen(wxPoint(groupRect.x + 6, groupRect.y + groupRect.height / 2)));
    ASSERT_TRUE(uitest::PumpUntil([&] { return !groups[0]->IsExpanded(); }));
    EXPECT_TRUE(grid->GetSelectedPaths(false).empty());
    ASSERT_TRUE(uitest::PumpUntil([this] { return !grid->GetMenuButton()->IsEnabled(); }));
}

TEST_F(HistoryGridTest, EnterAndADoubleClickStartTheDefaultApplicationWithTheRecordings)
{
    const fs::path a = Video("a.wmv"), b = Video("b c.wmv");
    LoadRecordings({a, b});
    ClickRow(a);
    ClickRow(b);
    input.Key("Up", {"shift"});
    ASSERT_TRUE(uitest::PumpUntil([&] { return grid->GetSelectedPaths(false).size() == 2; }));
    input.Key("Return");
    ASSERT_TRUE(uitest::PumpUntil([&] { return fs::exists(record); }));
    EXPECT_EQ(fakedesktop::RecordedArguments(record), (std::vector<std::string>{a.string(), b.string()}));

    fs::remove(record);
    input.DoubleClick(RowPoint(grid->FindItemRow(W(b))));
    ASSERT_TRUE(uitest::PumpUntil([&] { return fs::exists(record); }));
    EXPECT_EQ(fakedesktop::RecordedArguments(record), std::vector<std::string>{b.string()});
}

// A recording of a type no application on the desktop opens (the test's
// player takes only video/x-ms-wmv): Enter and the after-recording Play
// (the open operation with the path) say so in a notice, and the program's
// log keeps it with the whole path.
TEST_F(HistoryGridTest, ARecordingNoApplicationOpensIsToldInANoticeAndTheLog)
{
    const fs::path a = Video("take.asf");
    LoadRecordings({a});
    const fs::path log = dir / "Vantyra.log";
    const struct {
        const char* way;
        std::function<void()> open;
    } ways[] = {
        {"Enter", [&] {
             ClickRow(a);
             input.Key("Return");
         }},
        {"Play", [&] { EXPECT_FALSE(grid->OpenFiles(W(a))); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.way);
        CloseNotification();
        CloseProgramLog();
        fs::remove(log);
        ASSERT_TRUE(OpenProgramLog(W(log)));
        way.open();
        ASSERT_TRUE(uitest::PumpUntil([] { return GetCurrentNotification() != nullptr; })) << "no notice";
        EXPECT_TRUE(GetCurrentNotification()->GetKey().StartsWith(wxS("No application is set up to open")))
            << GetCurrentNotification()->GetKey();
        std::ifstream in(log);
        const std::string logged((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(logged.find("No application is set up to open " + a.string() + " (application/vnd.ms-asf)"),
                  std::string::npos)
            << logged;
        EXPECT_FALSE(fs::exists(record)) << "the player took a type it does not know";
    }
    CloseNotification();
    CloseProgramLog();
}

TEST_F(HistoryGridTest, TheContextMenuCopiesPathsAndRemovesRecordings)
{
    const fs::path a = Video("a.wmv"), b = Video("b.wmv"), c = Video("c.wmv");
    LoadRecordings({a, b, c});
    ChooseFromMenu(grid->FindItemRow(W(b)), kMenuCopyPath);
    EXPECT_EQ(ReadClipboard(), b.string());

    ClickRow(a);
    input.Key("Down", {"shift"});
    ASSERT_TRUE(uitest::PumpUntil([&] { return grid->GetSelectedPaths(false).size() == 2; }));
    ChooseFromMenu(grid->FindItemRow(W(a)), kMenuCopyPath);
    EXPECT_EQ(ReadClipboard(), a.string() + "\n" + b.string());

    ChooseFromMenu(grid->FindItemRow(W(a)), kMenuRemoveFromHistory);
    EXPECT_EQ(grid->FindItemRow(W(a)), nullptr);
    EXPECT_EQ(grid->FindItemRow(W(b)), nullptr);
    EXPECT_NE(grid->FindItemRow(W(c)), nullptr);
    EXPECT_TRUE(fs::exists(a)) << "the files stay";
}

TEST_F(HistoryGridTest, AVanishedRecordingLeavesTheListWhenItsMenuIsAskedForAndNoMenuShows)
{
    // Listed from History.xml, then deleted where nobody watches: the
    // watcher is stopped, as if the program had not been running.
    const fs::path a = Video("a.wmv"), b = Video("b.wmv");
    LoadRecordings({a, b});
    grid->GetList().GetWatcher().RemoveAllDirectories();
    ClickRow(a);
    fs::remove(a);
    // Were a menu shown, it would hold the pump until the test gives up.
    input.Key("Menu");
    ASSERT_TRUE(uitest::PumpUntil([&] { return grid->FindItemRow(W(a)) == nullptr; }));
    EXPECT_FALSE(ShellMenuOpen);
    EXPECT_FALSE(IsMenuTracking());
}

TEST_F(HistoryGridTest, OpenFileLocationAsksTheFileManagerToShowTheRecording)
{
    fakedesktop::CFileManager manager;
    ASSERT_TRUE(uitest::PumpUntil([&] { return manager.owned; }));
    const fs::path a = Video("Tom & Jerry.wmv");
    LoadRecordings({a});
    ChooseFromMenu(grid->FindItemRow(W(a)), kMenuOpenFileLocation);
    ASSERT_TRUE(uitest::PumpUntil([&] { return !manager.uris.empty(); }));
    EXPECT_EQ(manager.uris, std::vector<std::string>{gio::FileNameToUri(W(a))});
}

TEST_F(HistoryGridTest, TheSearchFiltersByTitleAndTwoEscapesReturnToTheList)
{
    const fs::path a = Video("Quarterly Review.wmv"), b = Video("notes.wmv");
    LoadRecordings({a, b});
    grid->GetList().CollapseAll();
    wxTextCtrl* edit = grid->GetSearchEdit();
    input.ClickWindow(edit);
    ASSERT_TRUE(uitest::PumpUntil([&] { return wxWindow::FindFocus() == edit; }));
    input.Type("REVIEW");
    ASSERT_TRUE(uitest::PumpUntil([&] { return grid->GetList().GetShownRows().size() == 1; }));
    EXPECT_EQ(grid->GetList().GetShownRows()[0]->GetName(), "Quarterly Review");
    EXPECT_TRUE(grid->GetClearButton()->IsShown());

    input.Key("Escape");
    ASSERT_TRUE(uitest::PumpUntil([&] { return edit->GetValue().empty(); }));
    EXPECT_EQ(wxWindow::FindFocus(), edit) << "the first Escape ends the search only";
    EXPECT_FALSE(grid->GetList().IsSearchMode());
    EXPECT_FALSE(grid->GetList().GetRows().GetGroups()[0]->IsExpanded()) << "collapsed again";
    input.Key("Escape");
    ASSERT_TRUE(uitest::PumpUntil([&] { return wxWindow::FindFocus() == grid->GetRowsWindow(); }));

    // In the list, Escape clears a search; Tab goes to the edit.
    input.Key("Tab");
    ASSERT_TRUE(uitest::PumpUntil([&] { return wxWindow::FindFocus() == edit; }));
    input.Type("notes");
    ASSERT_TRUE(uitest::PumpUntil([&] { return grid->GetList().IsSearchMode(); }));
    input.Key("Tab");
    ASSERT_TRUE(uitest::PumpUntil([&] { return wxWindow::FindFocus() == grid->GetRowsWindow(); }));
    input.Key("Escape");
    ASSERT_TRUE(uitest::PumpUntil([&] { return edit->GetValue().empty() && !grid->GetList().IsSearchMode(); }));
    EXPECT_EQ(wxWindow::FindFocus(), grid->GetRowsWindow());
}

TEST_F(HistoryGridTest, TheTooltipShowsTheFirstFrameWithItsLines)
{
    wmvtest::RecordingSpec spec;
    spec.width = 1280;
    spec.height = 720;
    spec.frames = 60;
    const fs::path take = dir / "videos" / "take.wmv";
    ASSERT_EQ(wmvtest::WriteRecording(take.string(), spec), "");
    const fs::path other = Video("other.wmv");
    LoadRecordings({take, other});
    CVntRecHstToolTipCtrl* tip = grid->GetToolTip();

    // The frame may have come up under the pointer, which then rested on
    // another row: only the tip of the row the pointer was brought to counts.
    const auto tipShownFor = [&](const fs::path& path) {
        return tip->GetTipWindow() && tip->GetTipWindow()->IsShown() && tip->GetCurrentPath() == W(path);
    };
    RestPointerOn(RowPoint(grid->FindItemRow(W(take))));
    ASSERT_TRUE(uitest::PumpUntil([&] { return tipShownFor(take); }));
    EXPECT_EQ(tip->GetInfo().picture.GetWidth(), 256);
    EXPECT_EQ(tip->GetInfo().picture.GetHeight(), 144);
    const wxString lines = tip->GetShownText();
    EXPECT_NE(lines.Find("Length: 00:00:03"), wxNOT_FOUND) << lines;
    EXPECT_NE(lines.Find("Frame: 1280x720"), wxNOT_FOUND) << lines;
    const wxRect shown = tip->GetTipWindow()->GetScreenRect();
    EXPECT_GE(shown.width, 256);
    EXPECT_GE(shown.height, 144);

    // Another recording hides it; over the group row no tip comes.
    RestPointerOn(RowPoint(grid->FindItemRow(W(other))));
    ASSERT_TRUE(uitest::PumpUntil([&] { return tipShownFor(other); }));
    EXPECT_NE(tip->GetShownText().Find("Frame: 0x0"), wxNOT_FOUND);
    RestPointerOn(RowPoint(grid->GetList().GetRows().GetGroups()[0].get()));
    ASSERT_TRUE(uitest::PumpUntil([&] { return !tip->GetTipWindow(); }));
}

// The history beside the program's main window (the record widget, away
// from it), with the pointer resting on a recording whose tip shows.
class HistoryTipTest : public HistoryGridTest {
protected:
    void SetUp() override
    {
        HistoryGridTest::SetUp();
        main = new wxFrame(nullptr, wxID_ANY, "widget", wxPoint(1500, 700), wxSize(200, 80));
        main->Show();
        ASSERT_TRUE(uitest::WaitViewable(main));
        uitest::TestHost().mainWindow = main;
        const fs::path take = Video("take.wmv");
        LoadRecordings({take});
        tip = grid->GetToolTip();
        at = RowPoint(grid->FindItemRow(W(take)));
        RestPointerOn(at);
        ASSERT_TRUE(uitest::PumpUntil([&] { return TipShown(); }));
    }
    void TearDown() override
    {
        uitest::TestHost().mainWindow = nullptr;
        if (main)
            main->Destroy();
        HistoryGridTest::TearDown();
    }
    bool TipShown() const { return tip->GetTipWindow() && tip->GetTipWindow()->IsShown(); }

    std::vector<wxString> ListedPaths() const
    {
        std::vector<wxString> paths;
        grid->GetList().GetRows().ForEachRow([&](CHistoryRow* row) {
            if (!row->IsGroup())
                paths.push_back(static_cast<CHistoryItemRow*>(row)->GetFullPath());
        });
        return paths;
    }

    // Waits until the history has followed every change made on disk so
    // far: a recording made after them comes and goes.
    void SettleDisk()
    {
        const fs::path marker = Video("marker.wmv");
        grid->AddFile(W(marker), TRUE);
        fs::remove(marker);
        ASSERT_TRUE(uitest::PumpUntil([&] { return !grid->FindItemRow(W(marker)); }));
    }

    wxFrame* main = nullptr;
    CVntRecHstToolTipCtrl* tip = nullptr;
    wxPoint at;
};

TEST_F(HistoryTipTest, TheTipStandsBelowThePointerOutsideTheMainWindow)
{
    // Where the X server has it: at the pointer's x, 20 pixels below it.
    wxRect placed;
    EXPECT_TRUE(uitest::PumpUntil([&] {
        placed = tip->GetTipWindow() ? uitest::ServerRectOf(tip->GetTipWindow()) : wxRect();
        return placed.GetTopLeft() == at + wxPoint(0, 20);
    })) << "the tip stands at " << placed.x << "," << placed.y << "; the pointer at " << at.x << "," << at.y;
}

TEST_F(HistoryTipTest, NoTipShowsWhileAModalWindowOfTheProgramIsOpen)
{
    int motions = 0;
    grid->GetRowsWindow()->Bind(wxEVT_MOTION, [&](wxMouseEvent& event) {
        event.Skip();
        ++motions;
    });

    // A dialog modal to the main window, as the upload wizard is, below the
    // pointer where the tip stands: the history stays enabled under it.
    CAppDialog dialog(main, "modal", kAppDialogStyle, at + wxPoint(-100, 60), wxSize(300, 200));
    bool hiddenWhenOpened = false;
    bool shownWhileOpen = true;
    int motionsBefore = 0;
    bool waited = false;
    wxTimer wait;
    wait.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { waited = true; });
    uitest::CUiScript script;
    script.Then("the dialog is up", [&] { return uitest::IsWindowViewable(&dialog); },
                [&] {
                    hiddenWhenOpened = !tip->GetTipWindow();
                    // Resting on the row again, the tip of the recording read
                    // before would show once the delay has passed.
                    motionsBefore = motions;
                    input.MoveTo(at + wxPoint(4, 0));
                })
        .Then("the rows saw the pointer move", [&] { return motions > motionsBefore; },
              [&] { wait.StartOnce(1000); })
        .Then("twice the tip's delay has passed", [&] { return waited; },
              [&] {
                  shownWhileOpen = tip->GetTipWindow() != nullptr;
                  dialog.EndModal(IDCANCEL);
              });
    script.Start();
    dialog.DoModal();
    ASSERT_TRUE(script.Done()) << script.Failure();
    EXPECT_TRUE(hiddenWhenOpened) << "the tip shown before stayed over the dialog";
    EXPECT_FALSE(shownWhileOpen) << "a tip came while the dialog was open";

    // Once it is closed, the row shows its tip again.
    input.MoveTo(at);
    EXPECT_TRUE(uitest::PumpUntil([&] { return TipShown(); }));
}

// The disk changes the row under a resting tip: the tip goes, and resting on
// the row again shows the facts of the file that is there now, never those
// of the file it showed before.
TEST_F(HistoryTipTest, TheTipGoesWithItsRowAndNeverShowsAnotherFilesFacts)
{
    const auto sizeLine = [](uintmax_t size) { return "Size: " + FormatByteSizeText(size); };
    const auto pathAt = [&](wxPoint point) {
        wxString path;
        grid->GetItemPathAt(grid->GetRowsWindow()->ScreenToClient(point), &path);
        return path;
    };
    const fs::path videos = dir / "videos";
    const struct {
        const char* change;
        std::function<void(const fs::path& take)> apply;
    } cases[] = {
        {"rewritten in place", [&](const fs::path& take) { WriteText(take, std::string(3000, 'b')); }},
        {"replaced by a file renamed over it",
         [&](const fs::path& take) {
             WriteText(videos / "new.part", std::string(5000, 'c'));
             fs::rename(videos / "new.part", take);
         }},
        {"replaced by a file moved in from another folder",
         [&](const fs::path& take) {
             WriteText(dir / "elsewhere" / "new.wmv", std::string(7000, 'd'));
             fs::rename(dir / "elsewhere" / "new.wmv", take);
         }},
        // The recording below takes the row under the pointer.
        {"deleted", [&](const fs::path& take) { fs::remove(take); }},
        {"renamed", [&](const fs::path& take) { fs::rename(take, videos / "renamed.wmv"); }},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        // A recording of its own for each change, listed first with another
        // below it, its tip shown.
        ++round;
        const fs::path take = videos / ("take" + std::to_string(round) + ".wmv");
        const fs::path next = videos / ("next" + std::to_string(round) + ".wmv");
        WriteText(take, std::string(100, 'a'));
        WriteText(next, std::string(9000 + round, 'e'));
        for (const wxString& path : ListedPaths())
            grid->RemoveFile(path, TRUE);
        grid->AddFile(W(take), TRUE);
        grid->AddFile(W(next), TRUE);
        SettleDisk();
        ASSERT_EQ(pathAt(at), W(take));
        RestPointerOn(at);
        ASSERT_TRUE(uitest::PumpUntil([&] { return TipShown() && tip->GetShownText().Contains(sizeLine(100)); }))
            << tip->GetShownText();

        c.apply(take);
        EXPECT_TRUE(uitest::PumpUntil([&] { return !tip->GetTipWindow(); })) << "the tip stayed: " << tip->GetShownText();
        SettleDisk();
        RestPointerOn(at);
        const wxString now = pathAt(at);
        ASSERT_FALSE(now.empty());
        const uintmax_t size = fs::file_size(now.utf8_string());
        EXPECT_TRUE(uitest::PumpUntil([&] { return TipShown() && tip->GetShownText().Contains(sizeLine(size)); }))
            << "the tip shows: " << tip->GetShownText() << "; under the pointer: " << now;
        input.MoveTo(at + wxPoint(0, 300));
        ASSERT_TRUE(uitest::PumpUntil([&] { return !tip->GetTipWindow(); }));
    }
}

TEST_F(HistoryGridTest, DraggingRecordingsOutHandsTheirUrisToTheDropTarget)
{
    const fs::path a = Video("a b#1.wmv"), b = Video("b.wmv");
    LoadRecordings({a, b});
    auto* targetFrame = new wxFrame(nullptr, wxID_ANY, "target", wxPoint(700, 150), wxSize(300, 300));
    auto* target = new UriListTarget;
    targetFrame->SetDropTarget(target);
    targetFrame->Show();
    ASSERT_TRUE(uitest::WaitViewable(targetFrame));
    ClickRow(a);
    input.Key("Down", {"shift"});
    ASSERT_TRUE(uitest::PumpUntil([&] { return grid->GetSelectedPaths(false).size() == 2; }));
    // The pointer rests on the recording until its tip shows, then moves on
    // along the row, away from the click before (a press there would make a
    // double click): the press and the drag begin with the tip on the screen.
    const wxPoint from = RowPoint(grid->FindItemRow(W(a))) - wxPoint(60, 0);
    input.MoveTo(from + wxPoint(30, 0));
    ASSERT_TRUE(uitest::PumpUntil([&] { return grid->GetToolTip()->GetTipWindow() != nullptr; }));
    input.MoveTo(from);
    const wxRect onto = targetFrame->GetScreenRect();
    const wxPoint to(onto.x + onto.width / 2, onto.y + onto.height / 2);
    uitest::CUiScript script;
    script.Then("drag begun", [&] { return grid->IsDragging(); }, [&] { input.MoveTo(to - wxPoint(20, 0)); })
        .Then("over the target", [&] { input.MoveTo(to); })
        .Then("dropped", [&] { input.Release(1); });
    script.Start();
    input.Press(1);
    for (int step = 1; step <= 4; ++step)
        input.MoveTo(from + wxPoint(10 * step, 0));
    ASSERT_TRUE(uitest::PumpUntil([&] { return !target->received.empty(); }, 20000)) << script.Failure();
    EXPECT_EQ(target->received, gio::MakeUriList({W(a), W(b)}));
    ASSERT_TRUE(uitest::PumpUntil([&] { return !grid->IsDragging(); }));
    targetFrame->Destroy();
}

}  // namespace

namespace {

std::vector<DWORD> LoadArray(CPropsProvider& provider, SettingId id)
{
    CPropRef prop(provider.FindProp(id));
    CDWordArrayObject array;
    if (prop)
        prop->LoadObject(array);
    return array.values;
}

void StoreArray(CPropsProvider& provider, SettingId id, const std::vector<DWORD>& values)
{
    CPropRef prop(provider.FindProp(id));
    CDWordArrayObject array;
    array.values = values;
    ASSERT_TRUE(prop && prop->StoreObject(array));
}

TEST_F(HistoryGridTest, TheColumnStateComesFromTheWorkspaceAndGoesBack)
{
    CWorkspaceProps workspace;
    ASSERT_TRUE(workspace.Open(W(dir / "Workspace.xml"), kProduct, wxS("3.4.0")));
    // Arrays of another length than the grid's one column are not taken.
    StoreArray(workspace, SettingId::kHistoryColumns, {0, 0});
    StoreArray(workspace, SettingId::kHistoryColumnWidths, {50, 60});
    workspace.SetRect(SettingId::kHistoryFieldChooserPos, RECT{10, 20, 110, 220});
    auto* other = new wxFrame(nullptr, wxID_ANY, "history", wxPoint(560, 120), wxSize(300, 300));
    CHistoryWndContext context;
    context.historyFilePath = W(dir / "History.xml");
    context.productName = kProduct;
    context.productVersion = wxS("3.4.0");
    context.workspace = &workspace;
    auto* grid2 = new CRecHistoryWnd(other, wxID_ANY, context);
    grid2->LoadState();
    EXPECT_TRUE(grid2->IsColumnVisible());

    StoreArray(workspace, SettingId::kHistoryColumns, {0});
    StoreArray(workspace, SettingId::kHistoryColumnWidths, {77});
    grid2->LoadState();
    EXPECT_FALSE(grid2->IsColumnVisible());
    StoreArray(workspace, SettingId::kHistoryColumns, {1});
    workspace.SetModified(FALSE);
    grid2->SaveState();
    EXPECT_EQ(LoadArray(workspace, SettingId::kHistoryColumns), std::vector<DWORD>{0});
    EXPECT_EQ(LoadArray(workspace, SettingId::kHistoryColumnWidths).size(), 1u);
    EXPECT_EQ(LoadArray(workspace, SettingId::kHistoryColumnOrder), std::vector<DWORD>{0});
    EXPECT_EQ(workspace.GetRect(SettingId::kHistoryFieldChooserPos, RECT{}), (RECT{10, 20, 110, 220}));
    EXPECT_TRUE(workspace.IsModified());

    // Show Search Bar switches the bar and notes it in the workspace.
    const fs::path a = Video("a.wmv");
    grid2->OnMenuCommand({W(a)}, kMenuShowSearchBar);
    EXPECT_FALSE(grid2->IsSearchBarShown());
    EXPECT_FALSE(grid2->GetSearchEdit()->IsShown());
    EXPECT_FALSE(workspace.GetBool(SettingId::kHistoryShowSearch, TRUE));
    grid2->OnMenuCommand({W(a)}, kMenuShowSearchBar);
    EXPECT_TRUE(grid2->IsSearchBarShown());
    EXPECT_TRUE(workspace.GetBool(SettingId::kHistoryShowSearch, FALSE));
    other->Destroy();
}

}  // namespace
