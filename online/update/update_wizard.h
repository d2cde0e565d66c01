#pragma once
// The update check: a wizard that fetches the description of the newest
// version (version_info.xml on the update server), compares it with the
// running program's version and, when a newer one exists, downloads its
// package, verifies it (digests and the publisher's signature against the
// pinned certificate), hands it to the desktop's package installer and asks
// the program to exit.
//
// Every transfer is https only, verified, under the kit's progress dialog,
// with time-outs and size caps. A failure is always said with a text; the
// "no update required" page means only that the version is not newer.
//
// One sheet lives for one run of RunUpdateWizard; UI thread only.

#include <string>

#include <wx/string.h>

#include "foundation/ui/wizard.h"
#include "online/update/version_description.h"
#include "platform/net/http_transfer.h"

class wxStaticText;

// The header picture: one for every page.
constexpr UINT IDR_UPDATE_WIZARD_HEADER = 315;
// The main window's Exit command, posted once the installer runs.
constexpr UINT kExitCommandId = 25030;
// The version label of the download page.
constexpr int IDC_UPDATE_VERSIONS = 1113;

// The caps on what the update server may send.
constexpr size_t kMaxDescriptionBytes = 16383;
constexpr size_t kMaxSignatureBytes = 65536;
constexpr size_t kMaxInstallerBytes = 512u << 20;

// "Check for Updates: %s!" with the text.
wxString UpdateErrorText(const wxString& reason);
// Every "PRODUCT_NAME" in the text (when shorter than 1,024 characters) as
// the product's name.
wxString ReplaceProductName(const wxString& text, const wxString& productName);

class CUpdateWizardSheet;

class CUpdateWizardPage : public CAppWizardPage {
public:
    explicit CUpdateWizardPage(const wxString& productName) : m_productName(productName) {}
    CUpdateWizardSheet* GetUpdateSheet() const;

protected:
    // A text of the page's template: its top and height in dialog units
    // (all start at the same left edge and are as wide).
    struct PageText {
        int top;
        int height;
        const char* text;
        int id = wxID_ANY;
    };
    // Adds the texts, PRODUCT_NAME replaced.
    void AddTexts(std::initializer_list<PageText> texts);
    BOOL OnWizardFinish() override;

    wxString m_productName;
};

class CUpdateWizardStartPage : public CUpdateWizardPage {
public:
    using CUpdateWizardPage::CUpdateWizardPage;
    wxString GetHeaderTitle() const override { return wxS("Check For Updates"); }
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    LRESULT OnWizardNext() override;
};

class CUpdateWizardDownloadPage : public CUpdateWizardPage {
public:
    using CUpdateWizardPage::CUpdateWizardPage;
    wxString GetHeaderTitle() const override { return wxS("New Version is Available for Download"); }
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    LRESULT OnWizardNext() override;

private:
    wxStaticText* m_versions = nullptr;
};

class CUpdateWizardUpToDatePage : public CUpdateWizardPage {
public:
    using CUpdateWizardPage::CUpdateWizardPage;
    wxString GetHeaderTitle() const override { return wxS("No Update Required"); }
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
};

class CUpdateWizardSheet : public CAppWizardSheet {
public:
    explicit CUpdateWizardSheet(wxWindow* parent);

    // Fetches and reads the description; FALSE with the error text set.
    BOOL FetchVersionInfo(wxWindow* owner);
    // Downloads, verifies and starts the installer. TRUE when it was
    // started; FALSE with a text when it failed (the file deleted), or with
    // an empty text when the file failed verification (the file deleted).
    BOOL DownloadAndStartInstaller(wxWindow* owner);

    const wxString& GetProductName() const { return m_productName; }
    const CVersionNumber& GetInstalledVersion() const { return m_installed; }
    const CVersionDescription& GetDescription() const { return m_description; }
    const wxString& GetErrorText() const { return m_error; }
    // Where the installer went (empty when none is kept); the folder.
    const wxString& GetInstallerPath() const { return m_installerPath; }
    const wxString& GetDownloadFolder() const { return m_folder; }
    // For tests: download into this folder instead of a new private one.
    void SetDownloadFolder(const wxString& folder) { m_folder = folder; }
    // Whether the description names a newer version with an installer.
    bool IsUpdateAvailable() const;
    wxString GetDownloadPageUrl() const;

    CUpdateWizardStartPage m_start;
    CUpdateWizardDownloadPage m_download;
    CUpdateWizardUpToDatePage m_upToDate;

protected:
    int GetPageImage(int) const override { return 0; }

private:
    // A GET of the URL into the body (at most cap bytes, more fails);
    // FALSE with the error text set.
    BOOL Get(const wxString& url, const wxString& caption, size_t cap, wxWindow* owner, std::string* body);

    net::CHttpTransfer m_transfer;
    wxString m_productName;
    CVersionNumber m_installed;
    CVersionDescription m_description;
    wxString m_error;
    wxString m_folder;
    wxString m_installerPath;
    int m_lastResult = 0;
};

// Runs the update check modally over the parent.
void RunUpdateWizard(wxWindow* parent);
