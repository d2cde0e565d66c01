#include "online/upload/youtube_wizard.h"

#include <wx/checkbox.h>
#include <wx/filename.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "foundation/desktop/clipboard.h"
#include "foundation/ui/link_button.h"
#include "foundation/ui/message_box_wrappers.h"
#include "foundation/ui/themed_combo.h"
#include "online/common/online_context.h"
#include "online/common/online_settings.h"
#include "online/upload/publish_recording.h"
#include "platform/net/http_transfer.h"
#include "settings/model/rec_settings_props.h"

using namespace online;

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
constexpr int kIndent = 20;

wxSizerFlags Row() { return wxSizerFlags().Expand().Border(wxLEFT | wxRIGHT, kIndent); }

wxStaticText* Label(wxWindow* parent, const wxString& text, int id = wxID_ANY)
{
    return new wxStaticText(parent, id, text);
}

wxStaticText* Note(wxWindow* parent, const wxString& text, int width)
{
    auto* note = new wxStaticText(parent, wxID_ANY, text);
    note->Wrap(width);
    return note;
}

void ShowButtons(CAppWizardSheet* sheet, BOOL back, BOOL next, const wxString& finishCaption)
{
    if (!sheet)
        return;
    sheet->ShowFinishButton(TRUE);
    sheet->EnableButton(ID_WIZBACK, back);
    sheet->EnableButton(ID_WIZNEXT, next);
    sheet->EnableButton(ID_WIZFINISH, TRUE);
    sheet->SetButtonText(ID_WIZFINISH, finishCaption);
}

}  // namespace

int FindCategoryRow(const wxString& term)
{
    for (int i = 0; i < 15; ++i)
        if (term.CmpNoCase(kYouTubeCategories[i].term) == 0)
            return i;
    return 0;
}

wxString TitleFromPath(const wxString& path)
{
    const wxString name = wxFileName(path).GetFullName();
    const int dot = name.Find('.', true);
    return dot == wxNOT_FOUND ? name : name.Left(dot);
}

CYouTubePropertySheet* CShareToYouTubePropertyPage::GetYouTubeSheet() const
{
    return dynamic_cast<CYouTubePropertySheet*>(GetSheet());
}

// Page 1: the account.

wxString CYouTubePropertyPage1::GetHeaderTitle() const
{
    return wxS("Sign to YouTube with your YouTube or Google Account credentials.");
}

BOOL CYouTubePropertyPage1::OnInitDialog()
{
    const wxSize page = ConvertDialogToPixels(kPageDialogUnits);
    SetMinSize(page);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* account = new wxFlexGridSizer(2, 8, 8);
    account->AddGrowableCol(1);
    account->Add(Label(this, wxS("User Name:")), wxSizerFlags().CenterVertical());
    m_user = new wxTextCtrl(this, IDC_YT_USER, m_userName);
    account->Add(m_user, wxSizerFlags().Expand());
    account->Add(Label(this, wxS("Password:")), wxSizerFlags().CenterVertical());
    m_pass = new wxTextCtrl(this, IDC_YT_PASSWORD, m_password, wxDefaultPosition, wxDefaultSize, wxTE_PASSWORD);
    account->Add(m_pass, wxSizerFlags().Expand());
    sizer->AddSpacer(12);
    sizer->Add(account, Row());
    m_remember = new wxCheckBox(this, IDC_YT_REMEMBER, wxS("Remember me"));
    m_remember->SetValue(m_rememberMe);
    sizer->Add(m_remember, Row().Border(wxTOP, 8));

    CYouTubePropertySheet* sheet = GetYouTubeSheet();
    auto* forgot = new CLinkStyleButton(this, IDC_YT_FORGOT, wxS("Forgot your password?"));
    forgot->SetToolTip(wxS("Can't access your account?"));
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
    forgot->SizeToContent(false, false);
    signUp->SizeToContent(false, false);
    sizer->Add(forgot, wxSizerFlags().Border(wxLEFT, kIndent + 40).Border(wxTOP, 6));
    sizer->Add(signUp, wxSizerFlags().Border(wxLEFT, kIndent + 40));

    m_proxy = new wxCheckBox(this, IDC_YT_USE_PROXY, wxS("Use a proxy server"));
    m_proxy->SetValue(m_useProxy);
    m_proxy->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnUseProxy(); });
    sizer->Add(m_proxy, Row().Border(wxTOP, 14));
    auto* proxy = new wxFlexGridSizer(2, 6, 8);
    proxy->AddGrowableCol(1);
    m_proxyLabels[0] = Label(this, wxS("Proxy Server:"), IDC_YT_PROXY_SERVER_LABEL);
    m_server = new wxTextCtrl(this, IDC_YT_PROXY_SERVER, m_proxyServer);
    m_proxyLabels[1] = Label(this, wxS("User Name:"), IDC_YT_PROXY_USER_LABEL);
    m_proxyUser = new wxTextCtrl(this, IDC_YT_PROXY_USER, m_proxyUserName);
    m_proxyLabels[2] = Label(this, wxS("Password:"), IDC_YT_PROXY_PASSWORD_LABEL);
    m_proxyPass = new wxTextCtrl(this, IDC_YT_PROXY_PASSWORD, m_proxyPassword, wxDefaultPosition, wxDefaultSize,
                                 wxTE_PASSWORD);
    wxTextCtrl* edits[3] = {m_server, m_proxyUser, m_proxyPass};
    for (int i = 0; i < 3; ++i) {
        proxy->Add(m_proxyLabels[i], wxSizerFlags().CenterVertical());
        proxy->Add(edits[i], wxSizerFlags().Expand());
    }
    sizer->Add(proxy, wxSizerFlags().Expand().Border(wxLEFT, kIndent + 14).Border(wxRIGHT, kIndent).Border(wxTOP, 6));
    sizer->AddStretchSpacer();
    sizer->Add(Note(this,
                    wxS("Note: During this procedure, and if you have installed an Internet protection software, you "
                        "might be prompted to authorize the application to access the Internet network. You must "
                        "authorize access to successfully perform the upload."),
                    page.x - 2 * kIndent),
               Row().Border(wxBOTTOM, 8));
    SetSizer(sizer);
    OnUseProxy();
    return TRUE;
}

