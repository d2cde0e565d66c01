/*
 * Builds the gallery's list of named items, each of which shows one kit window, grabs its area on
 * screen and saves it as a PNG, returning false on failure. Modal windows (message boxes, wizards,
 * property sheets) are driven by a CUiScript started before the blocking call. The script waits
 * until the window is viewable, pictures it and ends it. Modeless windows (notification, popup,
 * progress, splash, a frame of controls) are shown, waited for and grabbed directly. Items builds
 * the list once and appends the detail frame items to it.
 */
#include "tests/foundation/ui/gallery/gallery_items.h"
#include "tests/foundation/ui/gallery/gallery_detail_frames.h"

#include <wx/app.h>
#include <wx/toplevel.h>

#include "foundation/ui/dialog_ids.h"
#include "foundation/ui/message_box.h"
#include "foundation/ui/modal_registry.h"
#include "foundation/ui/notification.h"
#include "foundation/ui/popup_dialog.h"
#include "foundation/ui/progress_dialog.h"
#include "foundation/ui/splash.h"
#include "foundation/ui/kit_images.h"
#include "foundation/ui/wizard.h"
#include "foundation/ui/adv_list_box.h"
#include "foundation/ui/audio_meter.h"
#include "foundation/ui/image_list.h"
#include "foundation/ui/link_button.h"
#include "foundation/ui/themed_combo.h"
#include "foundation/ui/tooltip.h"
#include "foundation/ui/visual_manager.h"
#include "tests/foundation/ui/ui_test_support.h"

// X headers last.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <X11/Xlib.h>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace gallery {

namespace {

// A hot-key-editor-like popup.
class CGalleryPopup : public CPopupDlg {
protected:
    BOOL OnInitDialog() override
    {
        // The base set-up runs first; SetSizerAndFit then sizes the popup to its three controls.
        CPopupDlg::OnInitDialog();
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(new wxStaticText(this, wxID_ANY, "Press the new hot key:"), 0, wxALL, 8);
        auto* edit = new wxTextCtrl(this, wxID_ANY, "Ctrl+Shift+F10");
        sizer->Add(edit, 0, wxLEFT | wxRIGHT | wxEXPAND, 8);
        auto* choice = new wxChoice(this, wxID_ANY);
        choice->Append(wxString("Global hot key"));
        choice->Append(wxString("Application only"));
        choice->SetSelection(0);
        sizer->Add(choice, 0, wxALL | wxEXPAND, 8);
        SetSizerAndFit(sizer);
        return TRUE;
    }
};

class CGalleryWizardPage : public CAppWizardPage {
public:
    // m_title serves GetPageTitle; m_text is the label placed above the text field.
    CGalleryWizardPage(const wxString& title, const wxString& text) : m_title(title), m_text(text) {}
    wxString GetPageTitle() const override { return m_title; }

protected:
    BOOL OnInitDialog() override
    {
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(new wxStaticText(this, wxID_ANY, m_text), 0, wxALL, 10);
        sizer->Add(new wxTextCtrl(this, wxID_ANY, "My recording"), 0, wxALL | wxEXPAND, 10);
        // SetSizer without fitting leaves the page's size to the sheet.
        SetSizer(sizer);
        return TRUE;
    }

private:
    wxString m_title, m_text;
};

class CGalleryWizard : public CAppWizardSheet {
public:
    // The pages are members, initialised before this body runs, so AddPage gets pages that exist
    // and live as long as the wizard.
    CGalleryWizard() : CAppWizardSheet("Publish the Recording", nullptr)
    {
        AddPage(&first);
        AddPage(&second);
    }
    CGalleryWizardPage first{"Describe the Video", "Give the video a title:"};
    CGalleryWizardPage second{"Ready to Upload", "The video will be uploaded as:"};
};

// Runs a dialog modally and pictures it (after prepare) once it is up.
bool RenderModal(CAppDialog& dialog, const wxString& path, std::function<void()> prepare = {})
{
    bool saved = false;
    uitest::CUiScript script;
    script.Then("up", [&] { return uitest::IsWindowViewable(&dialog); },
                [&] {
                    // prepare runs in the script step after the dialog is up and before the
                    // picture, so it can change what is shown.
                    if (prepare)
                        prepare();
                    uitest::PumpFor(300);
                    saved = SaveWindowPicture(&dialog, path);
                    dialog.EndModal(IDCANCEL);
                });
    // Started before DoModal, which blocks until EndModal(IDCANCEL) returns; saved stays false if
    // the step never ran.
    script.Start(10000);
    dialog.DoModal();
    return saved;
}

// A frame to own windows that need one.
wxFrame* OwnerFrame()
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Options", wxPoint(200, 200), wxSize(420, 300));
    new wxPanel(frame);
    frame->Show();
    uitest::WaitViewable(frame);
    return frame;
}

