/*
 * A three-page wizard that asks the update server whether a newer version exists. When one does,
 * it downloads the package and its detached signature, verifies both, hands the package to the
 * desktop's opener and asks the main window to exit. The sheet owns the pages, the HTTPS transfer
 * and the fetched description. The start page's Next fetches the description and chooses the
 * download or up-to-date page, and the download page's Next runs the download. Failures leave a
 * message in the sheet's error text for the page to show. An empty error after a failed download
 * means the file failed its checks.
 */
#include "online/update/update_wizard.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <wx/stattext.h>
#include <wx/utils.h>

#include "foundation/ui/message_box_wrappers.h"
#include "foundation/ui/transfer.h"
#include "foundation/ui/ui_host.h"
#include "online/common/online_context.h"
#include "online/common/online_settings.h"
#include "online/common/online_wizard.h"
#include "online/update/installer_check.h"
#include "platform/messages/messages.h"
#include "platform/net/transfer_result.h"

using namespace online;

namespace {

// The page size of the dialogs these pages stand for, in dialog units.
const wxSize kPageDialogUnits(320, 136);
constexpr long kConnectTimeoutSeconds = 30;
constexpr long kLowSpeedBytes = 1;
constexpr long kLowSpeedSeconds = 60;
constexpr long kMaxRedirects = 5;

const char* const kCorruptWarning =
    "The downloaded file appears to be corrupt. Such problems are possible with proxy servers or transparent proxy "
    "servers that can be used by your Internet provider. Please download a fresh copy from our web site.";

// Loops because write may take fewer bytes than asked. EINTR retries the same write, and a
// negative or zero result gives false.
bool WriteWhole(int fd, const std::string& data)
{
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

std::span<const BYTE> Bytes(const std::string& text)
{
    // Views the string's bytes without copying, so the span is valid only while the string lives
    // unchanged.
    return {reinterpret_cast<const BYTE*>(text.data()), text.size()};
}

}  // namespace

wxString UpdateErrorText(const wxString& reason) { return wxString::Format("Check for Updates: %s!", reason); }

wxString ReplaceProductName(const wxString& text, const wxString& productName)
{
    // Texts of 1024 characters or more are returned without the replacement.
    if (text.length() >= 1024)
        return text;
    wxString replaced = text;
    replaced.Replace(wxS("PRODUCT_NAME"), productName);
    return replaced;
}

// Null when the page is not on an update sheet; every caller checks for that.
CUpdateWizardSheet* CUpdateWizardPage::GetUpdateSheet() const { return dynamic_cast<CUpdateWizardSheet*>(GetSheet()); }

void CUpdateWizardPage::AddTexts(std::initializer_list<PageText> texts)
{
    SetMinSize(ConvertDialogToPixels(kPageDialogUnits));
    for (const PageText& text : texts)
        AddPageText(this, ReplaceProductName(wxString::FromUTF8(text.text), m_productName),
                    DialogUnitsRect(this, 31, text.top, 256, text.height), text.id);
}

BOOL CUpdateWizardPage::OnWizardFinish()
{
    CAppWizardSheet* sheet = GetSheet();
    // Finish is captioned Cancel on two pages. The wizard closes only when the sheet allows it,
    // and a page with no sheet lets it close.
    return sheet ? sheet->CanClose() : TRUE;
}

BOOL CUpdateWizardStartPage::OnInitDialog()
{
    AddTexts({{14, 26, "The PRODUCT_NAME will check Korvel update server for a new version and download an automatic "
                       "patch if necessary."},
              {43, 34, "During this procedure, and if you have installed an Internet protection software, you might be "
                       "prompted to authorize the application to access the Internet network. You must authorize "
                       "access to successfully perform the update."},
              {80, 26, "Note:  No personal information is sent to the Korvel update server."}});
    return TRUE;
}

BOOL CUpdateWizardStartPage::OnSetActive()
{
    ShowWizardButtons(GetSheet(), FALSE, TRUE, wxS("Cancel"));
    // Back from the download page, Next fetches the description again: it
    // no longer installs.
    if (CAppWizardSheet* sheet = GetSheet())
        sheet->SetButtonText(ID_WIZNEXT, wxS("Next >"));
    return TRUE;
}

LRESULT CUpdateWizardStartPage::OnWizardNext()
{
    CUpdateWizardSheet* sheet = GetUpdateSheet();
    // Returning -1 keeps the wizard on the current page.
    if (!sheet)
        return -1;
    // The busy cursor lasts for the whole fetch, which blocks inside the progress dialog.
    wxBusyCursor wait;
    if (!sheet->FetchVersionInfo(this)) {
        AppErrorBox(sheet->GetErrorText());
        return -1;
    }
    // The returned id is the page shown next: the download page only when IsUpdateAvailable holds.
    return sheet->IsUpdateAvailable() ? sheet->m_download.GetId() : sheet->m_upToDate.GetId();
}

BOOL CUpdateWizardDownloadPage::OnInitDialog()
{
    AddTexts({{14, 26, "There is a new version of PRODUCT_NAME! Would you like to download and install it? "
                       "(PRODUCT_NAME will close, and the installer will start)."},
              {43, 26, "", IDC_UPDATE_VERSIONS}});
    // Finds the empty label by the id AddTexts gave it; OnSetActive fills it each time the page is
    // shown.
    m_versions = dynamic_cast<wxStaticText*>(FindWindow(IDC_UPDATE_VERSIONS));
    return TRUE;
}

BOOL CUpdateWizardDownloadPage::OnSetActive()
{
    ShowWizardButtons(GetSheet(), TRUE, TRUE, wxS("Cancel"));
    if (CAppWizardSheet* sheet = GetSheet())
        sheet->SetButtonText(ID_WIZNEXT, wxS("&Install >"));
    if (CUpdateWizardSheet* sheet = GetUpdateSheet()) {
        const CVersionNumber& installed = sheet->GetInstalledVersion();
        const CVersionNumber& available = sheet->GetDescription().version;
        // For example, "Installed version: 3.4.0", a blank line, then "Available version: 3.5.1".
        m_versions->SetLabel(wxString::Format("Installed version: %d.%d.%d\n\nAvailable version: %d.%d.%d",
                                              installed.major, installed.minor, installed.build, available.major,
                                              available.minor, available.build));
    }
    return TRUE;
}

LRESULT CUpdateWizardDownloadPage::OnWizardNext()
{
    CUpdateWizardSheet* sheet = GetUpdateSheet();
    if (!sheet)
        return -1;
    if (sheet->DownloadAndStartInstaller(this)) {
        // The installer is already running, so the wizard ends and the main window is posted the
        // exit command. The -1 only stops page navigation on a sheet that is already closing.
        sheet->EndModal(IDCANCEL);
        if (HWND main = GetUiHost().GetMainWindowHandle())
            PostMessage(main, WM_COMMAND, kExitCommandId, 0);
        return -1;
    }
    // A non-empty error covers a refused kind, a folder, file or transfer failure, a cancel, or an
    // installer that would not start.
    if (!sheet->GetErrorText().empty()) {
        AppErrorBox(sheet->GetErrorText());
        return -1;
    }
    // Reached when the checks refused the file. Yes opens the download page and ends the wizard;
    // No leaves the user on this page to try again.
    if (AppWarningYesNoBox(FALSE, wxString::FromUTF8(kCorruptWarning)) == IDYES) {
        OpenWebAddress(sheet->GetDownloadPageUrl());
        sheet->EndModal(IDCANCEL);
    }
    return -1;
}

BOOL CUpdateWizardUpToDatePage::OnInitDialog()
{
    AddTexts({{14, 26, "The current version of PRODUCT_NAME is up to date."}});
    return TRUE;
}

BOOL CUpdateWizardUpToDatePage::OnSetActive()
{
    // Neither Back nor Next; Finish alone ends the wizard.
    ShowWizardButtons(GetSheet(), FALSE, FALSE, wxS("&Finish"));
    return TRUE;
}

CUpdateWizardSheet::CUpdateWizardSheet(wxWindow* parent)
    : CAppWizardSheet(wxS("Check for Updates Wizard"), parent),
      m_start(GetOnlineContext().productName),
      m_download(GetOnlineContext().productName),
      m_upToDate(GetOnlineContext().productName),
      m_productName(GetOnlineContext().productName),
      m_installed(ParseVersionNumber(GetOnlineContext().productVersion))
{
    // The transfer is configured only when it is usable. HTTPS is required, the CA file comes from
    // the settings, and redirects are followed up to 5 times.
    if (m_transfer.IsValid()) {
        m_transfer.RequireHttps(true);
        if (CRecSettingsProps* config = GetOnlineContext().config)
            m_transfer.SetCaFile(GetSettingText(*config, SettingId::kNetworkCaFile).utf8_string());
        m_transfer.SetTimeouts(kConnectTimeoutSeconds, kLowSpeedBytes, kLowSpeedSeconds);
        m_transfer.SetFollowRedirects(true, kMaxRedirects);
    }
    // The result is ignored: when loading fails, the sheet simply has no header image.
    LoadWizardHeaderImages(*this, IDR_UPDATE_WIZARD_HEADER, wxSize(48, 48));
    AddPage(&m_start);
    AddPage(&m_download);
    AddPage(&m_upToDate);
}

bool CUpdateWizardSheet::IsUpdateAvailable() const
{
    // Requires a found entry with an address and a version that IsNewerVersion ranks above the
    // installed one.
    return m_description.found && !m_description.url.empty() && IsNewerVersion(m_description.version, m_installed);
}

wxString CUpdateWizardSheet::GetDownloadPageUrl() const
{
    CRecSettingsProps* config = GetOnlineContext().config;
    // Empty when no settings object was installed.
    return config ? GetBaseUrl(*config, SettingId::kUpdateDownloadPageUrl) : wxString();
}

BOOL CUpdateWizardSheet::Get(const wxString& url, const wxString& caption, size_t cap, wxWindow* owner,
                             std::string* body)
{
    body->clear();
    bool overflow = false;
    m_transfer.ResetToGet();
    // The cap is enforced twice: by the transfer's reply limit and by the callback. With cap 100,
    // 60 bytes held and a chunk of 50, 110 exceeds the cap, so the callback sets overflow and
    // returns false to stop.
    m_transfer.SetMaxReplySize(static_cast<long long>(cap));
    m_transfer.SetWriteFunction([&](const char* data, size_t size) {
        if (body->size() + size > cap) {
            overflow = true;
            return false;
        }
        body->append(data, size);
        return true;
    });
    const int result = RunUrlTransferWithProgress(owner, m_transfer, url, caption);
    // Kept so that DownloadAndStartInstaller can tell a cancel by the user from other failures.
    m_lastResult = result;
    // Cleared because the callback refers to this call's locals by reference.
    m_transfer.SetWriteFunction({});
    if (overflow || result == net::kTransferFileTooLarge) {
        m_error = UpdateErrorText(wxS("The server sent more than expected"));
        return FALSE;
    }
    if (result != net::kTransferOk) {
        m_error = UpdateErrorText(net::TransferResultText(result));
        return FALSE;
    }
    const long status = m_transfer.GetResponseCode();
    // Any status but 200 fails, including redirects beyond those the transfer followed.
    if (status != 200) {
        m_error = UpdateErrorText(wxString::Format("The server answered with HTTP status %ld", status));
        return FALSE;
    }
    return TRUE;
}

BOOL CUpdateWizardSheet::FetchVersionInfo(wxWindow* owner)
{
    // Reset first, so a failed fetch leaves no earlier description behind and IsUpdateAvailable
    // turns false.
    m_description = CVersionDescription();
    m_error.clear();
    CRecSettingsProps* config = GetOnlineContext().config;
    if (!config) {
        m_error = UpdateErrorText(wxS("The update server is not known"));
        return FALSE;
    }
    // Trailing slashes are removed from the setting first, so exactly one slash joins it to the
    // path.
    const wxString url = GetBaseUrl(*config, SettingId::kUpdateServerUrl) + wxS("/download/version_info.xml");
    std::string body;
    if (!Get(url, wxS("Check for updates..."), kMaxDescriptionBytes, owner, &body))
        return FALSE;
    if (!ParseVersionDescription(body, m_productName, &m_description)) {
        m_error = UpdateErrorText(wxS("The update description could not be read"));
        return FALSE;
    }
    return TRUE;
}

BOOL CUpdateWizardSheet::DownloadAndStartInstaller(wxWindow* owner)
{
    m_error.clear();
    m_installerPath.clear();
    const wxString& url = m_description.url;
    switch (GetInstallerKind(url)) {
    case InstallerKind::kPackage: break;
    case InstallerKind::kWindowsInstaller:
        m_error = UpdateErrorText(wxS("The update is a Windows installer, which cannot be installed on this system"));
        return FALSE;
    case InstallerKind::kNone:
        m_error = UpdateErrorText(wxS("The update description names no installer package for this system"));
        return FALSE;
    }
    // Made once per sheet and reused if the user retries the download.
    if (m_folder.empty())
        m_folder = MakePrivateDownloadFolder();
    if (m_folder.empty()) {
        m_error = UpdateErrorText(wxS("No private folder could be made for the download"));
        return FALSE;
    }
    wxString path;
    // The file is created before the download, so its name is reserved and no other file can take
    // it.
    const int fd = CreateInstallerFile(m_folder, m_productName, m_description.version, GetInstallerExtension(url), &path);
    if (fd < 0) {
        m_error = UpdateErrorText(wxString::FromUTF8(std::strerror(errno)));
        return FALSE;
    }
    std::string file;
    bool ok = Get(url, wxS("Downloading..."), kMaxInstallerBytes, owner, &file);
    if (ok && !WriteWhole(fd, file)) {
        m_error = UpdateErrorText(wxString::FromUTF8(std::strerror(errno)));
        ok = false;
    }
    // Closed even after a failure; a close error fails only a download that had succeeded up to
    // that point.
    if (close(fd) != 0 && ok) {
        m_error = UpdateErrorText(wxString::FromUTF8(std::strerror(errno)));
        ok = false;
    }
    // The partial or unwritten file is removed, so a failed attempt leaves nothing in the folder.
    if (!ok) {
        unlink(path.utf8_str());
        return FALSE;
    }

    // A signature that cannot be had counts as a failed check, except when
    // the user cancelled.
    std::string signature;
    const bool haveSignature = Get(url + wxS(".p7s"), wxS("Downloading..."), kMaxSignatureBytes, owner, &signature);
    // Saved and cleared, because the signature transfer's error is shown only on a cancel. Any
    // other missing signature ends with an empty error, which the page treats as a corrupt
    // download.
    const wxString signatureError = m_error;
    m_error.clear();
    CRecSettingsProps* config = GetOnlineContext().config;
    // Blanks at both ends are stripped. With no settings the pin is empty, and VerifyInstaller
    // then refuses every file.
    const wxString pin = config ? GetSettingText(*config, SettingId::kUpdatePublisherSha256).Strip(wxString::both) : wxString();
    if (!haveSignature && m_lastResult == net::kTransferAbortedByCallback) {
        m_error = signatureError;
        unlink(path.utf8_str());
        return FALSE;
    }
    if (!haveSignature ||
        !VerifyInstaller(Bytes(file), Bytes(signature), m_description.md5, m_description.sha256, pin)) {
        unlink(path.utf8_str());
        return FALSE;
    }
    const COnlineContext& context = GetOnlineContext();
    // The package path is passed as an argument, never through a shell; if it cannot be started,
    // the file is removed.
    if (!context.startProgram || !context.startProgram({wxS("xdg-open"), path})) {
        m_error = UpdateErrorText(wxS("The package installer could not be started"));
        unlink(path.utf8_str());
        return FALSE;
    }
    // The path is set only on success, after the opener has been started.
    m_installerPath = path;
    return TRUE;
}

void RunUpdateWizard(wxWindow* parent)
{
    // The sheet lives on the stack, so its pages and transfer last exactly as long as the modal
    // loop.
    CUpdateWizardSheet sheet(parent);
    sheet.DoModal();
}
