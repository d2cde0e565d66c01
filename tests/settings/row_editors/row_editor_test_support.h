#pragma once
// The row editors' tests: real settings in a private folder (also the XDG
// config folder), a frame whose panel stands for the options list, and the
// toolkit session of the UI kit's tests.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <wx/frame.h>
#include <wx/panel.h>

#include "settings/model/rec_settings_props.h"
#include "settings/model/settings_messages.h"
#include "tests/foundation/ui/ui_test_support.h"

namespace rowtest {

namespace fs = std::filesystem;

inline wxString W(const fs::path& p) { return wxString::FromUTF8(p.string()); }

inline std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Pictures of what the tests show, when VANTYRA_TEST_PICTURES names a folder.
inline void SavePicture(wxWindow* window, const char* name)
{
    if (const char* folder = std::getenv("VANTYRA_TEST_PICTURES"))
        uitest::GrabScreen(uitest::ScreenRectOf(window))
            .SaveFile(wxString::FromUTF8(folder) + "/" + name, wxBITMAP_TYPE_PNG);
}

class RowEditorTest : public uitest::CUiTest {
protected:
    void SetUp() override
    {
        uitest::CUiTest::SetUp();
        char pattern[] = "/tmp/vantyra-row-editors-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
        ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
        fs::create_directories(dir / "Videos");
        configFile = dir / "Config.xml";
        props = std::make_unique<CRecSettingsProps>();
        props->SetFolders(W(dir / "Videos"), wxString());
        ASSERT_TRUE(props->Open(W(configFile), wxS("Korvel Vantyra"), wxS("3.4.0")));

        frame = new wxFrame(nullptr, wxID_ANY, "Options", wxPoint(200, 150), wxSize(500, 400));
        list = new wxPanel(frame, wxID_ANY, wxPoint(20, 20), wxSize(300, 24));
        frame->Show();
        ASSERT_TRUE(uitest::WaitViewable(frame));
    }
    void TearDown() override
    {
        uitest::CUiTest::TearDown();
        props.reset();
        fs::remove_all(dir);
    }
    // The value cell of the row being edited, on the screen.
    wxRect ValueRect() const { return list->GetScreenRect(); }

    CSettingsStartup startup;
    fs::path dir;
    fs::path configFile;
    std::unique_ptr<CRecSettingsProps> props;
    wxFrame* frame = nullptr;
    wxPanel* list = nullptr;
};

}  // namespace rowtest
