#pragma once
// Shared pieces of the online services' tests: a settings file in a
// temporary folder with the services pointed at a local HTTPS server whose
// certificate authority is made at run time, and the online context that
// records the programs the wizards start.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <wx/string.h>

#include "online/common/online_context.h"
#include "settings/model/rec_settings_props.h"
#include "tests/support/https_test_server.h"

namespace onlinetest {

class COnlineFixture {
public:
    COnlineFixture();
    ~COnlineFixture();

    // Points every service address at the server.
    void PointAt(const testtls::CHttpsTestServer& server);
    void SetText(SettingId id, const wxString& text);
    wxString Text(SettingId id);
    // Config.xml as saved now.
    std::string SavedConfig();

    std::filesystem::path dir;
    testtls::CTestCa ca;
    testtls::CHttpsTestServer server;
    std::unique_ptr<CRecSettingsProps> config;
    std::vector<std::vector<wxString>> started;
    bool startSucceeds = true;
};

std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::string& data);

}  // namespace onlinetest