// The window manager's frame around the window (the window itself when it
// has none).
wxRect FrameRect(wxWindow* window)
{
    Display* display = gdk_x11_display_get_xdisplay(gdk_display_get_default());
    Window xid = uitest::XWindowOf(window);
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    // Climb to the child of the root: the manager's frame.
    while (xid && XQueryTree(display, xid, &root, &parent, &children, &count)) {
        // XQueryTree allocates a children list on each call, but only parent and root are used.
        if (children)
            XFree(children);
        if (parent == root || !parent)
            break;
        xid = parent;
    }
    // The attributes come from a child of the root, so x and y are screen coordinates.
    XWindowAttributes a;
    // A zero id or a failed attribute query falls back to wx's own screen rectangle of the window.
    if (!xid || !XGetWindowAttributes(display, xid, &a))
        return window->GetScreenRect();
    // X leaves border_width out of width and height, so it is added on each side: a 400-wide frame
    // with a 1-pixel border gives 402.
    return wxRect(a.x, a.y, a.width + 2 * a.border_width, a.height + 2 * a.border_width);
}

// Runs a message box modally and pictures it once it is up.
bool RenderMessageBox(const wxString& path, UINT style, bool checkBox, const wxString& text)
{
    bool saved = false;
    uitest::CUiScript script;
    script.Then("box up",
                [] {
                    // The box is found by its type among the top-level windows.
                    for (wxWindow* w : wxTopLevelWindows)
                        if (auto* box = dynamic_cast<CAppMessageBox*>(w); box && uitest::IsWindowViewable(box))
                            return true;
                    return false;
                },
                [&] {
                    uitest::PumpFor(300);
                    // Every CAppMessageBox found is pictured and ended with IDOK; with one box
                    // open that makes one picture.
                    for (wxWindow* w : wxTopLevelWindows)
                        if (auto* box = dynamic_cast<CAppMessageBox*>(w)) {
                            saved = SaveWindowPicture(box, path);
                            box->EndModal(IDOK);
                        }
                });
    script.Start(10000);
    // A pointer to dontShow is passed only when the item wants the check box; otherwise nullptr is
    // passed.
    int dontShow = 0;
    // Blocks until the script's EndModal(IDOK) closes the box.
    AppMessageBox(style, checkBox ? &dontShow : nullptr, text);
    return saved;
}

}  // namespace

bool SaveWindowPicture(wxWindow* window, const wxString& path)
{
    // Lets pending paints run before the grab.
    uitest::PumpFor(200);
    wxImage picture = uitest::GrabScreen(FrameRect(window));
    // False when the grab failed or the PNG could not be written.
    return picture.IsOk() && picture.SaveFile(path, wxBITMAP_TYPE_PNG);
}

