// The Capture History with 10,000 recordings: how long History.xml takes to
// load into the rows alone and into the shown grid (until its first paint),
// how long a page of scrolling and each keystroke of a search take to lay
// out and paint, and how long the list takes to write back. Run it inside
// the test session, which gives it a display:
//
//   tools/test-env build/bench/history_bench [RECORDINGS]

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/sizer.h>
#include <wx/vscroll.h>

#include "foundation/common/foundation_startup.h"
#include "foundation/ui/kit_startup.h"
#include "history/grid/rec_history_wnd.h"
#include "history/model/history_file.h"
#include "platform/messages/message_layer_startup.h"
#include "platform/messages/wx_pump.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

wxString W(const fs::path& path) { return wxString::FromUTF8(path.string()); }

// Handles the toolkit's events until none wait.
void Drain()
{
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    while (loop->Pending())
        loop->Dispatch();
    // After the queued events are dispatched, one round of idle processing runs, which is where wx
    // does work it defers until the queue is empty.
    loop->ProcessIdle();
}

struct Figures {
    double average = 0, worst = 0;
};

// Times each call of step(i) for i from 0 to count-1 with the steady clock. A count of 0 runs
// nothing and returns zeros, with no division.
template <class Step>
Figures Measure(int count, Step step)
{
    Figures f;
    for (int i = 0; i < count; ++i) {
        const Clock::time_point start = Clock::now();
        step(i);
        const double ms = MsSince(start);
        // The average is built as the sum of ms/count, so no separate total is kept; for example,
        // steps of 2 and 4 ms with count 2 give 1 + 2 = 3.
        f.average += ms / count;
        f.worst = std::max(f.worst, ms);
    }
    return f;
}

}  // namespace

