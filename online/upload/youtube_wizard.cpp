/*
 * Builds the three-page upload wizard and the PublishToYouTube entry point that runs it. The sheet
 * copies remembered account settings and the last category and keywords into the pages' fields in
 * OnInitDialog, then calls the base OnInitDialog; each page creates its controls from those
 * fields. Page 1's Next signs in through the sheet's uploader and saves or clears the remembered
 * credentials, page 2's Next fills the video record and uploads, and page 3 offers links built
 * from the returned video id. Each Next handler returns -1 on failure and 0 to move on; the sheet
 * shows the error box itself.
 */
#include "online/upload/youtube_wizard.h"

#include <wx/checkbox.h>
#include <wx/filename.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "foundation/desktop/clipboard.h"
#include "foundation/ui/link_button.h"
#include "foundation/ui/message_box_wrappers.h"
#include "foundation/ui/themed_combo.h"
#include "online/common/online_context.h"
#include "online/common/online_settings.h"
#include "online/common/online_wizard.h"
#include "online/upload/publish_recording.h"
#include "platform/net/http_transfer.h"
#include "settings/model/rec_settings_props.h"

using namespace online;

// Rows in the category box's order: the label is shown, the term is sent and saved. The count 15
// is repeated in FindCategoryRow and in page 2's bounds check.
const YouTubeCategory kYouTubeCategories[15] = {
    {"Autos and Vehicles", "Autos"},
    {"Comedy", "Comedy"},
    {"Education", "Education"},
    {"Entertainment", "Entertainment"},
    {"Film and Animation", "Shortmov"},
    {"Gaming", "Games"},
    {"Howto and Style", "Howto"},
    {"Music", "Music"},
    {"News and Politics", "News"},
    {"Nonprofits and Activism", "Nonprofit"},
    {"People and Blogs", "People"},
    {"Pets and Animals", "Animals"},
    {"Science and Technology", "Tech"},
    {"Sports", "Sports"},
    {"Travel and Events", "Travel"},
};

namespace {

// The page size of the dialogs these pages stand for, in dialog units.
const wxSize kPageDialogUnits(425, 247);

}  // namespace

// Lookup without regard to case; an unknown or empty term gives row 0, the first category.
int FindCategoryRow(const wxString& term)
{
    for (int i = 0; i < 15; ++i)
        if (term.CmpNoCase(kYouTubeCategories[i].term) == 0)
            return i;
    return 0;
}

// Only the last extension is stripped: "demo.v2.wmv" gives "demo.v2", and a name without a dot
// stays whole.
wxString TitleFromPath(const wxString& path)
{
    const wxString name = wxFileName(path).GetFullName();
    const int dot = name.Find('.', true);
    return dot == wxNOT_FOUND ? name : name.Left(dot);
}

CYouTubePropertySheet* CShareToYouTubePropertyPage::GetYouTubeSheet() const
{
    // Null when the page sits in another kind of sheet; every caller checks.
    return dynamic_cast<CYouTubePropertySheet*>(GetSheet());
}

// Page 1: the account.

wxString CYouTubePropertyPage1::GetHeaderTitle() const
{
    return wxS("Sign to YouTube with your YouTube or Google Account credentials.");
}