BOOL CYouTubePropertyPage1::OnSetActive()
{
    ShowButtons(GetSheet(), FALSE, TRUE, wxS("Cancel"));
    OnUseProxy();
    return TRUE;
}

void CYouTubePropertyPage1::OnUseProxy()
{
    if (!m_proxy)
        return;
    const bool show = m_proxy->GetValue();
    for (wxStaticText* label : m_proxyLabels)
        label->Show(show);
    for (wxTextCtrl* edit : {m_server, m_proxyUser, m_proxyPass})
        edit->Show(show);
    Layout();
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
    ReadControls();
    CYouTubePropertySheet* sheet = GetYouTubeSheet();
    if (!sheet)
        return -1;
    wxBusyCursor wait;
    // Set or cleared on every sign-in, so unchecking the box takes effect.
    if (m_useProxy && !m_proxyServer.empty())
        sheet->GetUploader().SetProxy(m_proxyServer, m_proxyUserName, m_proxyPassword);
    else
        sheet->GetUploader().SetProxy(wxString(), wxString(), wxString());
    if (!sheet->SignIn(m_userName, m_password)) {
        m_rememberMe = false;
        m_remember->SetValue(false);
        return -1;
    }
    CRecSettingsProps& config = sheet->GetConfig();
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
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->AddSpacer(10);
    sizer->Add(Label(this, wxS("Title:")), Row());
    m_titleEdit = new wxTextCtrl(this, IDC_YT_TITLE, m_title);
    sizer->Add(m_titleEdit, Row().Border(wxBOTTOM, 8));
    sizer->Add(Label(this, wxS("Description:")), Row());
    m_descriptionEdit = new wxTextCtrl(this, IDC_YT_DESCRIPTION, m_description, wxDefaultPosition, wxDefaultSize,
                                       wxTE_MULTILINE);
    sizer->Add(m_descriptionEdit, Row().Proportion(1).Border(wxBOTTOM, 8));
    sizer->Add(Label(this, wxS("Comma-separated list of keywords:")), Row());
    m_keywordsEdit = new wxTextCtrl(this, IDC_YT_KEYWORDS, m_keywords);
    sizer->Add(m_keywordsEdit, Row().Border(wxBOTTOM, 8));
    sizer->Add(Label(this, wxS("Category:")), Row());
    m_categoryList = new CThemedComboBox(this, IDC_YT_CATEGORY);
    for (const YouTubeCategory& row : kYouTubeCategories)
        m_categoryList->AddString(wxString::FromUTF8(row.label));
    m_categoryList->SetSelection(FindCategoryRow(m_category));
    sizer->Add(m_categoryList, Row().Border(wxBOTTOM, 8));
    m_privateCheck = new wxCheckBox(this, IDC_YT_PRIVATE, wxS("Private (Viewable by you and up to 25 people)"));
    m_privateCheck->SetValue(m_private);
    sizer->Add(m_privateCheck, Row().Border(wxBOTTOM, 10));
    SetSizer(sizer);
    return TRUE;
}

