/*
 * Tests the wizard sheet, first its header layout as a pure function and then the live wizard in a
 * modal loop. CTestWizard holds three CTitledPage pages and records each header it draws, so a
 * test can wait until the new page's header has actually been painted. Each live test builds the
 * wizard over the fixture's main window and queues a CUiScript. It then starts the script and
 * calls DoModal, so the script's steps run inside the modal loop. They drive the wizard with XTest
 * clicks or direct calls and end it with EndModal or Finish. After DoModal returns, the test
 * checks the result and script.Failure().
 */
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "foundation/ui/dialog_ids.h"
#include "foundation/ui/wizard.h"
#include "tests/foundation/ui/ui_test_support.h"

using namespace uitest;

namespace {

TEST(WizardHeader, PartsAreInsetFromTheBand)
{
    const wxRect header(0, 0, 500, 60);
    const CWizardHeaderLayout plain = LayoutWizardHeader(header, 0);
    // With no image the frame runs from y 10, 40 high, and ends at x 497, so the title's right
    // edge lands at 487.
    EXPECT_EQ(plain.frame, wxRect(0, 10, 498, 40));
    EXPECT_EQ(plain.text.x, 15) << "the title starts 15 pixels in without an image";
    EXPECT_EQ(plain.text.GetRight(), plain.frame.GetRight() - 10);
    EXPECT_EQ(plain.image.GetTopLeft(), wxPoint(5, 0));
    // The image width moves only the title's left edge, to 47; its right edge stays at 487.
    const CWizardHeaderLayout withImage = LayoutWizardHeader(header, 32);
    EXPECT_EQ(withImage.text.x, 15 + 32);
    EXPECT_EQ(withImage.text.GetRight(), plain.text.GetRight());

    // A band made for a picture holds it inside the frame, clear of its
    // outline; a short picture in a band made for the text too.
    EXPECT_EQ(WizardHeaderHeight(14, 0), 49);
    // A square, a wide and a short picture, each in a band whose height WizardHeaderHeight gives
    // for it.
    for (const wxSize picture : {wxSize(48, 48), wxSize(95, 40), wxSize(32, 16)}) {
        const wxRect band(0, 0, 500, WizardHeaderHeight(14, picture.y));
        const CWizardHeaderLayout layout = LayoutWizardHeader(band, picture.x, picture.y);
        const wxRect drawn(layout.image.GetTopLeft(), picture);
        // Deflate(1) strips the frame's one-pixel outline, so the picture must fit inside the
        // outline and not over it.
        EXPECT_TRUE(wxRect(layout.frame).Deflate(1).Contains(drawn)) << picture.x << " x " << picture.y;
        EXPECT_EQ(layout.text.x, 15 + picture.x);
    }
}

// A page that has a fixed title and a label as its content. Its OnWizardNext returns nextAnswer: 0
// moves on to the next page, -1 stays, and a page's id jumps to that page, as the tests use it.
class CTitledPage : public CAppWizardPage {
public:
    explicit CTitledPage(const wxString& title) : m_title(title) {}
    wxString GetPageTitle() const override { return m_title; }
    LRESULT OnWizardNext() override { return nextAnswer; }
    LRESULT nextAnswer = 0;

protected:
    BOOL OnInitDialog() override
    {
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(new wxStaticText(this, wxID_ANY, "The content of the page " + m_title), 0, wxALL, 10);
        SetSizer(sizer);
        return TRUE;
    }

private:
    wxString m_title;
};

class CTestWizard : public CAppWizardSheet {
public:
    explicit CTestWizard(wxWindow* parent) : CAppWizardSheet("Upload", parent)
    {
        // The pages are members, added in order, so first, second and third sit at indices 0, 1
        // and 2.
        for (CTitledPage* page : {&first, &second, &third})
            AddPage(page);
    }
    CTitledPage first{"First"}, second{"Second"}, third{"Third"};
    std::vector<std::pair<int, wxString>> drawn;

protected:
    // Records the page index and its title, then draws the usual header, so tests can tell which
    // header was painted last.
    void OnDrawPageHeader(wxDC& dc, int page, const wxRect& rect) override
    {
        // A page that is not a CAppWizardPage is recorded with an empty title.
        auto* p = dynamic_cast<CAppWizardPage*>(GetPage(page));
        drawn.emplace_back(page, p ? p->GetPageTitle() : wxString());
        CAppWizardSheet::OnDrawPageHeader(dc, page, rect);
    }
};

class WizardTest : public CUiTestWithMainWindow {};

bool HeaderShows(CTestWizard& wizard, int page)
{
    // The active index alone is not enough: the last header drawn must also be this page's, so a
    // step waits for the repaint and not just the switch.
    return wizard.GetActiveIndex() == page && !wizard.drawn.empty() && wizard.drawn.back().first == page;
}

}  // namespace

