// The detail frames as real windows on the test display: the Info frame's
// size and place from its tiles, its tiles' actions (the About box over it,
// the support page in a fake browser), the frames' places across closing
// and showing and in Workspace.xml, stored rectangles that need mending, and
// a second show of a focused frame asking for attention.

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/settings.h>
#include <wx/panel.h>

#include "foundation/desktop/monitors.h"
#include "platform/metrics/system_metrics.h"
#include "foundation/desktop/window_routines.h"
#include "foundation/ui/visual_manager.h"
#include "platform/messages/msg_wnd.h"
#include "platform/process/spawn.h"
#include "settings/model/workspace_props.h"
#include "shell/app/command_ids.h"
#include "shell/details/app_about.h"
#include "shell/details/detail_manager.h"
#include "history/grid/rec_history_wnd.h"
#include "history/model/publish.h"
#include "shell/details/history_frame.h"
#include "shell/details/info_tiles.h"
#include "shell/details/options_frame.h"
#include "shell/details/resources_frame.h"
#include "shell/details/support_actions.h"
#include "tests/foundation/ui/ui_test_support.h"

bool HasUrgencyHint(unsigned long xid);
std::string WindowInstanceName(unsigned long xid);
bool SkipsTaskbar(unsigned long xid);

using namespace uitest;
namespace fs = std::filesystem;

namespace {

std::string RectText(const wxRect& r)
{
    return wxString::Format("%d,%d %dx%d", r.x, r.y, r.width, r.height).ToStdString();
}

// A small options content: a profile button on a panel, and a record of
// what the frame asked of it.
class CTestOptionsContent : public wxPanel, public IOptionsContent {
public:
    explicit CTestOptionsContent(wxWindow* frame) : wxPanel(frame, wxID_ANY)
    {
        profileButton = new wxButton(this, wxID_ANY, "Default", wxPoint(10, 10));
    }
    wxWindow* GetWindow() override { return this; }
    void SetProfileButtonText(const wxString& text) override { profileButton->SetLabel(text); }
    void ReloadPages() override { ++reloads; }
    void ShowProfiles() override { profileButton->SetFocus(); }
    wxSize GetIdealSize() override { return idealSize; }

    wxButton* profileButton = nullptr;
    wxSize idealSize{520, 440};
    int reloads = 0;
};

// The program's main window as the About box sees it: it takes commands.
class CCommandSink : public CMsgWnd {
public:
    CCommandSink()
    {
        CreateHandle();
        OnCommandRange(1, 0xFFFF, [this](UINT id) { commands.push_back(id); });
    }
    ~CCommandSink() override { DestroyHandle(); }
    std::vector<UINT> commands;
};

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A script that logs its arguments, one a line, and ends.
void WriteLoggingProgram(const fs::path& path, const fs::path& log)
{
    std::ofstream out(path);
    out << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" << log.string() << "'\n";
    out.close();
    fs::permissions(path, fs::perms::owner_all);
}

RECT WorkAreaAt(POINT point)
{
    RECT area{};
    GetWorkAreaNearPoint(&area, point);
    return area;
}

wxRect ToWx(const RECT& r) { return wxRect(r.left, r.top, r.Width(), r.Height()); }

std::string ToString(const wxRect& r)
{
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
           std::to_string(r.height);
}

class DetailFramesTest : public CUiTest {
protected:
    void SetUp() override
    {
        CUiTest::SetUp();
        folder = fs::temp_directory_path() / ("vantyra-details-" + std::to_string(getpid()) + "-" +
                                              testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder / "bin");
        ASSERT_TRUE(workspace.Open(wxString(folder.string() + "/Workspace.xml"), "Korvel Vantyra", "3.4.0"));
        savedPath = getenv("PATH") ? getenv("PATH") : "";
        setenv("PATH", ((folder / "bin").string() + ":" + savedPath).c_str(), 1);
        TestHost().mainWindowHandle = sink.GetSafeHwnd();
        // Frames open where the pointer is: the middle of the primary monitor.
        RECT primary{};
        CMonitor().GetWorkAreaRect(&primary);
        input.MoveTo(wxPoint(primary.left + primary.Width() / 2, primary.top + primary.Height() / 2));
    }

