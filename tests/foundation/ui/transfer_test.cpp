/*
 * Tests the transfer wrapper that shows a progress dialog. It first checks the pure percentage
 * helpers, then runs RunTransferWithProgress and RunUrlTransferWithProgress against a local HTTP
 * test server. A CUiScript timer acts on the UI while the transfer call blocks this thread: it
 * finds the dialog through OpenProgress, reads its label, clicks Cancel or destroys the parent,
 * and releases a response the server holds back. Afterwards each test checks the result code, the
 * body the write function collected, how often the after-callback ran, whether the parent is
 * enabled again and the modal registry.
 */
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/weakref.h>

#include "foundation/ui/dialog_ids.h"
#include "foundation/ui/modal_registry.h"
#include "foundation/ui/progress_dialog.h"
#include "foundation/ui/transfer.h"
#include "tests/foundation/ui/ui_test_support.h"
#include "tests/support/http_test_server.h"

using namespace uitest;

namespace {

TEST(TransferPercent, FollowsTheLargerDirection)
{
    struct Case {
        double dlTotal, dlNow, ulTotal, ulNow;
        int expected;
    };
    // Equal totals take the upload, so {100, 100, 100, 40} gives 40. The result is truncated, so 1
    // of 3 gives 33.
    const Case cases[] = {
        {200, 50, 0, 0, 25},    // a download
        {0, 0, 0, 0, 0},        // nothing known yet
        {0, 0, 400, 100, 25},   // an upload
        {100, 100, 100, 40, 40},  // equal totals: the upload counts
        {3, 1, 0, 0, 33},       // truncated
    };
    for (const Case& c : cases)
        EXPECT_EQ(TransferPercent(c.dlTotal, c.dlNow, c.ulTotal, c.ulNow), c.expected);
    // The label: exactly 100 stays 100, beyond it wraps.
    EXPECT_EQ(ProgressPercent(100, 0, 100), 100);
    EXPECT_EQ(ProgressPercent(0, 0, 100), 0);
    EXPECT_EQ(ProgressPercent(-5, 0, 100), 0);
    EXPECT_EQ(ProgressPercent(150, 0, 100), 50);
    EXPECT_EQ(ProgressPercent(200, 0, 100), 0);
}

// Returns the first shown progress dialog among the top-level windows. It is null once the dialog
// is hidden or destroyed, which the tests poll for.
CAppProgressDlg* OpenProgress()
{
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* d = dynamic_cast<CAppProgressDlg*>(w); d && d->IsShown())
            return d;
    return nullptr;
}

class TransferTest : public CUiTestWithMainWindow {
protected:
    void SetUp() override
    {
        CUiTestWithMainWindow::SetUp();
        ASSERT_TRUE(server.IsListening());
        // Every chunk is appended to the body, and returning true lets the transfer go on.
        transfer.SetWriteFunction([this](const char* data, size_t size) {
            body.append(data, size);
            return true;
        });
    }
    void TearDown() override
    {
        // The probe is reset so that one test's probe does not carry into the next, and any
        // response the server still holds back is let go.
        SetTransferProbe({});
        server.Release();
        CUiTest::TearDown();
    }
    testhttp::CHttpTestServer server;
    net::CHttpTransfer transfer;
    std::string body;
};

}  // namespace

// 50 of 200 bytes read "25 %"; the parent is disabled while the transfer
// runs and enabled after; the dialog is an open modal window meanwhile.
TEST_F(TransferTest, ShowsThePercentageAndGivesTheParentBack)
{
    server.Set("/file", {200, {}, std::string(200, 'a'), 50});
    bool parentDisabled = false;
    int listed = -1;
    CUiScript script;
    // Ready once the label reads 25 %, that is, 50 of the 200 bytes. The action records the
    // parent's state and the modal count while the dialog is up, then releases the server so the
    // transfer, and with it the blocking call, can finish.
    script.Then("25 %", [] { return OpenProgress() && OpenProgress()->GetPercentText() == "25 %"; },
                [&] {
                    parentDisabled = !main->IsEnabled();
                    listed = g_OpenModalWindows.GetCount();
                    server.Release();
                });
    script.Start();
    int afterCalls = 0;
    // Blocks until the transfer ends, and the script's timer ticks run inside that wait.
    const int result = RunTransferWithProgress(main, transfer, server.Url("/file").c_str(), "Downloading",
                                               [&] { ++afterCalls; });
    EXPECT_EQ(script.Failure(), "");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(body, std::string(200, 'a'));
    EXPECT_EQ(afterCalls, 1);
    EXPECT_TRUE(parentDisabled);
    EXPECT_EQ(listed, 1);
    EXPECT_TRUE(main->IsEnabled());
    // OnModalStateChanged logs each change with the registry count at that moment: opened with one
    // window, then closed with none.
    const std::vector<std::pair<BOOL, int>> expected{{TRUE, 1}, {FALSE, 0}};
    EXPECT_EQ(TestHost().modalLog, expected);
    EXPECT_TRUE(PumpUntil([] { return OpenProgress() == nullptr; }));

    // The handle lost its URL and progress: a later run without this routine
    // transfers nothing.
    EXPECT_EQ(transfer.Perform(), net::kTransferMalformedUrl);
}

