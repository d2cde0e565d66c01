// The gallery's pictures of the Capture History: the frame with recordings
// under several date groups, a recording's tooltip with its first frame, the
// search, and the recordings' context menu. The recordings are real files
// in a private folder; the groups come from a clock moved around them.

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>

#include "history/grid/rec_history_wnd.h"
#include "tests/foundation/ui/gallery/gallery_items.h"
#include "tests/foundation/ui/ui_test_support.h"
#include "tests/recording/wmv/wmv_test_support.h"

#include <gtk/gtk.h>

namespace gallery {

namespace {

namespace fs = std::filesystem;

enum class Scene { Frame, Tooltip, Search, Menu };

wxString W(const fs::path& path) { return wxString::FromUTF8(path.string()); }

// A history of a dozen recordings spread over today, this week, last week,
// the month before and an older year.
CRecHistoryWnd* FillHistory(wxFrame* frame, const fs::path& dir, CTime* now)
{
    CHistoryWndContext context;
    context.historyFilePath = W(dir / "History.xml");
    context.productName = wxS("Korvel Vantyra");
    context.productVersion = wxS("3.4.0");
    // While the time behind now is nonzero the grid's clock reads it, and otherwise the real
    // current time; FillHistory moves now before each AddFile, so the group a recording joins
    // depends on how long after its creation the clock says it was listed.
    context.clock = [now] { return now->GetTime() ? *now : CTime::GetCurrentTime(); };
    auto* grid = new CRecHistoryWnd(frame, wxID_ANY, context);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(grid, 1, wxEXPAND);
    frame->SetSizer(sizer);

    // Only the first take is a real 1280x720 recording of 60 frames, so the tooltip scene has a
    // first frame to show; each other entry is a small text file named after itself.
    wmvtest::RecordingSpec spec;
    spec.width = 1280;
    spec.height = 720;
    spec.frames = 60;
    const fs::path take = dir / "Product demo - first take.wmv";
    wmvtest::WriteRecording(take.string(), spec);
    struct Entry {
        const char* name;
        int daysLater;  // how much later than its making the clock says it is
    };
    // Each entry is listed daysLater days after its own creation time, e.g. "Weekly status" with
    // the clock at its creation plus 2 days, "Holiday greetings" at plus 400.
    const Entry entries[] = {{"Product demo - second take", 0}, {"Bug 4711 - crash on save", 0},
                             {"Weekly status", 2},             {"Onboarding walkthrough", 9},
                             {"Review of the new toolbar", 10}, {"Conference talk rehearsal", 45},
                             {"Keynote draft", 50},            {"Holiday greetings", 400}};
    // The take is listed with the clock at exactly its creation time, so it falls in the same
    // group as the entries with 0 days.
    CRecordingFile made;
    ReadRecordingFile(W(take), &made);
    *now = made.created;
    grid->AddFile(W(take), FALSE);
    for (const Entry& e : entries) {
        const fs::path path = dir / (std::string(e.name) + ".wmv");
        std::ofstream(path) << e.name;
        CRecordingFile file;
        ReadRecordingFile(W(path), &file);
        *now = file.created + CTimeSpan(e.daysLater, 0, 0, 0);
        grid->AddFile(W(path), FALSE);
    }
    *now = CTime();
    // All groups are folded first; then only a group with more than one recording, or the one
    // named "Today", is opened again, so groups holding one recording stay closed in the picture.
    grid->GetList().CollapseAll();
    for (const auto& group : grid->GetList().GetRows().GetGroups())
        if (group->GetItems().size() > 1 || group->GetName() == "Today")
            grid->GetList().SetExpanded(group.get(), true);
    grid->GetList().SelectFirstItem();
    return grid;
}

bool RenderHistory(Scene scene, const wxString& path)
{
    // mkdtemp fills in the XXXXXX in place; without a folder no picture is taken and the item
    // reports failure.
    char pattern[] = "/tmp/vantyra-gallery-history-XXXXXX";
    if (!::mkdtemp(pattern))
        return false;
    const fs::path dir = pattern;
    bool saved = false;
    {
        CTime now;
        // Decorated as the detail frames are: no minimise or maximise.
        auto* frame = new wxFrame(nullptr, wxID_ANY, wxS("Capture History - Korvel Vantyra"), wxPoint(100, 80),
                                  wxSize(420, 520), wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER);
        CRecHistoryWnd* grid = FillHistory(frame, dir, &now);
        frame->Show();
        uitest::WaitViewable(frame);
        // Row rectangles are only meaningful once the rows window is placed, so onFirst is worked
        // out after this wait.
        uitest::PumpUntil([grid] { return uitest::IsPlaced(grid->GetRowsWindow()); });
        grid->FocusRows();
        uitest::CXInput input;
        CHistoryItemRow* first = grid->GetList().GetRows().GetFirstItemRow();
        const wxRect rowRect = grid->GetRowRect(first);
        // onFirst lies 60 pixels into the first row at half its height, in screen coordinates,
        // clear of the row's left edge.
        const wxPoint onFirst =
            grid->GetRowsWindow()->ClientToScreen(wxPoint(rowRect.x + 60, rowRect.y + rowRect.height / 2));
        switch (scene) {
        case Scene::Frame:
            // The pointer is parked at the screen's corner so no hover or tip shows in the
            // picture.
            input.MoveTo(wxPoint(0, 0));
            saved = SaveWindowPicture(frame, path);
            break;
        case Scene::Tooltip: {
            // The pointer comes in 3 pixels to the left and then moves onto the point: the move
            // that enters a window brings no motion, so the second move is the one the rows see.
            input.MoveTo(onFirst - wxPoint(3, 0));
            input.MoveTo(onFirst);
            CVntRecHstToolTipCtrl* tip = grid->GetToolTip();
            if (uitest::PumpUntil([tip] { return tip->GetTipWindow() && tip->GetTipWindow()->IsShown(); })) {
                uitest::PumpFor(300);
                // The grab covers the frame and the tip together, 8 pixels wider on each side; if
                // the tip never shows, saved stays false.
                const wxRect area = frame->GetScreenRect().Union(tip->GetTipWindow()->GetScreenRect()).Inflate(8);
                wxImage picture = uitest::GrabScreen(area);
                saved = picture.IsOk() && picture.SaveFile(path, wxBITMAP_TYPE_PNG);
            }
            break;
        }
        case Scene::Search:
            input.MoveTo(wxPoint(0, 0));
            grid->GetSearchEdit()->SetFocus();
            // ChangeValue sends no text event, so the filter on column 0 is set directly to match
            // what the edit shows.
            grid->GetSearchEdit()->ChangeValue(wxS("take"));
            grid->SetColumnFilter(0, wxS("take"));
            saved = SaveWindowPicture(frame, path);
            break;
        case Scene::Menu: {
            uitest::CUiScript script;
            // The step waits until a toolkit menu holds the grab and is mapped, waits 300 ms,
            // takes the picture, then closes the menu with Escape.
            script.Then("menu up",
                        [] {
                            GtkWidget* grab = gtk_grab_get_current();
                            return grab && GTK_IS_MENU(grab) && gtk_widget_get_mapped(grab);
                        },
                        [&] {
                            uitest::PumpFor(300);
                            wxImage picture = uitest::GrabScreen(frame->GetScreenRect().Inflate(0, 0).Union(
                                wxRect(onFirst, wxSize(320, 320))));
                            saved = picture.IsOk() && picture.SaveFile(path, wxBITMAP_TYPE_PNG);
                            input.Key("Escape");
                        });
            // The script is started before the right click, with button 3, so it is already
            // watching when the menu opens; the pump then waits up to 15 s for the script and for
            // the shell menu to close.
            script.Start(10000);
            input.Click(onFirst, 3);
            uitest::PumpUntil([&] { return script.Done() && !ShellMenuOpen; }, 15000);
            break;
        }
        }
        frame->Destroy();
        uitest::PumpUntil([] { return wxTopLevelWindows.empty(); }, 5000);
    }
    // remove_all reports through the error code instead of throwing; a folder that cannot be
    // removed does not change the result.
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    return saved;
}

}  // namespace

// Each item renders its scene from scratch in a folder of its own, so the four pictures do not
// share a history.
void AppendHistoryItems(std::vector<Item>& items)
{
    items.push_back({"history-frame", [](const wxString& p) { return RenderHistory(Scene::Frame, p); }});
    items.push_back({"history-tooltip", [](const wxString& p) { return RenderHistory(Scene::Tooltip, p); }});
    items.push_back({"history-search", [](const wxString& p) { return RenderHistory(Scene::Search, p); }});
    items.push_back({"history-menu", [](const wxString& p) { return RenderHistory(Scene::Menu, p); }});
}

}  // namespace gallery