    void TearDown() override
    {
        manager.DestroyFrames();
        for (pid_t pid : children)
            waitpid(pid, nullptr, 0);
        setenv("PATH", savedPath.c_str(), 1);
        CUiTest::TearDown();
        fs::remove_all(folder);
    }

    CDetailFrameContext Context()
    {
        CDetailFrameContext context;
        context.productName = "Korvel Vantyra";
        context.productVersion = "3.4.0";
        context.workspace = &workspace;
        context.startProgram = [this](const std::vector<wxString>& argv) {
            pid_t pid = 0;
            if (process::Spawn(argv, &pid) != 0)
                return FALSE;
            children.push_back(pid);
            return TRUE;
        };
        return context;
    }

    void CreateFrames(BOOL removeFromTaskbar = FALSE)
    {
        ASSERT_TRUE(manager.CreateFrames(
            Context(),
            [this](wxWindow* frame) {
                options = new CTestOptionsContent(frame);
                return static_cast<IOptionsContent*>(options);
            },
            removeFromTaskbar));
    }

    // Shows the frame and waits until the window manager has placed it.
    CBaseDetailsWindow* Show(DetailFrame which)
    {
        manager.ShowFrame(which);
        CBaseDetailsWindow* frame = manager.GetFrame(which);
        EXPECT_TRUE(WaitViewable(frame));
        // The window manager's placing has arrived once it answers the marker.
        EXPECT_TRUE(input.WaitHandled());
        return frame;
    }

