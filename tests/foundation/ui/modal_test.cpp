#include <stdexcept>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include "foundation/ui/app_dialog.h"
#include "foundation/ui/dialog_ids.h"
#include "foundation/ui/modal_registry.h"
#include "platform/core/sync.h"
#include "platform/messages/message_loop.h"
#include "platform/messages/wx_pump.h"
#include "tests/foundation/ui/ui_test_support.h"

using namespace uitest;

namespace {

// A dialog with one button whose click runs the given action.
class CButtonDialog : public CAppDialog {
public:
    CButtonDialog(wxWindow* parent, const wxString& title, std::function<void()> onClick)
        : CAppDialog(parent, title), m_onClick(std::move(onClick))
    {
    }
    wxButton* button = nullptr;

protected:
    BOOL OnInitDialog() override
    {
        CAppDialog::OnInitDialog();
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        button = new wxButton(this, wxID_ANY, "Go");
        button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_onClick(); });
        sizer->Add(button, 0, wxALL, 20);
        SetSizerAndFit(sizer);
        return TRUE;
    }

private:
    std::function<void()> m_onClick;
};

class ModalTest : public CUiTestWithMainWindow {};

bool Shown(wxWindow* w) { return w && IsWindowViewable(w); }

}  // namespace

// Two registered dialogs, the second opened from the first, both closed by
// clicks: the main window hears of the first open and the last close through
// the list's count, and one idle timer serves both loops.
TEST_F(ModalTest, NestedRegisteredDialogsReportFirstOpenAndLastClose)
{
    CXInput input;
    CButtonDialog* inner = nullptr;
    int innerResult = 0;
    bool timerDuringInner = false;
    CButtonDialog outer(main, "outer", [&] {
        CButtonDialog dialog(main, "inner", [&] { inner->EndModal(IDOK); });
        inner = &dialog;
        innerResult = dialog.DoModal();
        inner = nullptr;
    });

    CUiScript script;
    script.Then("outer shown", [&] { return Shown(&outer); }, [&] { input.ClickWindow(outer.button); })
        .Then("inner shown", [&] { return inner && Shown(inner); },
              [&] {
                  EXPECT_EQ(g_OpenModalWindows.GetCount(), 2);
                  EXPECT_EQ(g_OpenModalWindows.GetNewest(), inner);
                  EXPECT_EQ(g_nModalLoops, 2);
                  timerDuringInner = IsIdleTimerRunning();
                  input.ClickWindow(inner->button);
              })
        .Then("inner closed", [&] { return !inner && Shown(&outer); },
              [&] {
                  EXPECT_EQ(g_OpenModalWindows.GetCount(), 1);
                  outer.EndModal(IDCANCEL);
              });
    script.Start();
    EXPECT_EQ(outer.DoModal(), IDCANCEL);
    EXPECT_EQ(script.Failure(), "");
    EXPECT_EQ(innerResult, IDOK);
    EXPECT_TRUE(timerDuringInner);

    const std::vector<std::pair<BOOL, int>> expected{{TRUE, 1}, {TRUE, 2}, {FALSE, 1}, {FALSE, 0}};
    EXPECT_EQ(TestHost().modalLog, expected);
    EXPECT_EQ(g_OpenModalWindows.GetCount(), 0);
    EXPECT_EQ(g_nModalLoops, 0);
    EXPECT_FALSE(IsIdleTimerRunning());
    EXPECT_TRUE(main->IsEnabled());
}

// Only the owner is blocked: a click on another top-level window of the
// program reaches it while the dialog runs.
TEST_F(ModalTest, OtherTopLevelWindowsStayUsable)
{
    CXInput input;
    auto* widget = new wxFrame(nullptr, wxID_ANY, "widget", wxPoint(700, 100), wxSize(200, 100));
    auto* widgetButton = new wxButton(widget, wxID_ANY, "Widget");
    int widgetClicks = 0;
    widgetButton->Bind(wxEVT_BUTTON, [&](wxCommandEvent&) { ++widgetClicks; });
    widget->Show();
    ASSERT_TRUE(WaitViewable(widget));

    bool ownerDisabled = false;
    CButtonDialog dialog(main, "owned by main", [] {});
    CUiScript script;
    script.Then("dialog shown", [&] { return Shown(&dialog); },
                [&] {
                    ownerDisabled = !main->IsEnabled();
                    input.ClickWindow(widgetButton);
                })
        .Then("widget clicked", [&] { return widgetClicks == 1; }, [&] { dialog.EndModal(IDOK); });
    script.Start();
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(script.Failure(), "");
    EXPECT_TRUE(ownerDisabled);
    EXPECT_TRUE(main->IsEnabled());
}

