/*
 * Sets up the online tests' environment: a temporary folder holding Config.xml, a local HTTPS
 * server with a certificate from the fixture's own authority, and every service address pointed at
 * it. The fixture also installs an online context that records each program start instead of
 * running it. Construction installs that context, and destruction removes it before the settings
 * it points at are freed, then deletes the folder.
 */
#include "tests/online/online_test_support.h"

#include <stdlib.h>

#include <fstream>
#include <sstream>

#include "online/common/online_settings.h"

namespace onlinetest {

// The server takes its certificate from ca, which works only because ca is declared before server,
// and members are built in declaration order.
COnlineFixture::COnlineFixture() : server(ca.IssueServerCertificate())
{
    // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array.
    char pattern[] = "/tmp/vantyra-online-XXXXXX";
    dir = mkdtemp(pattern);
    config = std::make_unique<CRecSettingsProps>();
    config->SetFolders(wxString::FromUTF8((dir).string()), wxString());
    config->Open(wxString::FromUTF8((dir / "Config.xml").string()), wxS("Korvel Vantyra"), wxS("3.4.0"));
    PointAt(server);
    COnlineContext context;
    context.productName = wxS("Korvel Vantyra");
    context.productVersion = wxS("3.4.0");
    context.config = config.get();
    context.startProgram = [this](const std::vector<wxString>& argv) {
        started.push_back(argv);
        // Each argv is kept; startSucceeds lets a test make starts fail.
        return startSucceeds ? TRUE : FALSE;
    };
    SetOnlineContext(context);
}

COnlineFixture::~COnlineFixture()
{
    // The global context still points at config, so it is cleared before config is freed.
    SetOnlineContext(COnlineContext());
    config.reset();
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

void COnlineFixture::PointAt(const testtls::CHttpsTestServer& target)
{
    const wxString url = wxString::FromUTF8(target.Url());
    for (SettingId id : {SettingId::kUploadAccountUrl, SettingId::kUploadServiceUrl, SettingId::kUploadWebUrl,
                    SettingId::kUploadSignUpUrl, SettingId::kUpdateServerUrl})
        SetText(id, url);
    SetText(SettingId::kUpdateDownloadPageUrl, url + wxS("/download/index.htm"));
    SetText(SettingId::kNetworkCaFile, wxString::FromUTF8(ca.PemPath()));
}

void COnlineFixture::SetText(SettingId id, const wxString& text) { online::SetSettingText(*config, id, text); }

wxString COnlineFixture::Text(SettingId id) { return online::GetSettingText(*config, id); }

std::string COnlineFixture::SavedConfig()
{
    // Writes the current values to disk first, so the file read back is up to date.
    config->SaveFile(FALSE);
    return ReadFile(dir / "Config.xml");
}

std::string ReadFile(const std::filesystem::path& path)
{
    // Read in binary so the bytes come back unchanged; a file that can't be opened gives an empty
    // string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteFile(const std::filesystem::path& path, const std::string& data)
{
    std::ofstream out(path, std::ios::binary);
    out << data;
}

}  // namespace onlinetest