// Next and Back, clicked, change the page and the header; Cancel and Help
// are not there.
TEST_F(WizardTest, NextAndBackChangePageAndHeader)
{
    CXInput input;
    CTestWizard wizard(main);
    wxImage headerOnFirst, headerOnSecond;
    CUiScript script;
    script.Then("shown", [&] { return IsWindowViewable(&wizard) && HeaderShows(wizard, 0); },
                [&] {
                    // Drawn: the picture is on the server once this handler runs.
                    headerOnFirst = GrabScreen(ScreenRectOf(wizard.GetHeader()));
                    EXPECT_FALSE(wizard.GetButton(IDCANCEL)->IsShown());
                    EXPECT_FALSE(wizard.GetButton(IDHELP)->IsShown());
                    EXPECT_FALSE(wizard.IsButtonEnabled(IDCANCEL));
                    EXPECT_FALSE(wizard.IsButtonEnabled(IDHELP));
                    EXPECT_FALSE(wizard.GetButton(ID_WIZFINISH)->IsShown());
                    EXPECT_FALSE(wizard.IsButtonEnabled(ID_WIZBACK)) << "nothing before the first page";
                    // Clicked through XTest so the press goes through the real button and its
                    // handler, not a direct call.
                    input.ClickWindow(wizard.GetButton(ID_WIZNEXT));
                })
        .Then("second", [&] { return HeaderShows(wizard, 1) && wizard.drawn.back().second == "Second"; },
              [&] {
                  headerOnSecond = GrabScreen(ScreenRectOf(wizard.GetHeader()));
                  input.ClickWindow(wizard.GetButton(ID_WIZNEXT));
              })
        .Then("third", [&] { return HeaderShows(wizard, 2); },
              [&] {
                  EXPECT_FALSE(wizard.IsButtonEnabled(ID_WIZNEXT)) << "nothing after the last page";
                  input.ClickWindow(wizard.GetButton(ID_WIZBACK));
              })
        .Then("back to second", [&] { return HeaderShows(wizard, 1); }, [&] { wizard.EndModal(IDCANCEL); });
    script.Start();
    EXPECT_EQ(wizard.DoModal(), IDCANCEL);
    EXPECT_EQ(script.Failure(), "");
    ASSERT_TRUE(headerOnFirst.IsOk() && headerOnSecond.IsOk());
    // Raw RGB bytes, three per pixel, are compared over the first grab's size; both grabs cover
    // the header's rectangle.
    EXPECT_NE(memcmp(headerOnFirst.GetData(), headerOnSecond.GetData(),
                     static_cast<size_t>(headerOnFirst.GetWidth()) * headerOnFirst.GetHeight() * 3),
              0)
        << "the header shows the new title";
}

// Finish comes up once, 10 pixels right of Next; a second call moves
// nothing; FALSE puts the row back; a Finish click ends the wizard.
TEST_F(WizardTest, FinishButtonComesUpOnce)
{
    CXInput input;
    CTestWizard wizard(main);
    CUiScript script;
    script.Then("shown", [&] { return IsWindowViewable(&wizard); },
                [&] {
                    wxButton* back = wizard.GetButton(ID_WIZBACK);
                    wxButton* next = wizard.GetButton(ID_WIZNEXT);
                    wxButton* finish = wizard.GetButton(ID_WIZFINISH);
                    const wxRect backBefore = back->GetRect(), nextBefore = next->GetRect();
                    wizard.ShowFinishButton(TRUE);
                    const wxRect backOnce = back->GetRect(), nextOnce = next->GetRect(), finishOnce = finish->GetRect();
                    // Each button moves right by 150 less its own width; for example, an 80-pixel
                    // button at x 300 goes to 370.
                    EXPECT_EQ(backOnce.x, backBefore.x + 150 - backBefore.width);
                    EXPECT_EQ(nextOnce.x, nextBefore.x + 150 - nextBefore.width);
                    EXPECT_EQ(finishOnce.x, nextOnce.x + nextOnce.width + 10);
                    EXPECT_TRUE(finish->IsShown() && finish->IsEnabled());
                    // The second call must leave every rectangle as the first one set it.
                    wizard.ShowFinishButton(TRUE);
                    EXPECT_EQ(back->GetRect(), backOnce);
                    EXPECT_EQ(next->GetRect(), nextOnce);
                    EXPECT_EQ(finish->GetRect(), finishOnce);

                    wizard.SetButtonText(ID_WIZNEXT, "Upload");
                    // Hiding Finish gives Next its own text back, replacing the "Upload" set just
                    // before.
                    wizard.ShowFinishButton(FALSE);
                    EXPECT_EQ(back->GetRect(), backBefore);
                    EXPECT_EQ(next->GetRect(), nextBefore);
                    EXPECT_FALSE(finish->IsShown() || finish->IsEnabled());
                    wxString text;
                    wizard.GetButtonText(ID_WIZNEXT, text);
                    EXPECT_EQ(text, "Next >");
                    // An id the wizard has no button for gives empty text and counts as disabled.
                    wizard.GetButtonText(999, text);
                    EXPECT_EQ(text, "");
                    EXPECT_FALSE(wizard.IsButtonEnabled(999));

                    // Shown again so that the next step can click it.
                    wizard.ShowFinishButton(TRUE);
                })
        .Then("finish shown", [&] { return IsPlaced(wizard.GetButton(ID_WIZFINISH)); },
              [&] { input.ClickWindow(wizard.GetButton(ID_WIZFINISH)); });
    script.Start();
    EXPECT_EQ(wizard.DoModal(), ID_WIZFINISH);
    EXPECT_EQ(script.Failure(), "");
}