    fs::path folder;
    std::string savedPath;
    CWorkspaceProps workspace;
    CCommandSink sink;
    CXInput input;
    CDetailManager manager;
    CTestOptionsContent* options = nullptr;
    std::vector<pid_t> children;
};

TEST(InfoTileMetrics, FollowTheFontAndTheSmallIconSize)
{
    const struct {
        int fontHeight, smallIcon;
        int width, height, margin, sizeClass;
    } cases[] = {
        {12, 16, 130, 118, 16, 16},
        {-12, 16, 130, 118, 16, 16},  // a height given as negative counts by its size
        {15, 20, 160, 145, 20, 20},
        {12, 18, 130, 118, 16, 16},   // between classes: the smaller
        {18, 24, 190, 172, 24, 24},
        {12, 12, 130, 118, 16, 16},
    };
    for (const auto& c : cases) {
        const CInfoTileMetrics m = MakeInfoTileMetrics(c.fontHeight, c.smallIcon);
        EXPECT_EQ(m.tileWidth, c.width) << c.fontHeight;
        EXPECT_EQ(m.tileHeight, c.height) << c.fontHeight;
        EXPECT_EQ(m.margin, c.margin) << c.smallIcon;
        EXPECT_EQ(m.sizeClass, c.sizeClass) << c.smallIcon;
    }
}

TEST_F(DetailFramesTest, InfoFrameIsSizedByItsTilesAndCentredUnderThePointer)
{
    CreateFrames();
    manager.LoadState();
    CBaseDetailsWindow* frame = Show(DetailFrame::kInfo);
    CInfoTilesCtrl* tiles = manager.GetInfoFrame()->GetTiles();
    ASSERT_NE(tiles, nullptr);

    EXPECT_EQ(frame->GetTitle(), "Info - Korvel Vantyra");
    EXPECT_EQ(WindowInstanceName(XWindowOf(frame)), "F1ECC9FD-4B3C-4AAA-BC86-5A5897BE2A8D");
    EXPECT_EQ(tiles->GetCaption(), "Korvel Vantyra, ver 3.4.0");
    std::vector<wxString> names;
    std::vector<UINT> commands;
    for (const CInfoTile& tile : tiles->GetTiles()) {
        names.push_back(tile.name);
        commands.push_back(tile.command);
        EXPECT_TRUE(tile.image.IsOk()) << tile.name;
        EXPECT_EQ(tile.image.GetWidth(), tiles->GetMetrics().sizeClass * 3) << tile.name;
    }
    EXPECT_EQ(names, (std::vector<wxString>{"About", "Check For Updates", "Contact Us", "Help"}));
    EXPECT_EQ(commands, (std::vector<UINT>{ID_SHOW_ABOUT, ID_CHECK_FOR_UPDATES, ID_CONTACT_US, ID_SHOW_HELP}));

    // Four tiles and four margins wide, three and a half tiles high.
    const CInfoTileMetrics& m = tiles->GetMetrics();
    EXPECT_EQ(frame->GetClientSize(), wxSize(4 * m.tileWidth + 4 * m.margin, m.tileHeight * 7 / 2));
    // The frame, decorations included, sits in the middle of the work area.
    const wxRect outer = frame->GetRect();
    const wxRect area = ToWx(WorkAreaAt(POINT{outer.x + outer.width / 2, outer.y + outer.height / 2}));
    EXPECT_NEAR(outer.x + outer.width / 2, area.x + area.width / 2, 2);
    EXPECT_NEAR(outer.y + outer.height / 2, area.y + area.height / 2, 2);
    // Every tile lies inside the control, below the caption.
    for (const CInfoTile& tile : tiles->GetTiles())
        EXPECT_TRUE(wxRect(tiles->GetClientSize()).Contains(tile.rect)) << tile.name;
}

TEST_F(DetailFramesTest, HistoryOpensSixtyCharactersByThirtyFiveLinesOffTheCentreOnTheFirstRun)
{
    CreateFrames();
    manager.LoadState();
    CBaseDetailsWindow* frame = Show(DetailFrame::kHistory);
    wxClientDC dc(frame);
    dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    const wxFontMetrics font = dc.GetFontMetrics();
    const wxRect outer = frame->GetRect();
    EXPECT_EQ(outer.GetSize(), wxSize(60 * font.averageWidth, 35 * font.height));
    const wxRect area = ToWx(WorkAreaAt(POINT{outer.x, outer.y}));
    EXPECT_NEAR(outer.x + outer.width / 2, area.x + area.width / 2 + 20, 1);
    EXPECT_NEAR(outer.y + outer.height / 2, area.y + area.height / 2 + 20, 1);
}

TEST_F(DetailFramesTest, ALookChangeRepaintsTheOpenInfoFrameInTheNewAccent)
{
    CreateFrames();
    manager.LoadState();
    Show(DetailFrame::kInfo);
    CInfoTilesCtrl* tiles = manager.GetInfoFrame()->GetTiles();
    const auto tilePixel = [tiles] {
        const wxRect tile = tiles->GetTiles().front().rect;
        const wxImage picture = GrabScreen(ScreenRectOf(tiles));
        const wxPoint p(tile.GetRight() - 4, tile.GetBottom() - 4);  // plain fill, no text or picture
        return wxColour(picture.GetRed(p.x, p.y), picture.GetGreen(p.x, p.y), picture.GetBlue(p.x, p.y));
    };
    ASSERT_TRUE(PumpUntil([&] { return tilePixel() == GetAccentTableColour(0); }));

    constexpr int kGreen = 2;
    CModernVisualManager::Install(0, kGreen);
    manager.UpdateMetrics();
    EXPECT_EQ(tiles->GetTileColour(), GetAccentTableColour(kGreen));
    EXPECT_TRUE(PumpUntil([&] { return tilePixel() == GetAccentTableColour(kGreen); }));
    CModernVisualManager::Install(0, 0);
}

TEST_F(DetailFramesTest, ContactUsOpensTheSupportPageAndAboutOpensOverTheFrame)
{
    WriteLoggingProgram(folder / "bin" / "xdg-open", folder / "browser.log");
    CreateFrames();
    manager.LoadState();
    Show(DetailFrame::kInfo);
    CResourcesFrameWnd* info = manager.GetInfoFrame();
    CInfoTilesCtrl* tiles = info->GetTiles();
    const auto tileCentre = [tiles](UINT command) {
        for (const CInfoTile& tile : tiles->GetTiles())
            if (tile.command == command)
                return tiles->ClientToScreen(wxPoint(tile.rect.x + tile.rect.width / 2, tile.rect.y + 8));
        return wxPoint();
    };

    input.Click(tileCentre(ID_CONTACT_US));
    ASSERT_TRUE(PumpUntil([&] { return !ReadFile(folder / "browser.log").empty(); }));
    EXPECT_EQ(ReadFile(folder / "browser.log"), GetSupportPageAddress().ToStdString() + "\n");
    EXPECT_TRUE(GetSupportPageAddress().EndsWith("/support/index.htm"));

    // About comes up modal over the Info frame; Tech Support closes it and
    // hands the command to the main window.
    CAppAbout* about = nullptr;
    CUiScript script;
    script
        .Then("About is up",
              [&] {
                  for (wxWindow* w : wxTopLevelWindows)
                      if (auto* box = dynamic_cast<CAppAbout*>(w); box && IsWindowViewable(box))
                          about = box;
                  return about && IsPlaced(about->FindWindow(IDC_ABOUT_TECH_SUPPORT));
              },
              [&] {
                  EXPECT_EQ(about->GetParent(), info);
                  EXPECT_EQ(about->GetTitle(), "About Korvel Vantyra");
                  EXPECT_TRUE(about->GetText().Contains("Korvel Vantyra"));
                  EXPECT_TRUE(about->GetText().Contains("3.4.0"));
                  EXPECT_TRUE(about->HasPicture());
                  input.ClickWindow(about->FindWindow(IDC_ABOUT_TECH_SUPPORT));
              });
    script.Start();
    input.Click(tileCentre(ID_SHOW_ABOUT));
    ASSERT_TRUE(PumpUntil([&] { return script.Done(); })) << script.Failure();
    ASSERT_TRUE(PumpUntil([&] { return !sink.commands.empty(); }));
    EXPECT_EQ(sink.commands, std::vector<UINT>{ID_CONTACT_US});
}

TEST_F(DetailFramesTest, SystemInfoIsOfferedOnlyWhenAProgramForItIsInstalled)
{
    // Only the test's own folder in PATH: no system-information program.
    setenv("PATH", (folder / "bin").c_str(), 1);
    for (bool installed : {false, true}) {
        if (installed)
            WriteLoggingProgram(folder / "bin" / "hardinfo", folder / "info.log");
        CAppAbout about(nullptr, "Korvel Vantyra", "3.4.0");
        about.OnInitDialog();
        EXPECT_EQ(about.FindWindow(IDC_ABOUT_SYSTEM_INFO)->IsEnabled(), installed);
        EXPECT_EQ(FindSystemInfoCommand().empty(), !installed);
        about.Destroy();
    }
}

TEST_F(DetailFramesTest, FramesKeepTheirPlaceAcrossCloseAndShowAndSaveIt)
{
    CreateFrames();
    manager.LoadState();
    for (DetailFrame which : {DetailFrame::kOptions, DetailFrame::kHistory}) {
        CBaseDetailsWindow* frame = Show(which);
        const wxPoint client = frame->ClientToScreen(wxPoint(0, 0));
        frame->Move(frame->GetPosition() + wxPoint(37, 23));
        ASSERT_TRUE(PumpUntil([&] { return frame->ClientToScreen(wxPoint(0, 0)) == client + wxPoint(37, 23); }));
        // The toolkit counts the window manager's frame into the rectangle
        // only once the frame's extents have reached it, which on a busy
        // machine can be after the move.
        ASSERT_TRUE(PumpUntil([&] { return frame->GetRect() == ServerFrameRectOf(frame); }))
            << "the toolkit has " << RectText(frame->GetRect()) << ", the server "
            << RectText(ServerFrameRectOf(frame));
        const wxRect placed = frame->GetRect();

        frame->Close();  // as the window manager's close button does
        ASSERT_TRUE(PumpUntil([&] { return !IsWindowViewable(frame); }));
        EXPECT_FALSE(frame->IsBeingDeleted());
        Show(which);
        EXPECT_EQ(frame->GetRect(), placed);
    }
    EXPECT_EQ(manager.GetOptionsFrame()->GetTitle(), "Options - Korvel Vantyra");
    EXPECT_EQ(manager.GetHistoryFrame()->GetTitle(), "Capture History - Korvel Vantyra");

    // Saved with the main window's state, read back from the file.
    manager.SaveState();
    workspace.SaveFile(FALSE);
    CWorkspaceProps reread;
    ASSERT_TRUE(reread.Open(wxString(folder.string() + "/Workspace.xml"), "Korvel Vantyra", "3.4.0"));
    for (const auto& [id, which] :
         {std::pair{SettingId::kOptionsWndPos, DetailFrame::kOptions},
          std::pair{SettingId::kHistoryWndPos, DetailFrame::kHistory}}) {
        const RECT stored = reread.GetRect(id, RECT{});
        EXPECT_EQ(ToWx(stored), manager.GetFrame(which)->GetRect()) << SettingNumber(id);
    }
}

TEST_F(DetailFramesTest, StoredRectanglesAreMendedBeforeUse)
{
    RECT primary{};
    CMonitor().GetWorkAreaRect(&primary);
    const LONG cx = primary.left + primary.Width() / 2, cy = primary.top + primary.Height() / 2;
    // History: stored upside down and right to left.
    workspace.SetRect(SettingId::kHistoryWndPos, RECT{cx + 200, cy + 150, cx - 300, cy - 250});
    // Options: a corner at (0, 0) means no place was stored.
    workspace.SetRect(SettingId::kOptionsWndPos, RECT{0, 0, 300, 200});
    // Info: far off every monitor.
    workspace.SetRect(SettingId::kInfoWndPos, RECT{-30000, -30000, -29000, -29500});
    CreateFrames();
    manager.LoadState();

    CBaseDetailsWindow* history = Show(DetailFrame::kHistory);
    EXPECT_EQ(history->GetRect(), wxRect(cx - 300, cy - 250, 500, 400));

    CBaseDetailsWindow* optionsFrame = Show(DetailFrame::kOptions);
    const wxRect o = optionsFrame->GetRect();
    EXPECT_EQ(o.GetSize(), wxSize(520, 440)) << "the content's ideal size, not the stored one";
    EXPECT_NEAR(o.x + o.width / 2, cx, 2);
    EXPECT_NEAR(o.y + o.height / 2, cy, 2);

    CBaseDetailsWindow* info = Show(DetailFrame::kInfo);
    const wxRect i = info->GetRect();
    EXPECT_NEAR(i.x + i.width / 2, cx, 2);
    EXPECT_NEAR(i.y + i.height / 2, cy, 2);
}

TEST(DetailFramePlace, FitsInsideTheWorkArea)
{
    const RECT work{0, 30, 1920, 1050};
    struct Case {
        const char* what;
        RECT rect, fitted;
    } cases[] = {
        {"inside", {100, 100, 600, 500}, {100, 100, 600, 500}},
        {"below and right", {1700, 900, 2200, 1300}, {1420, 650, 1920, 1050}},
        {"above and left", {-300, -20, 200, 380}, {0, 30, 500, 430}},
        {"wider and taller", {50, 50, 2450, 1850}, {0, 30, 1920, 1050}},
        {"taller only", {300, 500, 800, 2000}, {300, 30, 800, 1050}},
        {"far off", {-30000, -30000, -29000, -29500}, {460, 290, 1460, 790}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToWx(CBaseDetailsWindow::FitInWorkArea(c.rect, work)), ToWx(c.fitted)) << c.what;
}

// A place stored near the work area's corner, and a content that grew
// larger than the screen (its fonts at a high DPI) or a stored size larger
// than the screen: each frame is shown whole inside the work area, in the
// windows' units whatever the toolkit's content scale.
TEST_F(DetailFramesTest, FramesAreShownWholeInsideTheWorkArea)
{
    RECT device{};
    CMonitor().GetWorkAreaRect(&device);
    const int scale = GetSystemContentScale();
    const wxRect work(device.left / scale, device.top / scale, device.Width() / scale, device.Height() / scale);
    const RECT nearTheCorner{work.GetRight() - 100, work.GetBottom() - 80, work.GetRight() + 420,
                             work.GetBottom() + 360};
    workspace.SetRect(SettingId::kOptionsWndPos, nearTheCorner);
    workspace.SetRect(SettingId::kHistoryWndPos, nearTheCorner);
    CreateFrames();
    manager.LoadState();
    // Both at once: the frame may stand inside the work area at an earlier
    // place and size until the window manager has carried out the new ones.
    for (DetailFrame which : {DetailFrame::kOptions, DetailFrame::kHistory}) {
        CBaseDetailsWindow* frame = Show(which);
        EXPECT_TRUE(PumpUntil(
            [&] { return work.Contains(frame->GetRect()) && frame->GetSize() == wxSize(520, 440); }, 5000))
            << ToString(frame->GetRect()) << " in " << ToString(work);
        frame->Hide();
    }

    options->idealSize = wxSize(work.width + 400, work.height + 300);
    workspace.SetRect(SettingId::kHistoryWndPos,
                      RECT{work.x + 50, work.y + 40, work.x + 50 + work.width + 400, work.y + 40 + work.height + 300});
    manager.LoadState();
    for (DetailFrame which : {DetailFrame::kOptions, DetailFrame::kHistory}) {
        CBaseDetailsWindow* frame = Show(which);
        EXPECT_TRUE(PumpUntil(
            [&] { return work.Contains(frame->GetRect()) && frame->GetSize().x >= work.width - 4; }, 5000))
            << ToString(frame->GetRect()) << " in " << ToString(work) << ": as large as the work area allows";
        frame->Hide();
    }
}

TEST_F(DetailFramesTest, ShowingAFocusedFrameAgainAsksForAttentionInstead)
{
    CreateFrames();
    manager.LoadState();
    CBaseDetailsWindow* frame = Show(DetailFrame::kHistory);
    ASSERT_TRUE(PumpUntil([&] { return frame->HasFocusInside(); })) << "the shown frame takes the keyboard";
    EXPECT_FALSE(HasUrgencyHint(XWindowOf(frame)));

    manager.ShowFrame(DetailFrame::kHistory);
    EXPECT_TRUE(frame->IsFlashing());
    EXPECT_TRUE(HasUrgencyHint(XWindowOf(frame)));
    // The request lasts as long as the caption's three flashes.
    EXPECT_TRUE(PumpUntil([&] { return !HasUrgencyHint(XWindowOf(frame)); }, 3000));

    // A hidden frame is shown and activated, without asking for attention.
    frame->Close();
    ASSERT_TRUE(PumpUntil([&] { return !IsWindowViewable(frame); }));
    manager.ShowFrame(DetailFrame::kHistory);
    EXPECT_FALSE(frame->IsFlashing());
    EXPECT_TRUE(PumpUntil([&] { return frame->HasFocusInside(); }));
}

TEST_F(DetailFramesTest, OptionsFrameHandsProfileAndSettingsChangesToItsContent)
{
    CreateFrames();
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(manager.GetOptionsFrame()->GetContent(), options);
    manager.OnProfileChanged("Tutorials");
    EXPECT_EQ(options->profileButton->GetLabel(), "Tutorials");
    manager.OnSettingsApplied();
    EXPECT_EQ(options->reloads, 1);
}

TEST_F(DetailFramesTest, FramesFollowTheTaskbarPresence)
{
    CreateFrames(TRUE);
    manager.LoadState();
    CBaseDetailsWindow* frame = Show(DetailFrame::kInfo);
    EXPECT_TRUE(PumpUntil([&] { return SkipsTaskbar(XWindowOf(frame)); }));
    manager.CanChangeTaskbarPresence(FALSE);
    EXPECT_TRUE(PumpUntil([&] { return !SkipsTaskbar(XWindowOf(frame)); }));
}

TEST_F(DetailFramesTest, AFailedOptionsContentKeepsNoFrame)
{
    EXPECT_FALSE(manager.CreateFrames(Context(), [](wxWindow*) { return static_cast<IOptionsContent*>(nullptr); },
                                      FALSE));
    for (DetailFrame which : {DetailFrame::kOptions, DetailFrame::kHistory, DetailFrame::kInfo})
        EXPECT_EQ(manager.GetFrame(which), nullptr);
}

}  // namespace

namespace {

// What the main window hands the Capture History after a recording reaches
// its grid: the finished recording is listed at once, selected (another
// path to add without selecting it is queued and listed a moment later),
// and the actions on it answer through the grid; publishing goes to the handler the
// online services install, and does nothing while none is.
TEST_F(DetailFramesTest, TheHistoryFrameListsAFinishedRecordingAndForwardsItsActions)
{
    CDetailFrameContext context = Context();
    context.historyFilePath = wxString::FromUTF8((folder / "History.xml").string());
    ASSERT_TRUE(manager.CreateFrames(context, {}, FALSE));
    manager.LoadState();
    const fs::path recording = folder / "take 1.wmv";
    std::ofstream(recording) << "a recording";
    const wxString path = wxString::FromUTF8(recording.string());

    const fs::path queued = folder / "take 0.wmv";
    std::ofstream(queued) << "an older recording";
    manager.AddFileToHistory(wxString::FromUTF8(queued.string()), FALSE);
    CRecHistoryWnd* grid = manager.GetHistoryFrame()->GetHistoryWnd();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->FindItemRow(wxString::FromUTF8(queued.string())), nullptr) << "queued, not yet listed";