BOOL CYouTubePropertyPage1::OnInitDialog()
{
    // Layout is given in dialog units, converted to pixels for the page's font.
    SetMinSize(ConvertDialogToPixels(kPageDialogUnits));
    const auto at = [this](int x, int y, int w, int h) { return DialogUnitsRect(this, x, y, w, h); };
    PlaceControl(new wxStaticText(this, wxID_ANY, wxS("User Name:")), at(27, 21, 38, 14), true);
    m_user = new wxTextCtrl(this, IDC_YT_USER, m_userName);
    PlaceControl(m_user, at(72, 21, 224, 14));
    PlaceControl(new wxStaticText(this, wxID_ANY, wxS("Password:")), at(27, 45, 38, 14), true);
    m_pass = new wxTextCtrl(this, IDC_YT_PASSWORD, m_password, wxDefaultPosition, wxDefaultSize, wxTE_PASSWORD);
    PlaceControl(m_pass, at(72, 45, 224, 14));
    m_remember = new wxCheckBox(this, IDC_YT_REMEMBER, wxS("Remember me"));
    m_remember->SetValue(m_rememberMe);
    PlaceControl(m_remember, at(27, 70, 61, 10), true);

    CYouTubePropertySheet* sheet = GetYouTubeSheet();
    auto* forgot = new CLinkStyleButton(this, IDC_YT_FORGOT, wxS("Forgot your password?"));
    forgot->SetToolTip(wxS("Can't access your account?"));
    // The sheet pointer is taken once at creation; with none the link does nothing.
    forgot->Bind(wxEVT_BUTTON, [sheet](wxCommandEvent&) {
        if (sheet)
            OpenWebAddress(sheet->GetWebUrl() + wxS("/account_recovery"));
    });
    auto* signUp = new CLinkStyleButton(this, IDC_YT_SIGN_UP, wxS("Create a new account"));
    signUp->SetToolTip(wxS("Sign up for a new Google Account"));
    signUp->Bind(wxEVT_BUTTON, [sheet](wxCommandEvent&) {
        if (sheet)
            OpenWebAddress(sheet->GetSignUpUrl() + wxS("/SignUp"));
    });
    // The link buttons are moved and then sized to their text instead of going through
    // PlaceControl.
    forgot->Move(at(72, 89, 110, 14).GetPosition());
    signUp->Move(at(72, 105, 110, 14).GetPosition());
    forgot->SizeToContent(false, false);
    signUp->SizeToContent(false, false);

    m_proxy = new wxCheckBox(this, IDC_YT_USE_PROXY, wxS("Use a proxy server"));
    m_proxy->SetValue(m_useProxy);
    m_proxy->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnUseProxy(); });
    PlaceControl(m_proxy, at(27, 137, 75, 10), true);
    m_proxyLabels[0] = new wxStaticText(this, IDC_YT_PROXY_SERVER_LABEL, wxS("Proxy Server:"));
    m_server = new wxTextCtrl(this, IDC_YT_PROXY_SERVER, m_proxyServer);
    m_proxyLabels[1] = new wxStaticText(this, IDC_YT_PROXY_USER_LABEL, wxS("User Name:"));
    m_proxyUser = new wxTextCtrl(this, IDC_YT_PROXY_USER, m_proxyUserName);
    m_proxyLabels[2] = new wxStaticText(this, IDC_YT_PROXY_PASSWORD_LABEL, wxS("Password:"));
    m_proxyPass = new wxTextCtrl(this, IDC_YT_PROXY_PASSWORD, m_proxyPassword, wxDefaultPosition, wxDefaultSize,
                                 wxTE_PASSWORD);
    // Tops of the three proxy rows, shared by each label and its edit box.
    const int rows[3] = {157, 179, 200};
    wxTextCtrl* edits[3] = {m_server, m_proxyUser, m_proxyPass};
    for (int i = 0; i < 3; ++i) {
        PlaceControl(m_proxyLabels[i], at(49, rows[i], 48, 14), true);
        PlaceControl(edits[i], at(98, rows[i], 198, 14));
    }
    AddPageText(this,
                wxS("Note: During this procedure, and if you have installed an Internet protection software, you might "
                    "be prompted to authorize the application to access the Internet network. You must authorize "
                    "access to successfully perform the upload."),
                at(27, 220, 349, 25));
    // Hides the proxy fields at once when the restored box is unchecked.
    OnUseProxy();
    return TRUE;
}

BOOL CYouTubePropertyPage1::OnSetActive()
{
    ShowWizardButtons(GetSheet(), FALSE, TRUE, wxS("Cancel"));
    // Applied again each time the page shows, keeping the proxy fields in step with the box.
    OnUseProxy();
    return TRUE;
}

void CYouTubePropertyPage1::OnUseProxy()
{
    // Guards calls made before OnInitDialog has created the controls.
    if (!m_proxy)
        return;
    // The three labels and three edits are shown or hidden together.
    const bool show = m_proxy->GetValue();
    for (wxStaticText* label : m_proxyLabels)
        label->Show(show);
    for (wxTextCtrl* edit : {m_server, m_proxyUser, m_proxyPass})
        edit->Show(show);
}