// A dialog owned by another dialog is neither listed nor reported; the main
// window stays enabled; the idle timer runs all the same.
TEST_F(ModalTest, DialogOwnedByAnotherDialogIsNotRegistered)
{
    bool mainEnabledDuringInner = false;
    int listedDuringInner = -1;
    bool timerDuringInner = false;
    CButtonDialog* innerPtr = nullptr;
    CButtonDialog outer(nullptr, "unparented", [&] {});
    CButtonDialog inner(&outer, "owned", [] {});
    innerPtr = &inner;
    CUiScript script;
    script.Then("outer shown", [&] { return Shown(&outer); },
                [&] {
                    CUiScript* nested = new CUiScript;
                    nested->Then("inner shown", [&] { return Shown(innerPtr); },
                                 [&, nested] {
                                     mainEnabledDuringInner = main->IsEnabled();
                                     listedDuringInner = g_OpenModalWindows.GetCount();
                                     timerDuringInner = IsIdleTimerRunning();
                                     EXPECT_FALSE(outer.IsEnabled());
                                     innerPtr->EndModal(IDOK);
                                     wxTheApp->CallAfter([nested] { delete nested; });
                                 });
                    nested->Start();
                    EXPECT_EQ(inner.DoModal(), IDOK);
                    outer.EndModal(IDOK);
                });
    script.Start();
    outer.DoModal();
    EXPECT_EQ(script.Failure(), "");
    EXPECT_TRUE(mainEnabledDuringInner);
    EXPECT_EQ(listedDuringInner, 1);
    EXPECT_TRUE(timerDuringInner);
    EXPECT_TRUE(outer.IsEnabled());
    // The unparented dialog counts; the owned one does not.
    const std::vector<std::pair<BOOL, int>> expected{{TRUE, 1}, {FALSE, 0}};
    EXPECT_EQ(TestHost().modalLog, expected);
}

// Before the main window exists a dialog is listed and nobody is told.
TEST_F(ModalTest, DialogBeforeTheMainWindowIsListedSilently)
{
    TestHost().mainWindow = nullptr;
    int listed = -1;
    CButtonDialog dialog(nullptr, "early", [] {});
    CUiScript script;
    script.Then("shown", [&] { return Shown(&dialog); },
                [&] {
                    listed = g_OpenModalWindows.GetCount();
                    dialog.EndModal(IDOK);
                });
    script.Start();
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(listed, 1);
    EXPECT_TRUE(TestHost().modalLog.empty());
}

// A dialog without a window cannot run: -1, and nothing is left behind.
TEST_F(ModalTest, DialogWithoutWindowReturnsMinusOne)
{
    CAppDialog dialog;
    EXPECT_EQ(dialog.DoModal(), -1);
    EXPECT_TRUE(TestHost().modalLog.empty());
}

// An exception thrown inside the loop leaves no entry, no count, no timer and
// no disabled owner behind.
TEST_F(ModalTest, ExceptionInsideTheLoopLeavesNothingBehind)
{
    CButtonDialog dialog(main, "throws", [] {});
    CUiScript script;
    script.Then("shown", [&] { return Shown(&dialog); }, [] { throw std::runtime_error("handler failed"); });
    script.Start();
    EXPECT_THROW(dialog.DoModal(), std::runtime_error);
    EXPECT_EQ(g_OpenModalWindows.GetCount(), 0);
    EXPECT_EQ(g_nModalLoops, 0);
    EXPECT_FALSE(IsIdleTimerRunning());
    EXPECT_TRUE(main->IsEnabled());
    const std::vector<std::pair<BOOL, int>> expected{{TRUE, 1}, {FALSE, 0}};
    EXPECT_EQ(TestHost().modalLog, expected);
}

// Handles events until a toolkit timer started now for ms has fired: the
// idle timer's ticks that were due by then have been handled too. (These
// tests take the message layer's pump away, so LetTimePass cannot serve.)
static bool ToolkitTimerFired(unsigned ms)
{
    bool fired = false;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&fired](wxTimerEvent&) { fired = true; });
    timer.StartOnce(static_cast<int>(ms));
    return PumpUntil([&] { return fired; }, 30000);
}

