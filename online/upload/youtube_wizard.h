#pragma once
// The upload wizard: three pages that publish one recording to the video
// service: sign in (with an optional proxy and "Remember me"), describe the
// video (title, description, keywords, category, privacy), and the result
// with links to the new video. It remembers the account, the proxy, the last
// category and the last keywords in the upload settings (passwords only in
// the desktop's Secret Service, through the settings' secret properties).
//
// One sheet lives for one run of PublishToYouTube; UI thread only.

#include <wx/string.h>

#include "foundation/ui/wizard.h"
#include "online/upload/youtube_uploader.h"

class wxCheckBox;
class wxTextCtrl;
class wxStaticText;
class CLinkStyleButton;
class CThemedComboBox;
class CRecSettingsProps;

// The header picture: one banner for every page.
constexpr UINT IDR_UPLOAD_WIZARD_HEADER = 265;

// Window ids of the pages' controls.
enum : int {
    IDC_YT_USER = 1061,
    IDC_YT_PASSWORD = 1062,
    IDC_YT_REMEMBER = 1063,
    IDC_YT_FORGOT = 1064,
    IDC_YT_SIGN_UP = 1065,
    IDC_YT_USE_PROXY = 1066,
    IDC_YT_PROXY_SERVER = 1067,
    IDC_YT_PROXY_USER = 1068,
    IDC_YT_PROXY_PASSWORD = 1069,
    IDC_YT_TITLE = 1070,
    IDC_YT_DESCRIPTION = 1071,
    IDC_YT_KEYWORDS = 1072,
    IDC_YT_CATEGORY = 1073,
    IDC_YT_PRIVATE = 1074,
    IDC_YT_WATCH_LINK = 1075,
    IDC_YT_MY_VIDEOS_LINK = 1076,
    IDC_YT_PROXY_SERVER_LABEL = 1077,
    IDC_YT_PROXY_USER_LABEL = 1078,
    IDC_YT_PROXY_PASSWORD_LABEL = 1079,
    IDC_YT_COPY_LINK = 1080,
};

// One row of the category list: the label shown and the term sent.
struct YouTubeCategory {
    const char* label;
    const char* term;
};
extern const YouTubeCategory kYouTubeCategories[15];
// The row whose term equals the text without regard to case; 0 when none.
int FindCategoryRow(const wxString& term);

// The title a recording's path suggests: its file name up to the last dot.
wxString TitleFromPath(const wxString& path);

class CYouTubePropertySheet;

class CShareToYouTubePropertyPage : public CAppWizardPage {
public:
    CYouTubePropertySheet* GetYouTubeSheet() const;
};

class CYouTubePropertyPage1 : public CShareToYouTubePropertyPage {
public:
    wxString GetHeaderTitle() const override;
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    LRESULT OnWizardNext() override;
    void OnUseProxy();

    wxString m_userName, m_password, m_proxyServer, m_proxyUserName, m_proxyPassword;
    bool m_rememberMe = false, m_useProxy = false;

private:
    void ReadControls();
    wxTextCtrl *m_user = nullptr, *m_pass = nullptr, *m_server = nullptr, *m_proxyUser = nullptr,
               *m_proxyPass = nullptr;
    wxCheckBox *m_remember = nullptr, *m_proxy = nullptr;
    wxStaticText* m_proxyLabels[3] = {};
};

class CYouTubePropertyPage2 : public CShareToYouTubePropertyPage {
public:
    wxString GetHeaderTitle() const override;
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    LRESULT OnWizardNext() override;

    wxString m_title, m_description, m_keywords, m_category;
    bool m_private = false;

private:
    wxTextCtrl *m_titleEdit = nullptr, *m_descriptionEdit = nullptr, *m_keywordsEdit = nullptr;
    CThemedComboBox* m_categoryList = nullptr;
    wxCheckBox* m_privateCheck = nullptr;
};

class CYouTubePropertyPage3 : public CShareToYouTubePropertyPage {
public:
    wxString GetHeaderTitle() const override;
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    void OnCopyLink();
    // The new video's watch page; empty when the service gave no id.
    wxString GetWatchAddress() const;

private:
    CLinkStyleButton *m_watch = nullptr, *m_myVideos = nullptr, *m_copy = nullptr;
};

class CYouTubePropertySheet : public CAppWizardSheet {
public:
    CYouTubePropertySheet(const wxString& path, wxWindow* parent);

    BOOL IsUploaderReady() const { return m_uploader.IsReady(); }
    BOOL SignIn(const wxString& user, const wxString& password);
    BOOL Upload(const wxString& title, const wxString& description, const wxString& category,
                const wxString& keywords, bool isPrivate);
    CYouTubeUploader& GetUploader() { return m_uploader; }
    const CYouTubeVideoInfo& GetVideo() const { return m_video; }
    CRecSettingsProps& GetConfig() const { return *m_config; }
    // Whether an upload succeeded in this run.
    bool HasUploaded() const { return m_uploaded; }
    // The service's web pages (https).
    wxString GetWebUrl() const;
    wxString GetSignUpUrl() const;

    CYouTubePropertyPage1 m_page1;
    CYouTubePropertyPage2 m_page2;
    CYouTubePropertyPage3 m_page3;

protected:
    BOOL OnInitDialog() override;
    int GetPageImage(int) const override { return 0; }

private:
    wxString m_path;
    CRecSettingsProps* m_config;
    CYouTubeUploader m_uploader;
    CYouTubeVideoInfo m_video;
    bool m_uploaded = false;
};
