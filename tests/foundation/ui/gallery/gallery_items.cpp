#include "tests/foundation/ui/gallery/gallery_items.h"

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
#include "tests/foundation/ui/ui_test_support.h"

// X headers last.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <X11/Xlib.h>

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
    CGalleryWizardPage(const wxString& title, const wxString& text) : m_title(title), m_text(text) {}
    wxString GetPageTitle() const override { return m_title; }

protected:
    BOOL OnInitDialog() override
    {
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(new wxStaticText(this, wxID_ANY, m_text), 0, wxALL, 10);
        sizer->Add(new wxTextCtrl(this, wxID_ANY, "My recording"), 0, wxALL | wxEXPAND, 10);
        SetSizer(sizer);
        return TRUE;
    }

private:
    wxString m_title, m_text;
};

class CGalleryWizard : public CAppWizardSheet {
public:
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
                    if (prepare)
                        prepare();
                    uitest::PumpFor(300);
                    saved = SaveWindowPicture(&dialog, path);
                    dialog.EndModal(IDCANCEL);
                });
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
        if (children)
            XFree(children);
        if (parent == root || !parent)
            break;
        xid = parent;
    }
    XWindowAttributes a;
    if (!xid || !XGetWindowAttributes(display, xid, &a))
        return window->GetScreenRect();
    return wxRect(a.x, a.y, a.width + 2 * a.border_width, a.height + 2 * a.border_width);
}

// Runs a message box modally and pictures it once it is up.
bool RenderMessageBox(const wxString& path, UINT style, bool checkBox, const wxString& text)
{
    bool saved = false;
    uitest::CUiScript script;
    script.Then("box up",
                [] {
                    for (wxWindow* w : wxTopLevelWindows)
                        if (auto* box = dynamic_cast<CAppMessageBox*>(w); box && uitest::IsWindowViewable(box))
                            return true;
                    return false;
                },
                [&] {
                    uitest::PumpFor(300);
                    for (wxWindow* w : wxTopLevelWindows)
                        if (auto* box = dynamic_cast<CAppMessageBox*>(w)) {
                            saved = SaveWindowPicture(box, path);
                            box->EndModal(IDOK);
                        }
                });
    script.Start(10000);
    int dontShow = 0;
    AppMessageBox(style, checkBox ? &dontShow : nullptr, text);
    return saved;
}

}  // namespace

bool SaveWindowPicture(wxWindow* window, const wxString& path)
{
    uitest::PumpFor(200);
    wxImage picture = uitest::GrabScreen(FrameRect(window));
    return picture.IsOk() && picture.SaveFile(path, wxBITMAP_TYPE_PNG);
}

const std::vector<Item>& Items()
{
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
             if (!popup->Create(owner, RECT{r.x + 40, r.y + 60, r.x + 240, r.y + 80}))
                 return false;
             uitest::WaitViewable(popup);
             return SaveWindowPicture(popup, p);
         }},
        {"progress",
         [](const wxString& p) {
             wxFrame* owner = OwnerFrame();
             auto* dialog = new CAppProgressDlg(owner, "Downloading the update");
             wxWeakRef<CAppProgressDlg> ref(dialog);
             CAppProgressDlg::SetProgress(ref, 25);
             uitest::WaitViewable(dialog);
             const bool saved = SaveWindowPicture(dialog, p);
             dialog->CloseProgress();
             return saved;
         }},
        {"wizard-first",
         [](const wxString& p) {
             CGalleryWizard wizard;
             return RenderModal(wizard, p);
         }},
        {"wizard-finish",
         [](const wxString& p) {
             CGalleryWizard wizard;
             return RenderModal(wizard, p, [&] {
                 wizard.PressButton(PSBTN_NEXT);
                 wizard.ShowFinishButton(TRUE);
             });
         }},
        {"property-sheet",
         [](const wxString& p) {
             CAppPropertySheet sheet("Sheet", nullptr);
             CGalleryWizardPage a{"", "General settings"}, b{"", "Advanced settings"};
             sheet.AddPage(&a, "General");
             sheet.AddPage(&b, "Advanced");
             return RenderModal(sheet, p);
         }},
        {"splash",
         [](const wxString& p) {
             if (!ShowSplashScreen(IDR_SPLASH) || !uitest::WaitViewable(GetSplashWindow()))
                 return false;
             uitest::PumpFor(300);
             wxRect r = GetSplashWindow()->GetScreenRect();
             r.Inflate(12);
             wxImage picture = uitest::GrabScreen(r);
             CloseSplashScreen();
             return picture.SaveFile(p, wxBITMAP_TYPE_PNG);
         }},
    };
    return items;
}

}  // namespace gallery