// While a loop runs, the idle pass comes every 300 ms (the first after
// 300 ms); after the last loop ended no pass comes from the timer.
TEST_F(ModalTest, IdlePassesEvery300MsWhileModalAndNoneAfter)
{
    // Only the timer runs the idle handlers while the toolkit's own idle
    // events are not bridged.
    RemoveWxMessagePump();
    std::vector<ULONGLONG> passes;
    int cookie = msgloop::AddIdleHandler([&] { passes.push_back(GetTickCount64Ms()); });
    ULONGLONG start = 0;
    CButtonDialog dialog(main, "idle", [] {});
    CUiScript script;
    script.Then("three passes", [&] { return passes.size() >= 3; }, [&] { dialog.EndModal(IDOK); });
    script.Start();
    start = GetTickCount64Ms();
    dialog.DoModal();
    const size_t whileModal = passes.size();
    ASSERT_TRUE(ToolkitTimerFired(700));
    msgloop::RemoveIdleHandler(cookie);
    InstallWxMessagePump();

    ASSERT_GE(whileModal, 3u);
    EXPECT_GE(passes[0] - start, 290u) << "the first pass comes 300 ms after the loop started";
    EXPECT_GE(passes[2] - start, 3 * 290u);
    EXPECT_EQ(passes.size(), whileModal) << "no pass after the last loop ended";
}

// A pass that is still running when the next tick comes (it handles events
// itself) drops that tick instead of running twice at once.
TEST_F(ModalTest, TickDuringARunningPassIsDropped)
{
    RemoveWxMessagePump();
    int depth = 0, maxDepth = 0, calls = 0;
    int cookie = msgloop::AddIdleHandler([&] {
        ++calls;
        maxDepth = std::max(maxDepth, ++depth);
        if (calls == 1) {
            // Handles events for longer than a tick: the timer's next ticks come meanwhile.
            EXPECT_TRUE(ToolkitTimerFired(700));
        }
        --depth;
    });
    CButtonDialog dialog(main, "busy pass", [] {});
    CUiScript script;
    script.Then("two passes", [&] { return calls >= 2; }, [&] { dialog.EndModal(IDOK); });
    script.Start();
    dialog.DoModal();
    msgloop::RemoveIdleHandler(cookie);
    InstallWxMessagePump();
    EXPECT_EQ(maxDepth, 1);
}

// The program's end while dialogs are open on their callers' stacks: every
// run ends and returns to its caller, a dialog opened after that answers at
// once without showing, and the parent can then go without deleting a
// dialog under its run.
TEST_F(ModalTest, EndingAllRunsReturnsEachToItsCallerAndRefusesNewOnes)
{
    CButtonDialog* inner = nullptr;
    int innerResult = 0, laterResult = 0;
    bool laterShown = true;
    CButtonDialog outer(main, "outer", [] {});
    CButtonDialog* outerPtr = &outer;
    CUiScript script;
    script.Then("outer shown", [&] { return Shown(&outer); },
                [&] {
                    // A second dialog on its own caller's stack, opened from a
                    // handler inside the outer run.
                    wxTheApp->CallAfter([&] {
                        CButtonDialog dialog(outerPtr, "inner", [] {});
                        inner = &dialog;
                        innerResult = dialog.DoModal();
                        inner = nullptr;
                        // What the caller does next: another dialog, refused.
                        CButtonDialog later(main, "later", [] {});
                        laterResult = later.DoModal();
                        laterShown = later.IsShown();
                    });
                })
        .Then("inner shown", [&] { return inner && Shown(inner); },
              [&] {
                  EXPECT_EQ(GetRunningModalRunCount(), 2);
                  RefuseModalRuns(true);
                  EndAllModalRuns();
              });
    script.Start();
    EXPECT_EQ(outer.DoModal(), IDCANCEL);
    EXPECT_EQ(script.Failure(), "");
    ASSERT_TRUE(PumpUntil([&] { return GetRunningModalRunCount() == 0 && !inner; }, 5000));
    EXPECT_EQ(innerResult, IDCANCEL);
    EXPECT_EQ(laterResult, IDCANCEL);
    EXPECT_FALSE(laterShown) << "a refused run never shows its window";
    EXPECT_EQ(g_nModalLoops, 0);
    EXPECT_EQ(g_OpenModalWindows.GetCount(), 0);
    RefuseModalRuns(false);
}