void CYouTubePropertyPage1::ReadControls()
{
    m_userName = m_user->GetValue();
    m_password = m_pass->GetValue();
    m_rememberMe = m_remember->GetValue();
    m_useProxy = m_proxy->GetValue();
    m_proxyServer = m_server->GetValue();
    m_proxyUserName = m_proxyUser->GetValue();
    m_proxyPassword = m_proxyPass->GetValue();
}

LRESULT CYouTubePropertyPage1::OnWizardNext()
{
    // Read first, so the sign-in and the saved settings use what is typed now.
    ReadControls();
    CYouTubePropertySheet* sheet = GetYouTubeSheet();
    // Without the sheet there is no uploader, so the page stays.
    if (!sheet)
        return -1;
    wxBusyCursor wait;
    // Set or cleared on every sign-in, so unchecking the box takes effect.
    if (m_useProxy && !m_proxyServer.empty())
        sheet->GetUploader().SetProxy(m_proxyServer, m_proxyUserName, m_proxyPassword);
    else
        sheet->GetUploader().SetProxy(wxString(), wxString(), wxString());
    // SignIn has already shown the error; unchecking Remember me keeps failed credentials from
    // being saved later.
    if (!sheet->SignIn(m_userName, m_password)) {
        m_rememberMe = false;
        m_remember->SetValue(false);
        return -1;
    }
    // Settings are written only after a successful sign-in.
    CRecSettingsProps& config = sheet->GetConfig();
    // The flag itself is saved in both cases.
    SetSettingBool(config, SettingId::kUploadRememberMe, m_rememberMe);
    if (m_rememberMe) {
        SetSettingText(config, SettingId::kUploadUserName, m_userName);
        SetSettingText(config, SettingId::kUploadPassword, m_password);
        SetSettingBool(config, SettingId::kUploadUseProxy, m_useProxy);
        SetSettingText(config, SettingId::kUploadProxyServer, m_proxyServer);
        SetSettingText(config, SettingId::kUploadProxyUserName, m_proxyUserName);
        SetSettingText(config, SettingId::kUploadProxyPassword, m_proxyPassword);
    } else {
        // The passwords first: each is filed under its user name.
        SetSettingText(config, SettingId::kUploadPassword, wxString());
        SetSettingText(config, SettingId::kUploadProxyPassword, wxString());
        SetSettingText(config, SettingId::kUploadUserName, wxString());
        SetSettingText(config, SettingId::kUploadProxyServer, wxString());
        SetSettingText(config, SettingId::kUploadProxyUserName, wxString());
        // FALSE passes as false to the bool setter.
        SetSettingBool(config, SettingId::kUploadUseProxy, FALSE);
    }
    return 0;
}

// Page 2: the video's description.

wxString CYouTubePropertyPage2::GetHeaderTitle() const
{
    return wxS("Give your video a title and description\n and choose other upload options.");
}