int main(int argc, char** argv)
{
    // A non-numeric argument gives 0 recordings; the run then ends with status 1 because the grid
    // shows no rows.
    const int recordings = argc > 1 ? std::atoi(argv[1]) : 10000;
    // mkdtemp rewrites the XXXXXX in place, so this must be a writable array; afterwards it holds
    // the created directory's name.
    char pattern[] = "/tmp/vantyra-history-bench-XXXXXX";
    if (!::mkdtemp(pattern))
        return 1;
    const fs::path dir = pattern;

    // Recordings in 20 folders, names as the program gives them.
    std::vector<wxString> paths;
    for (int i = 0; i < recordings; ++i) {
        // i % 20 spreads the files over folder 0 to folder 19; recording 45 goes into "folder 5".
        const fs::path folder = dir / ("folder " + std::to_string(i % 20));
        fs::create_directories(folder);
        const fs::path file = folder / ("Vantyr 06-19-14 at 2.05 PM take " + std::to_string(i) + ".wmv");
        // Each file is really created, holding its index as text, so every path in the history
        // names an existing file.
        std::ofstream(file) << i;
        paths.push_back(W(file));
    }
    const wxString historyFile = W(dir / "History.xml");
    WriteHistoryFile(historyFile, wxS("Korvel Vantyra"), wxS("3.4.0"), paths);

    // wx is given only the program name, which keeps the RECORDINGS argument away from its
    // command-line handling.
    int wxArgc = 1;
    char* wxArgv[] = {argv[0], nullptr};
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(wxArgc, wxArgv)) {
        std::fprintf(stderr, "needs an X display (run it inside tools/test-env)\n");
        return 1;
    }
    wxTheApp->CallOnInit();
    int status = 0;
    {
        // The startups, the loop and the pump live in this block. They are torn down in reverse
        // order only after the frame has been destroyed and drained.
        CMessageLayerStartup messageLayer;
        CFoundationStartup foundation;
        CUiKitStartup kit;
        wxGUIEventLoop loop;
        // Makes loop the active loop, which is the one Drain finds through GetActive.
        wxEventLoopActivator activate(&loop);
        InstallWxMessagePump();

        // The rows alone, without a window.
        double modelMs = 0;
        {
            // This list is scoped to the block, so it is gone before the grid reads the same file.
            // Only LoadHistory is timed, not Create.
            CHistoryList list(CHistoryListContext{historyFile, wxS("Korvel Vantyra"), wxS("3.4.0"), {}});
            list.Create();
            const Clock::time_point start = Clock::now();
            list.LoadHistory();
            modelMs = MsSince(start);
            // Each recording must become exactly one row; a mismatch marks failure but the run
            // goes on.
            if (list.GetRows().GetItemCount() != static_cast<size_t>(recordings))
                status = 1;
        }

        // The grid: loaded, laid out and painted once.
        auto* frame = new wxFrame(nullptr, wxID_ANY, wxS("Capture History - Korvel Vantyra"), wxPoint(100, 80),
                                  wxSize(420, 700));
        // The clock starts before the window is built, so shownMs covers construction, LoadState,
        // opening the groups, showing and the first paint.
        const Clock::time_point shownStart = Clock::now();
        CHistoryWndContext context;
        context.historyFilePath = historyFile;
        context.productName = wxS("Korvel Vantyra");
        context.productVersion = wxS("3.4.0");
        auto* grid = new CRecHistoryWnd(frame, wxID_ANY, context);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(grid, 1, wxEXPAND);
        frame->SetSizer(sizer);
        grid->LoadState();
        // Every group open, so that all rows are there to scroll through.
        for (const auto& group : grid->GetList().GetRows().GetGroups())
            grid->GetList().SetExpanded(group.get(), true);
        frame->Show();
        frame->Update();
        Drain();
        // Forces the rows window to paint now, so the first paint falls inside the measurement.
        grid->GetRowsWindow()->Update();
        const double shownMs = MsSince(shownStart);
        // The window manager gives the frame its size on its own time.
        const Clock::time_point sized = Clock::now();
        // Waits at most 10 s, polling every 10 ms, for at least 300 px of height. After a timeout
        // it carries on at whatever size it has.
        while (grid->GetRowsWindow()->GetClientSize().y < 300 && MsSince(sized) < 10000) {
            Drain();
            ::usleep(10000);
        }

        wxVScrolledWindow* rows = dynamic_cast<wxVScrolledWindow*>(grid->GetRowsWindow());
        const size_t shownRows = grid->GetList().GetShownRows().size();
        // Rows per screen; for example, 680 px of client height with 20 px rows gives 34. The
        // minimum of 1 covers a window shorter than one row.
        const int page = std::max(rows->GetClientSize().y / grid->GetRowHeight(), 1);
        // At most 200 pages; 10,000 rows in pages of 34 give 294, which is cut to 200.
        const int pages = static_cast<int>(std::min<size_t>(shownRows / page, 200));
        const Figures scroll = Measure(pages, [&](int i) {
            // Step i scrolls to row (i+1)*page, so every step moves one full page away from the
            // top.
            rows->ScrollToRow(static_cast<size_t>(i + 1) * page);
            rows->Update();
        });

        const std::string typed = "take 123";
        // One step per character typed: "t", "ta", … up to "take 123", which makes 8 filters on
        // column 0.
        const Figures search = Measure(static_cast<int>(typed.size()), [&](int i) {
            grid->SetColumnFilter(0, wxString::FromUTF8(typed.substr(0, i + 1)));
            rows->Update();
        });
        const size_t found = grid->GetList().GetShownRows().size();
        const Clock::time_point clearStart = Clock::now();
        grid->SetColumnFilter(0, wxString());
        rows->Update();
        const double clearMs = MsSince(clearStart);

        // Marks the list changed before saving; nothing in this run has edited it.
        grid->GetList().SetDirty(TRUE);
        const Clock::time_point saveStart = Clock::now();
        const BOOL saved = grid->SaveHistory();
        const double saveMs = MsSince(saveStart);

        std::printf("recordings                         %d in %zu groups\n", recordings,
                    grid->GetList().GetRows().GetGroups().size());
        std::printf("load into the rows (no window)     %8.1f ms\n", modelMs);
        std::printf("load and show the grid             %8.1f ms   (target: under 1000 ms)\n", shownMs);
        std::printf("scroll a page of %2d rows           %8.2f ms average, %8.2f ms worst over %d pages\n", page,
                    scroll.average, scroll.worst, pages);
        std::printf("search, per keystroke              %8.2f ms average, %8.2f ms worst (%zu found)\n",
                    search.average, search.worst, found);
        std::printf("clear the search                   %8.1f ms\n", clearMs);
        std::printf("write History.xml                  %8.1f ms\n", saveMs);
        // A failed write or an empty grid makes the exit status 1.
        if (!saved || shownRows == 0)
            status = 1;
        // Destroy only schedules deletion of a top-level window, so Drain runs the idle processing
        // that deletes it while the pump still exists.
        frame->Destroy();
        Drain();
        RemoveWxMessagePump();
    }
    wxTheApp->OnExit();
    // Pairs with wxEntryStart and follows OnExit.
    wxEntryCleanup();
    std::error_code ignored;
    // The error_code overload does not throw; if removal fails, the directory stays and the status
    // is left unchanged.
    fs::remove_all(dir, ignored);
    return status;
}