TEST_F(TransferTest, CancelClickEndsTheTransferWith42)
{
    server.Set("/stalled", {200, {}, std::string(200, 'b'), 50});
    CXInput input;
    CUiScript script;
    // Waiting for the paused server and a viewable dialog makes sure the real pointer click lands
    // on a mapped Cancel button mid-transfer.
    script.Then("stalled", [&] { return server.IsPaused() && OpenProgress() && IsWindowViewable(OpenProgress()); },
                [&] { input.ClickWindow(OpenProgress()->GetCancelButton()); });
    script.Start();
    int afterCalls = 0;
    EXPECT_EQ(RunTransferWithProgress(main, transfer, server.Url("/stalled").c_str(), "Downloading",
                                      [&] { ++afterCalls; }),
              net::kTransferAbortedByCallback);
    EXPECT_EQ(script.Failure(), "");
    // A cancelled transfer still runs the after-callback once.
    EXPECT_EQ(afterCalls, 1);
    EXPECT_TRUE(main->IsEnabled());
}

TEST_F(TransferTest, ClosedPortAndProbeGiveSeven)
{
    int afterCalls = 0;
    // A URL on a local port the support code reports as closed, so connecting fails.
    const std::string closed = "http://127.0.0.1:" + std::to_string(testhttp::ClosedPort()) + "/";
    EXPECT_EQ(RunTransferWithProgress(main, transfer, closed.c_str(), "Connecting", [&] { ++afterCalls; }),
              net::kTransferCouldNotConnect);
    EXPECT_EQ(afterCalls, 1) << "the transfer ran";

    server.Set("/file", {200, {}, "x"});
    // With this probe set, the routine returns could-not-connect without transferring: the
    // after-callback stays uncalled and the server sees no request.
    SetTransferProbe([] { return 1; });
    afterCalls = 0;
    EXPECT_EQ(RunTransferWithProgress(main, transfer, server.Url("/file").c_str(), "Connecting", [&] { ++afterCalls; }),
              net::kTransferCouldNotConnect);
    EXPECT_EQ(afterCalls, 0);
    EXPECT_EQ(server.Requests("/file"), 0) << "nothing transferred";
    EXPECT_TRUE(main->IsEnabled());
}

TEST_F(TransferTest, RedirectToAnotherSchemeIsRefused)
{
    // A redirect to ftp is refused as an unsupported protocol even with redirects followed.
    server.Set("/away", {302, {"Location: ftp://127.0.0.1/file"}, ""});
    transfer.SetFollowRedirects(true);
    EXPECT_EQ(RunUrlTransferWithProgress(main, transfer, wxString::FromUTF8(server.Url("/away")), "Downloading"),
              net::kTransferUnsupportedProtocol);
    EXPECT_TRUE(main->IsEnabled());
}

// A URL given as text travels as UTF-8 with its blanks and other characters
// escaped.
TEST_F(TransferTest, TextUrlIsPercentEncoded)
{
    // The server knows only the escaped path, so the space and the UTF-8 é in the text URL must be
    // escaped to match.
    server.Set("/My%20Videos/%C3%A9.wmv", {200, {}, "ok"});
    EXPECT_EQ(RunUrlTransferWithProgress(main, transfer, wxString::FromUTF8(server.Url("/My Videos/\xC3\xA9.wmv")),
                                         "Downloading"),
              0);
    EXPECT_EQ(body, "ok");
}

// The parent closing during the transfer takes the dialog with it and ends
// the transfer as a cancel would; nothing is left behind.
TEST_F(TransferTest, ParentClosingEndsTheTransferCleanly)
{
    server.Set("/stalled", {200, {}, std::string(200, 'c'), 50});
    // A separate owner frame, so that destroying it mid-transfer leaves the fixture's main window
    // alone. The result must be the same abort a cancel gives, the dialog must go and no modal
    // window may stay registered.
    auto* owner = new wxFrame(nullptr, wxID_ANY, "owner", wxPoint(400, 50), wxSize(300, 200));
    owner->Show();
    ASSERT_TRUE(WaitViewable(owner));
    wxWeakRef<CAppProgressDlg> dialog;
    CUiScript script;
    script.Then("stalled", [&] { return server.IsPaused() && OpenProgress(); },
                [&] {
                    dialog = OpenProgress();
                    owner->Destroy();
                });
    script.Start();
    EXPECT_EQ(RunTransferWithProgress(owner, transfer, server.Url("/stalled").c_str(), "Downloading"),
              net::kTransferAbortedByCallback);
    EXPECT_EQ(script.Failure(), "");
    EXPECT_TRUE(PumpUntil([&] { return !dialog; }));
    EXPECT_EQ(g_OpenModalWindows.GetCount(), 0);
}
