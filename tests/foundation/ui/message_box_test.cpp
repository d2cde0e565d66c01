#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/frame.h>

#include "foundation/ui/dialog_ids.h"
#include "foundation/ui/message_box.h"
#include "foundation/ui/message_box_layout.h"
#include "foundation/ui/message_box_wrappers.h"
#include "foundation/ui/modal_registry.h"
#include "tests/foundation/ui/ui_test_support.h"

// X and GTK headers last: their macros clash with the test framework's names.
#include <gtk/gtk.h>

using namespace uitest;

namespace {

struct StyleCase {
    UINT style;
    std::vector<int> buttons;
    MessageBoxIcon icon;
    int defaultId;
    bool closable;
};

TEST(MessageBoxStyle, ButtonsIconDefaultAndClosability)
{
    const StyleCase cases[] = {
        {MB_OK, {IDOK}, MessageBoxIcon::Exclamation, IDOK, true},
        {MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2, {IDOK, IDCANCEL}, MessageBoxIcon::Question, IDCANCEL, true},
        {MB_ABORTRETRYIGNORE, {IDABORT, IDRETRY, IDIGNORE}, MessageBoxIcon::None, IDABORT, false},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, {IDYES, IDNO, IDCANCEL}, MessageBoxIcon::Question, IDCANCEL, true},
        {MB_YESNO | MB_ICONWARNING, {IDYES, IDNO}, MessageBoxIcon::Exclamation, IDYES, false},
        {MB_RETRYCANCEL | MB_ICONHAND, {IDRETRY, IDCANCEL}, MessageBoxIcon::Hand, IDRETRY, true},
        {MB_CANCELTRYCONTINUE | MB_DEFBUTTON2, {IDCANCEL, IDTRYAGAIN, IDCONTINUE}, MessageBoxIcon::None, IDTRYAGAIN, true},
        {MB_OK | MB_HELP | MB_ICONASTERISK, {IDOK, IDHELP}, MessageBoxIcon::Asterisk, IDOK, false},
        // A default index past the buttons falls back to the first.
        {MB_YESNO | MB_DEFBUTTON4, {IDYES, IDNO}, MessageBoxIcon::Question, IDYES, false},
    };
    for (const StyleCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "style 0x" << std::hex << c.style);
        EXPECT_EQ(MessageBoxButtonIds(c.style), c.buttons);
        EXPECT_EQ(MessageBoxIconOf(c.style), c.icon);
        EXPECT_EQ(MessageBoxDefaultId(c.style), c.defaultId);
        EXPECT_EQ(IsMessageBoxClosable(c.style), c.closable);
    }
    EXPECT_EQ(MessageBoxButtonText(IDTRYAGAIN), "&Try Again");
    EXPECT_EQ(MessageBoxButtonText(IDCANCEL), "Cancel");
}

