// The gallery's pictures of the online wizards: every page of the upload
// wizard and of the update check, each reached the way a user reaches it,
// against the local HTTPS server, over a private settings file.

#include <functional>
#include <memory>
#include <string>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/textctrl.h>

#include "foundation/ui/dialog_ids.h"
#include "online/upload/youtube_wizard.h"
#include "online/update/update_wizard.h"
#include "platform/net/http_transfer.h"
#include "tests/foundation/ui/gallery/gallery_items.h"
#include "tests/foundation/ui/ui_test_support.h"
#include "tests/online/online_test_support.h"

namespace gallery {

namespace {

using onlinetest::COnlineFixture;

// Shows the wizard, walks it with the steps (each presses a button once its
// page is up), and pictures it when it stands on the page.
bool RenderWizard(CAppWizardSheet& sheet, int page, const wxString& path,
                  const std::function<void(int index)>& onPage)
{
    // acted holds the last page index whose step already ran; it starts at -1 so the first page is
    // acted on. This lets each step run once per page even though the condition is checked again
    // and again.
    bool saved = false;
    int acted = -1;
    uitest::CUiScript script;
    // The first lambda is checked until it returns true, and then the second one runs, going by
    // the header comment and the flags below.
    script.Then(
        "page reached",
        [&] {
            wxButton* next = sheet.GetButton(ID_WIZNEXT);
            // Waits until the sheet is shown and Next is laid out, so a step never presses buttons
            // on a page that is not yet placed.
            if (!uitest::IsWindowViewable(&sheet) || !next || !uitest::IsPlaced(next))
                return false;
            const int index = sheet.GetActiveIndex();
            if (index == page)
                return true;
            // A step runs only when the active page changes; its own press moves the wizard on,
            // and the next check sees the new index.
            if (index != acted) {
                acted = index;
                onPage(index);
            }
            return false;
        },
        [&] {
            // The target page gets its step too, so its fields are filled before the picture. Next
            // is not pressed there, because the index is not below page. The 400 ms pump lets the
            // page repaint.
            onPage(page);
            uitest::PumpFor(400);
            saved = SaveWindowPicture(&sheet, path);
            // Cancelling ends the DoModal call below, which otherwise blocks for good.
            sheet.EndModal(IDCANCEL);
        });
    // Started before DoModal, since DoModal blocks and the script must run inside its loop; 30 s
    // limit.
    script.Start(30000);
    sheet.DoModal();
    // True only if the picture was written and no step of the script failed.
    return saved && script.Failure().empty();
}

template <class T>
T* Control(wxWindow* sheet, int id)
{
    // Gives null if the id is absent or of another type; the callers here dereference it without
    // checking.
    return dynamic_cast<T*>(sheet->FindWindow(id));
}

bool RenderUploadPage(int page, bool proxy, const wxString& path)
{
    net::CNetworkStartup network;
    COnlineFixture online;
    // The sign-in answer carries the token lines; the upload answers 201 with a video entry, which
    // the result page shows.
    online.server.Set("/youtube/accounts/ClientLogin", {200, {}, "SID=s\nLSID=l\nAuth=token\n"});
    online.server.Set("/feeds/api/users/default/uploads",
                      {201, {}, "<entry><id>tag:videos/dQ3vG9xKpLw</id><title>Korvel Vantyra 06-19-2014</title></entry>"});
    const std::filesystem::path recording = online.dir / "Korvel Vantyra 06-19-2014 14.05.33.wmv";
    // 4096 bytes of filler: the pages only need the file to exist and have a size.
    onlinetest::WriteFile(recording, std::string(4096, 'v'));
    CYouTubePropertySheet sheet(wxString::FromUTF8(recording.string()), nullptr);
    return RenderWizard(sheet, page, path, [&](int index) {
        if (index == 0) {
            Control<wxTextCtrl>(&sheet, IDC_YT_USER)->SetValue(wxS("jane.doe@example.com"));
            Control<wxTextCtrl>(&sheet, IDC_YT_PASSWORD)->SetValue(wxS("password"));
            Control<wxCheckBox>(&sheet, IDC_YT_REMEMBER)->SetValue(true);
            if (proxy) {
                Control<wxCheckBox>(&sheet, IDC_YT_USE_PROXY)->SetValue(true);
                // wxWidgets' SetValue on a checkbox sends no click event, so the handler is called
                // directly to make the page react as it would to a click.
                sheet.m_page1.OnUseProxy();
                Control<wxTextCtrl>(&sheet, IDC_YT_PROXY_SERVER)->SetValue(wxS("proxy.example.com:3128"));
                Control<wxTextCtrl>(&sheet, IDC_YT_PROXY_USER)->SetValue(wxS("jane"));
                Control<wxTextCtrl>(&sheet, IDC_YT_PROXY_PASSWORD)->SetValue(wxS("secret"));
            }
        } else if (index == 1) {
            Control<wxTextCtrl>(&sheet, IDC_YT_DESCRIPTION)
                ->SetValue(wxS("How to record a part of the screen with sound,\nin three steps."));
            Control<wxTextCtrl>(&sheet, IDC_YT_KEYWORDS)->SetValue(wxS("screen, recording, tutorial"));
        }
        // Pressing Next only below the target page stops the walk on it.
        if (index < page)
            sheet.PressButton(PSBTN_NEXT);
    });
}

bool RenderUpdatePage(int page, const wxString& path)
{
    net::CNetworkStartup network;
    COnlineFixture online;
    // The fixture's own version is 3.4.0, so serving 3.4.0 leads to the up-to-date page and 3.5.0
    // offers a newer version.
    const char* version = page == 2 ? "3.4.0" : "3.5.0";
    online.server.Set("/download/version_info.xml",
                      {200,
                       {},
                       std::string("<Version_info><Product name='Korvel Vantyra' version='") + version +
                           "' url_x64='" + online.server.Url("/download/vantyra_3.5.0_amd64.deb") +
                           "'/></Version_info>"});
    CUpdateWizardSheet sheet(nullptr);
    return RenderWizard(sheet, page, path, [&](int index) {
        // Only the first page takes a press; after that, the page reached depends on the version
        // served.
        if (index == 0 && page > 0)
            sheet.PressButton(PSBTN_NEXT);
    });
}

}  // namespace

// Each item names a picture and renders it to the path it is given, one wizard page per item.
void AppendOnlineItems(std::vector<Item>& items)
{
    items.push_back({"upload-sign-in", [](const wxString& p) { return RenderUploadPage(0, false, p); }});
    items.push_back({"upload-sign-in-proxy", [](const wxString& p) { return RenderUploadPage(0, true, p); }});
    items.push_back({"upload-options", [](const wxString& p) { return RenderUploadPage(1, false, p); }});
    items.push_back({"upload-result", [](const wxString& p) { return RenderUploadPage(2, false, p); }});
    items.push_back({"update-start", [](const wxString& p) { return RenderUpdatePage(0, p); }});
    items.push_back({"update-download", [](const wxString& p) { return RenderUpdatePage(1, p); }});
    items.push_back({"update-up-to-date", [](const wxString& p) { return RenderUpdatePage(2, p); }});
}

}  // namespace gallery