BOOL CYouTubePropertyPage2::OnSetActive()
{
    ShowButtons(GetSheet(), TRUE, TRUE, wxS("Cancel"));
    return TRUE;
}

LRESULT CYouTubePropertyPage2::OnWizardNext()
{
    m_title = m_titleEdit->GetValue();
    m_description = m_descriptionEdit->GetValue();
    m_keywords = m_keywordsEdit->GetValue();
    m_private = m_privateCheck->GetValue();
    CYouTubePropertySheet* sheet = GetYouTubeSheet();
    if (!sheet)
        return -1;
    wxBusyCursor wait;
    if (m_title.empty()) {
        m_titleEdit->SetFocus();
        return -1;
    }
    if (m_description.empty())
        m_description = m_title;
    if (m_keywords.empty())
        m_keywords = m_title;
    const int row = m_categoryList->GetSelection();
    if (row >= 0 && row < 15)
        m_category = wxString::FromUTF8(kYouTubeCategories[row].term);
    if (m_category.empty())
        m_category = wxS("Howto");
    if (!sheet->Upload(m_title, m_description, m_category, m_keywords, m_private))
        return -1;
    SetSettingText(sheet->GetConfig(), SettingId::kUploadLastCategory, m_category);
    SetSettingText(sheet->GetConfig(), SettingId::kUploadLastKeywords, m_keywords);
    return 0;
}

// Page 3: the result.

wxString CYouTubePropertyPage3::GetHeaderTitle() const { return wxS("Your video file has been successfully uploaded."); }

BOOL CYouTubePropertyPage3::OnInitDialog()
{
    const wxSize page = ConvertDialogToPixels(kPageDialogUnits);
    SetMinSize(page);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->AddSpacer(10);
    m_watch = new CLinkStyleButton(this, IDC_YT_WATCH_LINK, wxS("Click here to view the uploaded video"));
    m_watch->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OpenWebAddress(GetWatchAddress()); });
    m_myVideos = new CLinkStyleButton(this, IDC_YT_MY_VIDEOS_LINK, wxS("Click here to view the YouTube my_videos"));
    m_myVideos->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (CYouTubePropertySheet* sheet = GetYouTubeSheet())
            OpenWebAddress(sheet->GetWebUrl() + wxS("/my_videos"));
    });
    m_copy = new CLinkStyleButton(this, IDC_YT_COPY_LINK, wxS("Copy the video Link(Url) to the Clipboard"));
    m_copy->SetToolTip(wxS("Copy the video Link(Url) to the Clipboard"));
    m_copy->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCopyLink(); });
    for (CLinkStyleButton* link : {m_watch, m_myVideos, m_copy}) {
        link->SizeToContent(false, false);
        sizer->Add(link, wxSizerFlags().Border(wxLEFT | wxRIGHT, kIndent).Border(wxBOTTOM, 8));
    }
    const int width = page.x - 2 * kIndent;
    sizer->Add(Label(this, wxS("Please note:")), Row().Border(wxTOP, 8));
    for (const wchar_t* text :
         {L"Just after uploading, YouTube begins rendering multiple versions of your video, starting with the "
          L"smallest and lowest-resolution before moving on to the larger and higher-resolution versions.",
          L"The default version (360p) is usually the first version that\u2019s available to watch. Video in this "
          L"version often looks blurry, especially when viewed at full screen.",
          L"For HD versions, make sure you are recording in HD dimensions (1080p = 1920x1080 or 720p = 1280x720). "
          L"YouTube will not upscale videos with smaller dimensions.",
          L"If you still find that your text is too small or hard to read (even when viewed at the highest "
          L"resolution), you should try use the Zoom In feature when recording."})
        sizer->Add(Note(this, text, width), Row().Border(wxTOP, 8));
    SetSizer(sizer);
    if (!GetYouTubeSheet()) {
        for (CLinkStyleButton* link : {m_watch, m_myVideos, m_copy})
            link->Hide();
    }
    return TRUE;
}