wxString Repeat(const wxString& piece, int times)
{
    wxString out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

// A text measurer of 7 pixels a character and 14 a line, wrapping at blanks
// and inside words wider than the line.
wxSize MeasureMonospace(const wxString& text, int width)
{
    int lines = 1, lineLength = 0, widest = 0;
    wxArrayString words;
    const size_t perLine = std::max(1, width / 7);
    for (const wxString& word : wxSplit(text, ' '))
        for (size_t i = 0; i < word.length(); i += perLine)
            words.push_back(word.Mid(i, perLine));
    for (const wxString& word : words) {
        const int w = static_cast<int>(word.length()) * 7;
        const int joined = lineLength == 0 ? w : lineLength + 7 + w;
        if (lineLength == 0 || joined <= width) {
            lineLength = joined;
        } else {
            widest = std::max(widest, lineLength);
            ++lines;
            lineLength = w;
        }
    }
    return wxSize(std::max(widest, lineLength), lines * 14);
}

CMessageBoxMetrics Metrics(const wxString& text)
{
    CMessageBoxMetrics m;
    m.marginLeft = m.marginTop = m.marginRight = 20;
    m.marginBottom = 10;
    m.iconGap = 16;
    m.textToButtons = 40;
    m.buttonGap = 6;
    m.checkBoxHeight = 14;
    m.buttonMinWidth = 75;
    m.buttonHeight = 24;
    m.buttonTextWidths = {20};
    m.captionWidth = 100;
    m.iconSize = wxSize(32, 32);
    m.workAreaWidth = 1000;
    m.measureText = [text](int width) { return MeasureMonospace(text, width); };
    return m;
}

TEST(MessageBoxLayout, WidensUntilTheTextIsFourTimesWiderThanHigh)
{
    const wxString text = Repeat("word ", 60);  // 300 characters on one line
    CMessageBoxLayout layout = LayoutMessageBox(Metrics(text));
    // Each 10-pixel step was measured; the last one is the first beyond 4:1.
    EXPECT_GT(layout.text.width, 4 * layout.text.height);
    EXPECT_LE(MeasureMonospace(text, layout.textWrapWidth - 10).x,
              4 * MeasureMonospace(text, layout.textWrapWidth - 10).y);
    EXPECT_EQ((layout.textWrapWidth - 100) % 10, 0) << "widened in 10-pixel steps from the caption's width";

    // With the check box the block goes on to 5:1.
    CMessageBoxMetrics withCheck = Metrics(text);
    withCheck.checkBox = true;
    withCheck.checkBoxTextWidth = 180;
    CMessageBoxLayout checked = LayoutMessageBox(withCheck);
    EXPECT_GT(checked.text.width, 5 * checked.text.height);
    EXPECT_FALSE(checked.checkBox.IsEmpty());
    EXPECT_LT(checked.checkBox.GetBottom(), checked.buttons[0].GetTop());
}

TEST(MessageBoxLayout, NeverWiderThanTheWorkArea)
{
    const wxString text = Repeat("x", 400);  // one word that cannot wrap
    CMessageBoxMetrics m = Metrics(text);
    m.workAreaWidth = 700;
    CMessageBoxLayout layout = LayoutMessageBox(m);
    EXPECT_LE(layout.text.width, 700 - 20 - 20 - 32 - 16) << "the room the work area leaves";
    EXPECT_LE(layout.client.x, 700);
    const wxString words = Repeat("word ", 600);
    CMessageBoxMetrics many = Metrics(words);
    many.workAreaWidth = 700;
    EXPECT_LE(LayoutMessageBox(many).client.x, 700);
}

TEST(MessageBoxLayout, ButtonWidthsAndPlacement)
{
    EXPECT_EQ(MessageButtonWidth(600, 75), 522) << "a label beyond 512 pixels is cut to 512 + 10";
    EXPECT_EQ(MessageButtonWidth(64, 75), 75);
    EXPECT_EQ(MessageButtonWidth(65, 75), 75);
    EXPECT_EQ(MessageButtonWidth(66, 75), 76);

    CMessageBoxMetrics m = Metrics("short");
    m.buttonTextWidths = {20, 20, 20};
    CMessageBoxLayout layout = LayoutMessageBox(m);
    ASSERT_EQ(layout.buttons.size(), 3u);
    EXPECT_EQ(layout.buttons[1].x - layout.buttons[0].GetRight(), 7) << "4 dialog units apart";
    // The row is centred in the content.
    const int left = layout.buttons[0].x - m.marginLeft;
    const int right = layout.client.x - m.marginRight - (layout.buttons[2].GetRight() + 1);
    EXPECT_LE(std::abs(left - right), 1);
    // A text lower than the icon is centred on it.
    EXPECT_EQ(layout.text.y, m.marginTop + (32 - 14) / 2);
    EXPECT_EQ(layout.text.x, m.marginLeft + 32 + 16);
}

class MessageBoxTest : public CUiTestWithMainWindow {};

CAppMessageBox* OpenBox()
{
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* box = dynamic_cast<CAppMessageBox*>(w); box && box->IsModal())
            return box;
    return nullptr;
}

bool BoxReady()
{
    CAppMessageBox* box = OpenBox();
    return box && IsWindowViewable(box) && box->IsActive();
}

wxButton* ButtonOf(CAppMessageBox* box, int id)
{
    for (wxButton* b : box->GetButtons())
        if (b->GetId() == id)
            return b;
    return nullptr;
}