BOOL CYouTubePropertyPage2::OnInitDialog()
{
    SetMinSize(ConvertDialogToPixels(kPageDialogUnits));
    const auto at = [this](int x, int y, int w, int h) { return DialogUnitsRect(this, x, y, w, h); };
    AddPageText(this, wxS("Title:"), at(30, 21, 358, 8));
    // Edit boxes start from the fields the sheet loaded, so the title comes from the file name.
    m_titleEdit = new wxTextCtrl(this, IDC_YT_TITLE, m_title);
    PlaceControl(m_titleEdit, at(30, 31, 358, 14));
    AddPageText(this, wxS("Description:"), at(30, 54, 358, 8));
    // The same rectangle is computed twice, once for the position and once for the size.
    m_descriptionEdit = new wxTextCtrl(this, IDC_YT_DESCRIPTION, m_description, at(30, 65, 358, 73).GetPosition(),
                                       at(30, 65, 358, 73).GetSize(), wxTE_MULTILINE);
    AddPageText(this, wxS("Comma-separated list of keywords:"), at(30, 145, 358, 8));
    m_keywordsEdit = new wxTextCtrl(this, IDC_YT_KEYWORDS, m_keywords);
    PlaceControl(m_keywordsEdit, at(30, 156, 358, 14));
    AddPageText(this, wxS("Category:"), at(30, 182, 358, 8));
    m_categoryList = new CThemedComboBox(this, IDC_YT_CATEGORY);
    for (const YouTubeCategory& row : kYouTubeCategories)
        m_categoryList->AddString(wxString::FromUTF8(row.label));
    // The saved category term is mapped to its row; an unknown term selects row 0.
    m_categoryList->SetSelection(FindCategoryRow(m_category));
    // The template's height holds the dropped list; the box is one line.
    PlaceControl(m_categoryList, at(30, 194, 358, 14));
    m_privateCheck = new wxCheckBox(this, IDC_YT_PRIVATE, wxS("Private (Viewable by you and up to 25 people)"));
    m_privateCheck->SetValue(m_private);
    PlaceControl(m_privateCheck, at(30, 220, 161, 10), true);
    return TRUE;
}

BOOL CYouTubePropertyPage2::OnSetActive()
{
    ShowWizardButtons(GetSheet(), TRUE, TRUE, wxS("Cancel"));
    return TRUE;
}

LRESULT CYouTubePropertyPage2::OnWizardNext()
{
    // Read before validation, so what was typed survives a failed attempt.
    m_title = m_titleEdit->GetValue();
    m_description = m_descriptionEdit->GetValue();
    m_keywords = m_keywordsEdit->GetValue();
    m_private = m_privateCheck->GetValue();
    CYouTubePropertySheet* sheet = GetYouTubeSheet();
    if (!sheet)
        return -1;
    wxBusyCursor wait;
    // A title is required; focus goes to it and the page stays.
    if (m_title.empty()) {
        m_titleEdit->SetFocus();
        return -1;
    }
    // An empty description or keyword list takes the title instead.
    if (m_description.empty())
        m_description = m_title;
    if (m_keywords.empty())
        m_keywords = m_title;
    // Without a selection GetSelection gives a negative value and the saved term is kept; if that
    // too is empty, "Howto" is used.
    const int row = m_categoryList->GetSelection();
    if (row >= 0 && row < 15)
        m_category = wxString::FromUTF8(kYouTubeCategories[row].term);
    if (m_category.empty())
        m_category = wxS("Howto");
    // Upload has already shown any error; the page stays so the user can try again.
    if (!sheet->Upload(m_title, m_description, m_category, m_keywords, m_private))
        return -1;
    // The category and keywords are saved only after a successful upload, for the next run.
    SetSettingText(sheet->GetConfig(), SettingId::kUploadLastCategory, m_category);
    SetSettingText(sheet->GetConfig(), SettingId::kUploadLastKeywords, m_keywords);
    return 0;
}

// Page 3: the result.

wxString CYouTubePropertyPage3::GetHeaderTitle() const { return wxS("Your video file has been successfully uploaded."); }