BOOL CYouTubePropertyPage3::OnSetActive()
{
    ShowButtons(GetSheet(), FALSE, FALSE, wxS("&Finish"));
    CYouTubePropertySheet* sheet = GetYouTubeSheet();
    if (!sheet)
        return TRUE;
    const wxString watch = GetWatchAddress();
    // Without an id from the service there is no page to link to.
    m_watch->Show(!watch.empty());
    m_copy->Show(!watch.empty());
    m_watch->SetToolTip(watch);
    m_myVideos->SetToolTip(sheet->GetWebUrl() + wxS("/my_videos"));
    Layout();
    return TRUE;
}

wxString CYouTubePropertyPage3::GetWatchAddress() const
{
    CYouTubePropertySheet* sheet = GetYouTubeSheet();
    if (!sheet || sheet->GetVideo().reply.videoId.empty())
        return wxString();
    return sheet->GetWebUrl() + wxS("/watch?v=") +
           wxString::FromUTF8(EscapeFormValue(sheet->GetVideo().reply.videoId));
}

void CYouTubePropertyPage3::OnCopyLink()
{
    const wxString watch = GetWatchAddress();
    if (!watch.empty())
        CopyTextToClipboard(watch);
}

// The sheet.

namespace {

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

CYouTubePropertySheet::CYouTubePropertySheet(const wxString& path, wxWindow* parent)
    : CAppWizardSheet(wxS("Publish to YouTube"), parent),
      m_path(path),
      m_config(GetOnlineContext().config),
      m_uploader(GetOnlineContext().productName, EndpointsFrom(GetOnlineContext().config))
{
    AddPage(&m_page1);
    AddPage(&m_page2);
    AddPage(&m_page3);
}

wxString CYouTubePropertySheet::GetWebUrl() const { return GetBaseUrl(*m_config, SettingId::kUploadWebUrl); }

wxString CYouTubePropertySheet::GetSignUpUrl() const { return GetBaseUrl(*m_config, SettingId::kUploadSignUpUrl); }

BOOL CYouTubePropertySheet::OnInitDialog()
{
    CRecSettingsProps& config = *m_config;
    m_page1.m_rememberMe = GetSettingBool(config, SettingId::kUploadRememberMe);
    if (m_page1.m_rememberMe) {
        m_page1.m_userName = GetSettingText(config, SettingId::kUploadUserName);
        m_page1.m_password = GetSettingText(config, SettingId::kUploadPassword);
        m_page1.m_useProxy = GetSettingBool(config, SettingId::kUploadUseProxy);
        m_page1.m_proxyServer = GetSettingText(config, SettingId::kUploadProxyServer);
        m_page1.m_proxyUserName = GetSettingText(config, SettingId::kUploadProxyUserName);
        m_page1.m_proxyPassword = GetSettingText(config, SettingId::kUploadProxyPassword);
    }
    m_page2.m_title = TitleFromPath(m_path);
    m_page2.m_category = GetSettingText(config, SettingId::kUploadLastCategory);
    m_page2.m_keywords = GetSettingText(config, SettingId::kUploadLastKeywords);
    return CAppWizardSheet::OnInitDialog();
}

BOOL CYouTubePropertySheet::SignIn(const wxString& user, const wxString& password)
{
    if (m_uploader.SignInClientLogin(user, password, this))
        return TRUE;
    AppErrorBox(m_uploader.GetErrorText());
    return FALSE;
}

BOOL CYouTubePropertySheet::Upload(const wxString& title, const wxString& description, const wxString& category,
                                   const wxString& keywords, bool isPrivate)
{
    m_video.Reset();
    m_video.file = m_path;
    m_video.title = title;
    m_video.description = description;
    m_video.developerTag = wxS("TagName");
    m_video.category = category;
    m_video.keywords = keywords;
    m_video.isPrivate = isPrivate;
    if (m_uploader.UploadVideo(m_video, this)) {
        m_uploaded = true;
        return TRUE;
    }
    AppErrorBox(m_uploader.GetErrorText());
    return FALSE;
}

int PublishToYouTube(const wxString& path, wxWindow* parent)
{
    if (!GetOnlineContext().config) {
        AppErrorBox("An unknown issue has occurred! This could be due to insufficient memory.");
        return 0;
    }
    CYouTubePropertySheet sheet(path, parent);
    if (!sheet.IsUploaderReady()) {
        AppErrorBox("An unknown issue has occurred! This could be due to insufficient memory.");
        return 0;
    }
    sheet.DoModal();
    return sheet.HasUploaded() ? 1 : 0;
}