std::string ReadClipboard()
{
    gchar* text = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
    std::string result = text ? text : "";
    g_free(text);
    return result;
}

// Counts the windows created while it lives.
class CCreationCounter : public wxEventFilter {
public:
    CCreationCounter() { wxEvtHandler::AddFilter(this); }
    ~CCreationCounter() override { wxEvtHandler::RemoveFilter(this); }
    int FilterEvent(wxEvent& event) override
    {
        if (event.GetEventType() == wxEVT_CREATE)
            ++created;
        return Event_Skip;
    }
    int created = 0;
};

}  // namespace

TEST_F(MessageBoxTest, QuietModeAnswersWithoutAWindow)
{
    g_bQuietMode = TRUE;
    CCreationCounter counter;
    EXPECT_EQ(AppWarningBox(TRUE, "Disk %s is full", "x"), 1);
    EXPECT_EQ(AppQuestionBox(nullptr, TRUE, IDNO, "Delete %d files?", 3), IDNO);
    EXPECT_EQ(AppYesNoCancelBox(nullptr, FALSE, IDCANCEL, "Save?"), IDCANCEL);
    EXPECT_EQ(AppOkCancelBox(TRUE, "Go on?"), IDOK);
    EXPECT_EQ(AppErrorBox(wxString("Failed")), IDOK);
    EXPECT_EQ(AppWarningYesNoBox(FALSE, "Sure?"), IDYES);
    int dontShow = -1;
    EXPECT_EQ(AppMessageBox(MB_YESNO | MB_DEFBUTTON2, &dontShow, "plain"), IDNO) << "the plain box too";
    EXPECT_EQ(dontShow, 0);
    ASSERT_TRUE(WaitPostsHandled());
    EXPECT_EQ(counter.created, 0);
    EXPECT_TRUE(TestHost().modalLog.empty());
    EXPECT_TRUE(TestLists().ask.empty());
}

// Ticking "Don't show this message again" and pressing No answers No now;
// later calls with the same format (other arguments) answer the default
// unseen, another format is shown.
TEST_F(MessageBoxTest, DoNotShowSuppressesTheSameFormatOnly)
{
    CXInput input;
    CUiScript script;
    script.Then("box shown", BoxReady,
                [&] {
                    CAppMessageBox* box = OpenBox();
                    ASSERT_NE(box->GetCheckBox(), nullptr);
                    EXPECT_EQ(box->GetCheckBox()->GetLabel(), "Don't show this message again");
                    input.ClickWindow(box->GetCheckBox());
                })
        .Then("ticked", [] { return OpenBox()->GetCheckBox()->IsChecked(); },
              [&] { input.ClickWindow(ButtonOf(OpenBox(), IDNO)); });
    script.Start();
    EXPECT_EQ(AppQuestionBox(nullptr, TRUE, IDYES, "Delete %s?", "a.wmv"), IDNO);
    EXPECT_EQ(script.Failure(), "");
    EXPECT_EQ(TestLists().ask.count("Delete %s?"), 1u);

    const size_t logged = TestHost().modalLog.size();
    EXPECT_EQ(AppQuestionBox(nullptr, TRUE, IDYES, "Delete %s?", "b.wmv"), IDYES);
    EXPECT_EQ(TestHost().modalLog.size(), logged) << "no box for a suppressed format";

    CUiScript other;
    other.Then("other box shown", BoxReady, [&] { input.ClickWindow(ButtonOf(OpenBox(), IDYES)); });
    other.Start();
    EXPECT_EQ(AppQuestionBox(nullptr, TRUE, IDNO, "Rename %s?", "a.wmv"), IDYES);
    EXPECT_EQ(other.Failure(), "");
}