BOOL CYouTubePropertyPage3::OnInitDialog()
{
    SetMinSize(ConvertDialogToPixels(kPageDialogUnits));
    const auto at = [this](int x, int y, int w, int h) { return DialogUnitsRect(this, x, y, w, h); };
    m_watch = new CLinkStyleButton(this, IDC_YT_WATCH_LINK, wxS("Click here to view the uploaded video"));
    // The address is computed at each click from the sheet's current video.
    m_watch->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OpenWebAddress(GetWatchAddress()); });
    m_myVideos = new CLinkStyleButton(this, IDC_YT_MY_VIDEOS_LINK, wxS("Click here to view the YouTube my_videos"));
    m_myVideos->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (CYouTubePropertySheet* sheet = GetYouTubeSheet())
            OpenWebAddress(sheet->GetWebUrl() + wxS("/my_videos"));
    });
    m_copy = new CLinkStyleButton(this, IDC_YT_COPY_LINK, wxS("Copy the video Link(Url) to the Clipboard"));
    m_copy->SetToolTip(wxS("Copy the video Link(Url) to the Clipboard"));
    m_copy->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCopyLink(); });
    // Tops of the three links, in the order of the array below.
    const int rows[3] = {21, 49, 79};
    CLinkStyleButton* links[3] = {m_watch, m_myVideos, m_copy};
    for (int i = 0; i < 3; ++i) {
        links[i]->Move(at(30, rows[i], 360, 14).GetPosition());
        links[i]->SizeToContent(false, false);
    }
    AddPageText(this, wxS("Please note:"), at(30, 106, 162, 8));
    const struct {
        int top;
        const wchar_t* text;
    } notes[] = {
        {123, L"Just after uploading, YouTube begins rendering multiple versions of your video, starting with the "
              L"smallest and lowest-resolution before moving on to the larger and higher-resolution versions."},
        {149, L"The default version (360p) is usually the first version that\u2019s available to watch. Video in this "
              L"version often looks blurry, especially when viewed at full screen."},
        {175, L"For HD versions, make sure you are recording in HD dimensions (1080p = 1920x1080 or 720p = 1280x720). "
              L"YouTube will not upscale videos with smaller dimensions."},
        {201, L"If you still find that your text is too small or hard to read (even when viewed at the highest "
              L"resolution), you should try use the Zoom In feature when recording."},
    };
    // Each note gets the same width and height; only the top changes.
    for (const auto& note : notes)
        AddPageText(this, note.text, at(30, note.top, 361, 23));
    // Without a sheet no address can be built, so all links are hidden.
    if (!GetYouTubeSheet()) {
        for (CLinkStyleButton* link : links)
            link->Hide();
    }
    return TRUE;
}

BOOL CYouTubePropertyPage3::OnSetActive()
{
    // Back and Next are off; only Finish remains.
    ShowWizardButtons(GetSheet(), FALSE, FALSE, wxS("&Finish"));
    CYouTubePropertySheet* sheet = GetYouTubeSheet();
    if (!sheet)
        return TRUE;
    const wxString watch = GetWatchAddress();
    // Without an id from the service there is no page to link to.
    m_watch->Show(!watch.empty());
    m_copy->Show(!watch.empty());
    m_watch->SetToolTip(watch);
    // Tool tips show the address each link opens.
    m_myVideos->SetToolTip(sheet->GetWebUrl() + wxS("/my_videos"));
    return TRUE;
}

wxString CYouTubePropertyPage3::GetWatchAddress() const
{
    CYouTubePropertySheet* sheet = GetYouTubeSheet();
    if (!sheet || sheet->GetVideo().reply.videoId.empty())
        return wxString();
    // The id is escaped like a form value: "a_b-1" becomes "a%5Fb%2D1", since only letters and
    // digits are kept.
    return sheet->GetWebUrl() + wxS("/watch?v=") +
           wxString::FromUTF8(EscapeFormValue(sheet->GetVideo().reply.videoId));
}

void CYouTubePropertyPage3::OnCopyLink()
{
    const wxString watch = GetWatchAddress();
    // With no id there is nothing to copy, and the clipboard is left unchanged.
    if (!watch.empty())
        CopyTextToClipboard(watch);
}

// The sheet.

namespace {

// A null config gives empty endpoints.
CYouTubeEndpoints EndpointsFrom(CRecSettingsProps* config)
{
    CYouTubeEndpoints endpoints;
    if (!config)
        return endpoints;
    endpoints.accountUrl = GetBaseUrl(*config, SettingId::kUploadAccountUrl);
    endpoints.uploadUrl = GetBaseUrl(*config, SettingId::kUploadServiceUrl);
    endpoints.schemaUrl = GetBaseUrl(*config, SettingId::kUploadSchemaUrl);
    endpoints.developerKey = GetSettingText(*config, SettingId::kUploadDeveloperKey);
    endpoints.caFile = GetSettingText(*config, SettingId::kNetworkCaFile);
    return endpoints;
}

}  // namespace