    // The frame opens for the recording, as the after-recording actions
    // open it: the recording is there and selected before anything else is
    // handled, and the rows have the keyboard once the frame is active.
    manager.ShowFrame(DetailFrame::kHistory);
    manager.AddFileToHistory(path, TRUE);
    ASSERT_NE(grid->FindItemRow(path), nullptr);
    EXPECT_EQ(grid->FindItemRow(path)->GetGroup()->GetName(), "Today");
    EXPECT_EQ(grid->GetSelectedPaths(false), std::vector<wxString>{path});
    EXPECT_NE(grid->FindItemRow(wxString::FromUTF8(queued.string())), nullptr) << "the queued one came with it";
    ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == grid->GetRowsWindow(); }, 10000));

    EXPECT_EQ(manager.PublishFile(path), 0) << "nothing publishes yet";
    std::vector<wxString> published;
    SetPublishHandler([&](const wxString& p) {
        published.push_back(p);
        return TRUE;
    });
    EXPECT_EQ(manager.PublishFile(path), TRUE);
    EXPECT_EQ(published, std::vector<wxString>{path});
    SetPublishHandler({});
    EXPECT_EQ(manager.PlayFile(wxString()), 0);
    EXPECT_EQ(manager.OpenFileLocation(wxString()), 0);
    EXPECT_EQ(manager.CopyPathToClipboard(wxString()), 0);

    // The list reaches History.xml with the frame's state.
    manager.SaveState();
    std::ifstream in(folder / "History.xml");
    const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(saved.find("file_path=\"" + recording.string() + "\""), std::string::npos) << saved;
}

