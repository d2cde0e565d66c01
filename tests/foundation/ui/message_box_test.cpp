#include <cstdlib>
#include <string>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/frame.h>

#include "foundation/ui/dialog_ids.h"
#include "foundation/ui/message_box.h"
#include "foundation/ui/message_box_layout.h"
#include "foundation/ui/message_box_wrappers.h"
#include "foundation/ui/modal_registry.h"
#include "foundation/ui/notification.h"
#include "platform/metrics/system_metrics.h"
#include "foundation/ui/visual_manager.h"
#include "tests/foundation/ui/ui_test_support.h"

// GTK headers last: their macros clash with the test framework's names.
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
        .Then("copied", [&] { copied = ReadClipboardText(); return !copied.empty(); },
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

namespace {

int Distance(const wxImage& image, wxPoint p, const wxColour& c)
{
    return std::abs(image.GetRed(p.x, p.y) - c.Red()) + std::abs(image.GetGreen(p.x, p.y) - c.Green()) +
           std::abs(image.GetBlue(p.x, p.y) - c.Blue());
}

// The share of the icon's opaque pixels that the grab of the client area
// shows where the layout puts the icon.
double IconMatch(CAppMessageBox* box, const wxImage& shot)
{
    const wxImage icon = box->GetIconBitmap().ConvertToImage();
    const wxPoint at = box->GetLayout().icon.GetPosition();
    int opaque = 0, matching = 0;
    for (int y = 0; y < icon.GetHeight(); ++y)
        for (int x = 0; x < icon.GetWidth(); ++x) {
            if (icon.HasAlpha() && icon.GetAlpha(x, y) < 250)
                continue;
            ++opaque;
            const wxColour want(icon.GetRed(x, y), icon.GetGreen(x, y), icon.GetBlue(x, y));
            if (at.x + x < shot.GetWidth() && at.y + y < shot.GetHeight() && Distance(shot, at + wxPoint(x, y), want) <= 24)
                ++matching;
        }
    return opaque == 0 ? 0.0 : double(matching) / opaque;
}

// A pixel of text: nearer the text colour than the background.
bool IsInk(const wxImage& shot, wxPoint p, const wxColour& ink, const wxColour& background)
{
    return 2 * Distance(shot, p, ink) < Distance(shot, p, background);
}

}  // namespace

// Every button set, read back from the screen: the icon where the layout puts
// it, each wrapped line of the text as ink from the text's left edge, and
// each button at its own place with the background around it (a lone button
// once covered the whole box, icon and text included).
TEST_F(MessageBoxTest, EveryButtonSetShowsItsIconTextAndButtonsOnTheScreen)
{
    struct Case {
        const char* name;
        UINT style;
        std::vector<int> buttons;
        int answer;  // what clicking the last button returns
    } cases[] = {
        {"OK", MB_OK | MB_ICONERROR, {IDOK}, IDOK},
        {"OK/Cancel", MB_OKCANCEL | MB_ICONQUESTION, {IDOK, IDCANCEL}, IDCANCEL},
        {"Yes/No", MB_YESNO | MB_ICONQUESTION, {IDYES, IDNO}, IDNO},
        {"Yes/No/Cancel", MB_YESNOCANCEL, {IDYES, IDNO, IDCANCEL}, IDCANCEL},
        {"Retry/Cancel", MB_RETRYCANCEL | MB_ICONWARNING, {IDRETRY, IDCANCEL}, IDCANCEL},
        {"Abort/Retry/Ignore", MB_ABORTRETRYIGNORE | MB_ICONHAND, {IDABORT, IDRETRY, IDIGNORE}, IDIGNORE},
    };
    CXInput input;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const wxColour ink = CModernVisualManager::Get().GetColour(ColorRole::Text);
        // Painted all over: the icon, and the background in the margin and
        // above every button: a part not painted yet shows black, and on a
        // busy machine the icon has been seen painted before such a part.
        const auto painted = [] {
            CAppMessageBox* box = OpenBox();
            if (!BoxReady() || !IsPlaced(box->GetButtons().back()))
                return false;
            const wxImage shot = GrabScreen(ScreenRectOf(box));
            const wxColour background = box->GetBackgroundColour();
            for (const wxRect& button : box->GetLayout().buttons)
                if (Distance(shot, wxPoint(button.x + button.width / 2, button.y - 4), background) >= 24)
                    return false;
            return Distance(shot, wxPoint(2, 2), background) < 24 && IconMatch(box, shot) > 0.9;
        };
        CUiScript script;
        script.Then("box painted with its icon", painted, [&] {
            CAppMessageBox* box = OpenBox();
            const wxImage shot = GrabScreen(ScreenRectOf(box));
            const CMessageBoxLayout& layout = box->GetLayout();
            const wxColour background = box->GetBackgroundColour();
            EXPECT_LT(Distance(shot, wxPoint(2, 2), background), 24) << "the margin shows the background";

            // Each line of the text starts at the text's left edge.
            const CWrappedText& text = box->GetWrappedText();
            ASSERT_GE(text.lines.size(), 2u);
            for (size_t line = 0; line < text.lines.size(); ++line) {
                int inkPixels = 0, leftmost = shot.GetWidth();
                const int top = layout.text.y + static_cast<int>(line) * text.lineHeight;
                for (int y = top; y < top + text.lineHeight && y < shot.GetHeight(); ++y)
                    for (int x = layout.text.x; x <= layout.text.GetRight() && x < shot.GetWidth(); ++x)
                        if (IsInk(shot, wxPoint(x, y), ink, background)) {
                            ++inkPixels;
                            leftmost = std::min(leftmost, x);
                        }
                EXPECT_GT(inkPixels, 20) << "line " << line << " \"" << text.lines[line] << "\"";
                EXPECT_LE(leftmost - layout.text.x, text.lineHeight) << "line " << line;
            }

            // The buttons in the style's order, each where the layout puts it.
            ASSERT_EQ(box->GetButtons().size(), c.buttons.size());
            for (size_t i = 0; i < c.buttons.size(); ++i) {
                wxButton* button = box->GetButtons()[i];
                EXPECT_EQ(button->GetId(), c.buttons[i]);
                const wxRect placed(button->GetScreenPosition() - ScreenRectOf(box).GetPosition(), button->GetSize());
                EXPECT_EQ(placed, layout.buttons[i]) << "button " << i;
                const wxPoint above(placed.x + placed.width / 2, placed.y - 4);
                const wxPoint left(placed.x - 3, placed.y + placed.height / 2);
                EXPECT_LT(Distance(shot, above, background), 24) << "background above button " << i;
                if (i == 0) {
                    EXPECT_LT(Distance(shot, left, background), 24) << "background left of the first button";
                }
                int label = 0;
                for (int y = placed.y + 3; y < placed.GetBottom() - 2; ++y)
                    for (int x = placed.x + 3; x < placed.GetRight() - 2; ++x)
                        label += Distance(shot, wxPoint(x, y), background) > 150;
                EXPECT_GT(label, 5) << "a label on button " << i;
            }
            input.ClickWindow(box->GetButtons().back());
        });
        script.Start();
        EXPECT_EQ(AppMessageBox(c.style, nullptr, "The recording could not be written to the disk.\n"
                                                  "There is no space left on the device that holds the folder."),
                  c.answer);
        EXPECT_EQ(script.Failure(), "");
    }
}