// The config and the uploader's client name and endpoints all come from the installed online
// context.
CYouTubePropertySheet::CYouTubePropertySheet(const wxString& path, wxWindow* parent)
    : CAppWizardSheet(wxS("Publish to YouTube"), parent),
      m_path(path),
      m_config(GetOnlineContext().config),
      m_uploader(GetOnlineContext().productName, EndpointsFrom(GetOnlineContext().config))
{
    LoadWizardHeaderImages(*this, IDR_UPLOAD_WIZARD_HEADER, wxSize(95, 40));
    // Pages are added in wizard order: account, description, result.
    AddPage(&m_page1);
    AddPage(&m_page2);
    AddPage(&m_page3);
}

// Dereferences m_config, which PublishToYouTube has checked before building the sheet.
wxString CYouTubePropertySheet::GetWebUrl() const { return GetBaseUrl(*m_config, SettingId::kUploadWebUrl); }

wxString CYouTubePropertySheet::GetSignUpUrl() const { return GetBaseUrl(*m_config, SettingId::kUploadSignUpUrl); }

BOOL CYouTubePropertySheet::OnInitDialog()
{
    CRecSettingsProps& config = *m_config;
    // The remembered account and proxy values are loaded only when the flag is set.
    m_page1.m_rememberMe = GetSettingBool(config, SettingId::kUploadRememberMe);
    if (m_page1.m_rememberMe) {
        m_page1.m_userName = GetSettingText(config, SettingId::kUploadUserName);
        m_page1.m_password = GetSettingText(config, SettingId::kUploadPassword);
        m_page1.m_useProxy = GetSettingBool(config, SettingId::kUploadUseProxy);
        m_page1.m_proxyServer = GetSettingText(config, SettingId::kUploadProxyServer);
        m_page1.m_proxyUserName = GetSettingText(config, SettingId::kUploadProxyUserName);
        m_page1.m_proxyPassword = GetSettingText(config, SettingId::kUploadProxyPassword);
    }
    // The title starts as the file name without its last extension; category and keywords come
    // from the last upload.
    m_page2.m_title = TitleFromPath(m_path);
    m_page2.m_category = GetSettingText(config, SettingId::kUploadLastCategory);
    m_page2.m_keywords = GetSettingText(config, SettingId::kUploadLastKeywords);
    // The base runs after the fields are set, as the pages read them when they create their
    // controls.
    return CAppWizardSheet::OnInitDialog();
}

BOOL CYouTubePropertySheet::SignIn(const wxString& user, const wxString& password)
{
    // The sheet is passed as owner of the progress dialog.
    if (m_uploader.SignInClientLogin(user, password, this))
        return TRUE;
    AppErrorBox(m_uploader.GetErrorText());
    return FALSE;
}

BOOL CYouTubePropertySheet::Upload(const wxString& title, const wxString& description, const wxString& category,
                                   const wxString& keywords, bool isPrivate)
{
    // Reset clears the reply and state of any earlier attempt before the record is refilled.
    m_video.Reset();
    m_video.file = m_path;
    m_video.title = title;
    m_video.description = description;
    // The developer tag is always this fixed text.
    m_video.developerTag = wxS("TagName");
    m_video.category = category;
    m_video.keywords = keywords;
    m_video.isPrivate = isPrivate;
    if (m_uploader.UploadVideo(m_video, this)) {
        // The flag read by HasUploaded, so PublishToYouTube can report success even if the wizard
        // is closed afterwards.
        m_uploaded = true;
        return TRUE;
    }
    AppErrorBox(m_uploader.GetErrorText());
    return FALSE;
}

int PublishToYouTube(const wxString& path, wxWindow* parent)
{
    // Without the context's settings no sheet is built and the caller gets 0.
    if (!GetOnlineContext().config) {
        AppErrorBox("An unknown issue has occurred! This could be due to insufficient memory.");
        return 0;
    }
    CYouTubePropertySheet sheet(path, parent);
    // A failed network handle is reported with the same generic text.
    if (!sheet.IsUploaderReady()) {
        AppErrorBox("An unknown issue has occurred! This could be due to insufficient memory.");
        return 0;
    }
    sheet.DoModal();
    // 1 only when an upload succeeded during this run.
    return sheet.HasUploaded() ? 1 : 0;
}