// The first show of the frame works its place out again once the window
// manager has told its decorations: a recording listed before that (the
// after-recording actions open the frame and add the file together) stays
// listed, selected and due to be written to History.xml.
TEST_F(DetailFramesTest, TheHistoryFrameKeepsItsListWhenItIsPlacedAgain)
{
    CDetailFrameContext context = Context();
    context.historyFilePath = wxString::FromUTF8((folder / "History.xml").string());
    ASSERT_TRUE(manager.CreateFrames(context, {}, FALSE));
    manager.LoadState();
    const fs::path recording = folder / "take 2.wmv";
    std::ofstream(recording) << "a recording";
    const wxString path = wxString::FromUTF8(recording.string());
    manager.AddFileToHistory(path, TRUE);
    CRecHistoryWnd* grid = manager.GetHistoryFrame()->GetHistoryWnd();
    ASSERT_TRUE(PumpUntil([&] { return grid->FindItemRow(path) != nullptr; }, 5000));

    CBaseDetailsWindow* frame = Show(DetailFrame::kHistory);
    // Placed again with its decorations: the outer size is the first run's,
    // as far as the work area has room for it (large fonts).
    const wxSize expected = [&] {
        const RECT r = CBaseDetailsWindow::KeepInWorkArea(manager.GetHistoryFrame()->GetDefaultDetailRect());
        return wxSize(r.Width(), r.Height());
    }();
    ASSERT_TRUE(PumpUntil([&] { return frame->GetSize() == expected; }, 5000))
        << frame->GetSize().x << "x" << frame->GetSize().y;
    EXPECT_EQ(grid->GetSelectedPaths(false), std::vector<wxString>{path});

    manager.SaveState();
    EXPECT_NE(ReadFile(folder / "History.xml").find("file_path=\"" + recording.string() + "\""), std::string::npos);
}

}  // namespace