namespace {

// Whether the lines are the text broken only at blanks (which the break
// swallows) and after path separators; "" when so, else what is wrong.
std::string BreaksOnlyBetweenNames(const wxString& text, const std::vector<wxString>& lines)
{
    size_t pos = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (text.compare(pos, lines[i].length(), lines[i]) != 0)
            return "line " + std::to_string(i) + " is not the text that follows: " + lines[i].ToStdString();
        pos += lines[i].length();
        if (i + 1 == lines.size())
            break;
        if (pos < text.length() && text[pos] == ' ') {
            while (pos < text.length() && text[pos] == ' ')
                ++pos;
        } else if (pos == 0 || text[pos - 1] != '/') {
            return "line " + std::to_string(i) + " breaks inside a name: " + lines[i].ToStdString();
        }
    }
    return pos == text.length() ? "" : "text left over";
}

}  // namespace

// A path wraps between the names of its folders, never inside a name, in
// the text alone, in the layout's choice of width and in a real box.
TEST_F(MessageBoxTest, TextWrapsAtBlanksAndSeparatorsNeverInsideAName)
{
    const TextMeasure monospace = [](const wxString& s) { return static_cast<int>(s.length()) * 7; };
    const wxString question =
        "The specified directory \"(/home/ann/Videos/Vantyra Videos)\" does not exist.  Do you want to create it?";
    for (int width : {70, 105, 140, 175, 210, 280}) {
        SCOPED_TRACE(width);
        const CWrappedText wrapped = WrapText(monospace, 14, question, width);
        EXPECT_EQ(BreaksOnlyBetweenNames(question, wrapped.lines), "");
        for (const wxString& line : wrapped.lines)
            EXPECT_LE(monospace(line), width) << line;
    }
    // The path starts on the line where it fits in part.
    const CWrappedText tight = WrapText(monospace, 14, "Folder: /home/ann/Videos", 14 * 7);
    EXPECT_EQ(tight.lines, (std::vector<wxString>{"Folder: /home/", "ann/Videos"}));
    // Only a name wider than the whole width is broken between characters.
    const CWrappedText overlong = WrapText(monospace, 14, "/a/Vantyra_Videos_of_the_week", 70);
    EXPECT_EQ(overlong.lines, (std::vector<wxString>{"/a/", "Vantyra_Vi", "deos_of_th", "e_week"}));
    EXPECT_EQ(WidestUnbreakablePiece(monospace, question), 9 * 7) << "\"specified\", \"directory\"";

    // The layout starts at the widest name when the caption is narrower.
    const wxString longName = "See /srv/" + Repeat("n", 60) + "/x";
    CMessageBoxMetrics m = Metrics(longName);
    m.captionWidth = 50;
    m.minTextWidth = WidestUnbreakablePiece(monospace, longName);
    m.measureText = [&](int width) { return WrapText(monospace, 14, longName, width).extent; };
    const CMessageBoxLayout layout = LayoutMessageBox(m);
    EXPECT_EQ(BreaksOnlyBetweenNames(longName, WrapText(monospace, 14, longName, layout.textWrapWidth).lines), "");

    // A real box with a long path in the desktop's font.
    wxString folder = "/home/ann";
    for (int level = 0; level < 12; ++level)
        folder += "/Vantyra Videos of the week " + std::to_string(level);
    const wxString text = wxString::Format(
        "The specified directory \"(%s)\" does not exist.  Do you want to create it?", folder);
    CXInput input;
    std::vector<wxString> lines;
    CUiScript script;
    script.Then("box shown", BoxReady, [&] {
        lines = OpenBox()->GetWrappedText().lines;
        input.ClickWindow(ButtonOf(OpenBox(), IDCANCEL));
    });
    script.Start();
    EXPECT_EQ(AppYesNoCancelBox(nullptr, FALSE, IDYES, "%s", text), IDCANCEL);
    EXPECT_EQ(script.Failure(), "");
    EXPECT_GT(lines.size(), 2u);
    EXPECT_EQ(BreaksOnlyBetweenNames(text, lines), "");
}