// A page that answers -1 keeps the wizard where it is; PressButton acts like
// the click.
TEST_F(WizardTest, PageCanRefuseToMoveOn)
{
    CTestWizard wizard(main);
    wizard.first.nextAnswer = -1;
    int stayed = -1, moved = -1;
    CUiScript script;
    script.Then("shown", [&] { return IsWindowViewable(&wizard); },
                [&] {
                    // PressButton takes the same path as a click, with no input or waiting, so the
                    // index can be read at once.
                    wizard.PressButton(PSBTN_NEXT);
                    stayed = wizard.GetActiveIndex();
                    wizard.first.nextAnswer = wizard.third.GetId();
                    wizard.PressButton(PSBTN_NEXT);
                    moved = wizard.GetActiveIndex();
                    // Finish ends the wizard with ID_WIZFINISH even though its button was never
                    // shown.
                    wizard.PressButton(PSBTN_FINISH);
                });
    script.Start();
    EXPECT_EQ(wizard.DoModal(), ID_WIZFINISH);
    EXPECT_EQ(stayed, 0);
    EXPECT_EQ(moved, 2) << "a page id jumps to that page";
}

// A press on the header band or on a page's background drags the whole
// wizard, as its own background does.
TEST_F(WizardTest, HeaderAndPagesDragTheWizard)
{
    CXInput input;
    CTestWizard wizard(main);
    wxPoint before, start;
    // Records the wizard's corner at the press, then presses 20 pixels left of the surface's right
    // edge and 5 down.
    const auto press = [&](wxWindow* surface) {
        before = ScreenRectOf(&wizard).GetTopLeft();
        start = surface->ClientToScreen(wxPoint(surface->GetClientSize().x - 20, 5));
        input.MoveTo(start);
        input.Press();
    };
    const auto movedBy = [&](wxPoint delta) { return ScreenRectOf(&wizard).GetTopLeft() == before + delta; };
    // Capture by the surface shows that the press has arrived and started a drag.
    const auto holds = [](wxWindow* surface) { return wxWindow::GetCapture() == surface; };
    // Builds a step action that holds delta by value and input and start by reference; both
    // outlive the modal loop.
    const auto moveTo = [&](wxPoint delta) { return [&input, &start, delta] { input.MoveTo(start + delta); }; };
    CUiScript script;
    script.Then("shown", [&] { return IsWindowViewable(&wizard) && IsPlaced(wizard.GetHeader()); },
                [&] { press(wizard.GetHeader()); })
        .Then("header pressed", [&] { return holds(wizard.GetHeader()); }, moveTo(wxPoint(30, 20)))
        .Then("header half way", [&] { return movedBy(wxPoint(30, 20)); }, moveTo(wxPoint(60, 40)))
        .Then("dragged by the header", [&] { return movedBy(wxPoint(60, 40)); }, [&] { input.Release(); })
        .Then("header released", [&] { return !holds(wizard.GetHeader()); }, [&] { press(&wizard.first); })
        .Then("page pressed", [&] { return holds(&wizard.first); }, moveTo(wxPoint(30, 20)))
        .Then("page half way", [&] { return movedBy(wxPoint(30, 20)); }, moveTo(wxPoint(60, 40)))
        .Then("dragged by the page", [&] { return movedBy(wxPoint(60, 40)); }, [&] { input.Release(); })
        .Then("page released", [&] { return !holds(&wizard.first); }, [&] { wizard.EndModal(IDCANCEL); });
    script.Start();
    wizard.DoModal();
    // On a failure, the message shows how far the wizard actually moved.
    EXPECT_EQ(script.Failure(), "") << "from " << before.x << "," << before.y << " to " << ScreenRectOf(&wizard).x
                                    << "," << ScreenRectOf(&wizard).y;
}