// Esc: a Yes/No box cannot be closed and stays; a lone OK box ends with IDOK.
TEST_F(MessageBoxTest, EscapeClosesOnlyClosableBoxes)
{
    CXInput input;
    bool stillOpen = false;
    CUiScript script;
    script.Then("yes/no shown", BoxReady, [&] { input.Key("Escape"); })
        .Then("escape handled", [&] { return input.WaitHandled(); },
              [&] {
                  stillOpen = OpenBox() != nullptr;
                  if (CAppMessageBox* box = OpenBox())
                      input.ClickWindow(ButtonOf(box, IDYES));
              });
    script.Start();
    EXPECT_EQ(AppMessageBox(MB_YESNO, nullptr, "Stay?"), IDYES);
    EXPECT_TRUE(stillOpen);

    CUiScript ok;
    ok.Then("ok shown", BoxReady, [&] { input.Key("Escape"); });
    ok.Start();
    EXPECT_EQ(AppMessageBox(MB_OK, nullptr, "Go."), IDOK);
    EXPECT_EQ(ok.Failure(), "");
}

TEST_F(MessageBoxTest, CtrlCCopiesTheBoxAsText)
{
    CXInput input;
    std::string copied;
    CUiScript script;
    script.Then("box shown", BoxReady, [&] { input.ClickWindow(OpenBox()->GetCheckBox()); })
        .Then("ticked", [] { return OpenBox()->GetCheckBox()->IsChecked(); }, [&] { input.Key("c", {"ctrl"}); })
        .Then("copied", [&] { copied = ReadClipboard(); return !copied.empty(); },
              [&] { input.ClickWindow(ButtonOf(OpenBox(), IDYES)); });
    script.Start();
    int dontShow = 0;
    EXPECT_EQ(AppMessageBox(MB_YESNO | MB_ICONQUESTION, &dontShow, "Delete the recording?"), IDYES);
    EXPECT_EQ(dontShow, IDYES);
    const std::string dashes = "---------------------------\n";
    EXPECT_EQ(copied, dashes + "Vantyra Test\n" + dashes + "Delete the recording?\n" + dashes +
                          "[X] Don't show this message again\n" + dashes + "[ Yes ] [ No ] \n" + dashes);
}

// A ready-made text is shown as it stands: its '%' is no conversion.
TEST_F(MessageBoxTest, ReadyMadeTextIsShownAsItStands)
{
    CXInput input;
    wxString shown;
    CUiScript script;
    script.Then("box shown", BoxReady,
                [&] {
                    shown = OpenBox()->GetClipboardText();
                    input.ClickWindow(ButtonOf(OpenBox(), IDOK));
                });
    script.Start();
    const wxString engineText = "Disk 100% full: %s %d %n";
    EXPECT_EQ(AppErrorBox(engineText), IDOK);
    EXPECT_TRUE(shown.Contains("\nDisk 100% full: %s %d %n\n")) << shown;
    // A literal format keeps "%%" as one percent sign.
    EXPECT_EQ(FormatChecked<int>("%d%% done", 40), "40% done");
    const wxString formatted = FormatChecked<wxString, double>("%s at %.1f", wxString("a"), 2.5);
    EXPECT_EQ(formatted, "a at 2.5");
}

// Without a parent while another registered dialog is open, the box belongs
// to that dialog: it is not listed and the main window is not told.
TEST_F(MessageBoxTest, BoxOpenedOverAModalDialogBelongsToIt)
{
    CXInput input;
    CAppDialog outer(main, "outer");
    int listedDuringBox = -1;
    wxWindow* boxParent = nullptr;
    CUiScript script;
    script.Then("outer shown", [&] { return IsWindowViewable(&outer); },
                [&] {
                    CUiScript* inner = new CUiScript;
                    inner->Then("box shown", BoxReady, [&, inner] {
                        listedDuringBox = g_OpenModalWindows.GetCount();
                        boxParent = OpenBox()->GetParent();
                        input.ClickWindow(ButtonOf(OpenBox(), IDOK));
                        wxTheApp->CallAfter([inner] { delete inner; });
                    });
                    inner->Start();
                    AppMessageBox(MB_OK, nullptr, "Over the dialog");
                    outer.EndModal(IDOK);
                });
    script.Start();
    outer.DoModal();
    EXPECT_EQ(script.Failure(), "");
    EXPECT_EQ(listedDuringBox, 1);
    EXPECT_EQ(boxParent, &outer);
    const std::vector<std::pair<BOOL, int>> expected{{TRUE, 1}, {FALSE, 0}};
    EXPECT_EQ(TestHost().modalLog, expected);
}