// The kit takes the toolkit's font resolution as its DPI (twice 96 where
// the test runs with GDK_DPI_SCALE=2, as on a desktop at Xft.dpi 192): the
// system metrics, the box's one-size icon and the notification's width grow
// with the fonts.
TEST_F(MessageBoxTest, SizesAndPicturesFollowTheToolkitsFontResolution)
{
    const int resolution = static_cast<int>(gdk_screen_get_resolution(gdk_screen_get_default()) + 0.5);
    const char* dpiScale = std::getenv("GDK_DPI_SCALE");
    if (dpiScale && std::string(dpiScale) == "2") {
        EXPECT_EQ(resolution, 192);
    }
    EXPECT_EQ(GetSystemMetricsDpi(), resolution);
    EXPECT_EQ(GetSystemMetrics(SM_CXSMICON), 16 * resolution / 96);

    CXInput input;
    int iconWidth = 0;
    CUiScript script;
    script.Then("box shown", BoxReady, [&] {
        iconWidth = OpenBox()->GetIconBitmap().GetWidth();
        input.ClickWindow(ButtonOf(OpenBox(), IDOK));
    });
    script.Start();
    AppMessageBox(MB_OK | MB_ICONERROR, nullptr, "The folder could not be made.");
    EXPECT_EQ(script.Failure(), "");
    EXPECT_EQ(iconWidth, 32 * resolution / 96);

    ASSERT_EQ(ShowNotificationText("k", "The recording has been saved as a rather long name.wmv"), 1);
    ASSERT_NE(GetCurrentNotification(), nullptr);
    EXPECT_EQ(GetCurrentNotification()->GetSize().x, 320 * resolution / 96);
    CloseNotification();
}