const std::vector<Item>& Items()
{
    // Built once on the first call; each entry pairs the picture's name with a function that
    // renders to a given path.
    static const std::vector<Item> items = {
        {"msgbox-error",
         [](const wxString& p) {
             return RenderMessageBox(p, MB_OK | MB_ICONERROR, false,
                                     "The recording could not be started: the output folder is not writable.");
         }},
        {"msgbox-question-check",
         [](const wxString& p) {
             return RenderMessageBox(p, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, true,
                                     "Do you want to delete the recording \"Vantyr 06-19-14 at 2.05 PM.wmv\"?");
         }},
        {"msgbox-warning-long",
         [](const wxString& p) {
             return RenderMessageBox(
                 p, MB_YESNOCANCEL | MB_ICONWARNING, false,
                 "A recording is in progress. If you quit now, the recording will be stopped and the part "
                 "recorded so far may be lost. Do you want to keep the recording before quitting? Choose Yes to "
                 "keep it, No to delete it and Cancel to go on recording.");
         }},
        {"msgbox-info-help",
         [](const wxString& p) {
             return RenderMessageBox(p, MB_OK | MB_HELP | MB_ICONINFORMATION, false,
                                     "A new version is available.\n\nVisit the download page for details.");
         }},
        {"msgbox-retry-right",
         [](const wxString& p) {
             return RenderMessageBox(p, MB_ABORTRETRYIGNORE | MB_ICONHAND | MB_RIGHT, false,
                                     "Right-aligned text\nin a box with three buttons.");
         }},
        {"notification",
         [](const wxString& p) {
             // Notifications are switched on in the test host before one is posted; without a
             // current popup the item returns false.
             uitest::TestHost().showNotifications = TRUE;
             ShowNotification("The recording has been saved as %s.", wxString("Vantyr 06-19-14 at 2.05 PM.wmv"));
             CNotificationPopup* popup = GetCurrentNotification();
             if (!popup || !uitest::WaitViewable(popup))
                 return false;
             uitest::PumpFor(400);
             const bool saved = SaveWindowPicture(popup, p);
             CloseNotification();
             return saved;
         }},
        {"popup",
         [](const wxString& p) {
             wxFrame* owner = OwnerFrame();
             const wxRect r = owner->GetScreenRect();
             auto* popup = new CGalleryPopup;
             // RECT takes left, top, right, bottom: here a 200 by 20 area, 40 right of and 60
             // below the owner's top-left corner.
             if (!popup->Create(owner, RECT{r.x + 40, r.y + 60, r.x + 240, r.y + 80}))
                 return false;
             uitest::WaitViewable(popup);
             return SaveWindowPicture(popup, p);
         }},
        {"progress",
         [](const wxString& p) {
             wxFrame* owner = OwnerFrame();
             auto* dialog = new CAppProgressDlg(owner, "Downloading the update");
             // SetProgress is given a weak reference and sets the bar to 25 before the picture.
             wxWeakRef<CAppProgressDlg> ref(dialog);
             CAppProgressDlg::SetProgress(ref, 25);
             uitest::WaitViewable(dialog);
             const bool saved = SaveWindowPicture(dialog, p);
             dialog->CloseProgress();
             return saved;
         }},
        {"wizard-first",
         [](const wxString& p) {
             // Pictured on its first page, as it opens.
             CGalleryWizard wizard;
             return RenderModal(wizard, p);
         }},
        {"wizard-finish",
         [](const wxString& p) {
             CGalleryWizard wizard;
             // Moves on to the second page and shows the Finish button before the picture is
             // taken.
             return RenderModal(wizard, p, [&] {
                 wizard.PressButton(PSBTN_NEXT);
                 wizard.ShowFinishButton(TRUE);
             });
         }},
        {"property-sheet",
         [](const wxString& p) {
             CAppPropertySheet sheet("Sheet", nullptr);
             // The page titles are empty; the tab names come from AddPage.
             CGalleryWizardPage a{"", "General settings"}, b{"", "Advanced settings"};
             sheet.AddPage(&a, "General");
             sheet.AddPage(&b, "Advanced");
             return RenderModal(sheet, p);
         }},
        {"splash",
         [](const wxString& p) {
             // False when the splash cannot be shown or never becomes viewable.
             if (!ShowSplashScreen(IDR_SPLASH) || !uitest::WaitViewable(GetSplashWindow()))
                 return false;
             // Wait for its first paint: the middle shows the picture's middle.
             const wxImage shown = LoadResourceImage(IDR_SPLASH);
             const wxPoint middle(shown.GetWidth() / 2, shown.GetHeight() / 2);
             // Compares one screen pixel at the window's middle with the middle pixel of the
             // loaded picture; a closed splash counts as not painted.
             const auto painted = [&] {
                 if (!GetSplashWindow())
                     return false;
                 const wxImage grab = uitest::GrabScreen(wxRect(GetSplashWindow()->ClientToScreen(middle), wxSize(1, 1)));
                 return grab.GetRed(0, 0) == shown.GetRed(middle.x, middle.y) &&
                        grab.GetGreen(0, 0) == shown.GetGreen(middle.x, middle.y) &&
                        grab.GetBlue(0, 0) == shown.GetBlue(middle.x, middle.y);
             };
             // Gives up with false if the pixels do not match within the PumpUntil limit.
             if (!uitest::PumpUntil(painted, 3000))
                 return false;
             uitest::PumpFor(100);
             wxRect r = uitest::ScreenRectOf(GetSplashWindow());
             // Grows the area by 12 pixels on each side, so a 400 by 300 splash is grabbed as 424
             // by 324. The grab is taken before the splash closes.
             r.Inflate(12);
             wxImage picture = uitest::GrabScreen(r);
             CloseSplashScreen();
             return picture.SaveFile(p, wxBITMAP_TYPE_PNG);
         }},
        {"controls",
         [](const wxString& p) {
             auto* frame = new wxFrame(nullptr, wxID_ANY, "Controls", wxPoint(200, 150), wxSize(560, 380));
             auto* panel = new wxPanel(frame);
             // Applies the modern visual manager to the frame before any control is added.
             CModernVisualManager::Get().ApplyTo(frame);
             // Static so it outlives the list box that is given its address; RemoveAll empties it,
             // so a second call does not add three more icons.
             static wxImageList images(32, 32, true, 0);
             images.RemoveAll();
             for (UINT id : {IDI_QUESTION, IDI_EXCLAMATION, IDI_ASTERISK})
                 images.Add(LoadResourceBitmap(id, kResourceTypeIcon));
             auto* list = new CAdvListBox(panel, wxID_ANY, wxPoint(10, 10), wxSize(260, 220));
             const char* rows[] = {"Microphone (USB Audio Device) - the default recording device",
                                   "Monitor of Built-in Audio", "Line In (disconnected)"};
             // Row i shows image i; row 2 is then greyed and row 1 selected.
             for (int i = 0; i < 3; ++i) {
                 list->AddString(rows[i]);
                 list->SetItemInfo(i, nullptr, i, kInfoPicture);
             }
             list->SetImageList(&images);
             list->SetRowGreyed(2, true);
             list->SetSelection(1);
             auto* meter = new CAudioMeterCtrl(panel, wxID_ANY, wxPoint(290, 20), wxSize(240, 20));
             // The indicators are created before levels are set; each meter's two levels go to
             // indexes 0 and 1.
             meter->CreateIndicators();
             meter->SetLevel(0, 100);
             meter->SetLevel(1, 55);
             auto* tall = new CAudioMeterCtrl(panel, wxID_ANY, wxPoint(500, 60), wxSize(20, 160));
             tall->CreateIndicators();
             tall->SetLevel(0, 80);
             tall->SetLevel(1, 35);
             auto* link = new CLinkStyleButton(panel, wxID_ANY, "Open the recordings folder", wxPoint(290, 60));
             link->SizeToContent(false, false);
             auto* always = new CLinkStyleButton(panel, wxID_ANY, "Always underlined", wxPoint(290, 90));
             always->SetAlwaysUnderline(true);
             always->SizeToContent(false, false);
             auto* combo = new CThemedComboBox(panel, wxID_ANY, true, wxPoint(290, 130), wxSize(190, -1));
             for (const char* shape : {"Circle", "arrow", "Square", "none"})
                 combo->AddString(shape);
             combo->SetSelection(0);
             auto* tipped = new wxButton(panel, wxID_ANY, "Hover me", wxPoint(290, 180));
             frame->Show();
             uitest::WaitViewable(frame);
             // The tool tip is set up after the frame is viewable, with a delay of 100, for the
             // button alone.
             CAppToolTipCtrl tips;
             tips.SetDelay(100);
             tips.AddTool(tipped, "Starts a recording of the chosen area");
             uitest::CXInput input;
             // Moving the pointer onto the button raises its tip, and the gallery then waits for a
             // tip window for up to 3000.
             input.MoveTo(tipped->ClientToScreen(wxPoint(10, 10)));
             uitest::PumpUntil([&] { return tips.GetTipWindow() != nullptr; }, 3000);
             uitest::PumpFor(300);
             wxRect r = FrameRect(frame);
             r.height += 40;  // the tip may hang below
             wxImage picture = uitest::GrabScreen(r);
             // The pointer is moved back to the screen corner once the picture is taken.
             input.MoveTo(wxPoint(0, 0));
             return picture.SaveFile(p, wxBITMAP_TYPE_PNG);
         }},
    };
    // The detail frame items are appended after all the others.
    static const std::vector<Item> all = WithDetailFrameItems(items);
    return all;
}

}  // namespace gallery
