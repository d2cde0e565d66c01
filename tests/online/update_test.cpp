// The update check: the description, the installer's checks, and the wizard
// against a local HTTPS server, with a package signed at run time by a
// publisher certificate pinned through the settings.

#include <sys/stat.h>
#include <unistd.h>

#include <wx/button.h>
#include <wx/frame.h>

#include "foundation/ui/dialog_ids.h"
#include "foundation/ui/message_box.h"
#include "online/common/online_settings.h"
#include "online/update/installer_check.h"
#include "online/update/update_wizard.h"
#include "platform/messages/msg_wnd.h"
#include "platform/net/http_transfer.h"
#include "tests/foundation/ui/ui_test_support.h"
#include "tests/online/online_test_support.h"
#include "tests/support/startup_environment.h"

VANTYRA_TEST_STARTUP(net::CNetworkStartup);

using namespace uitest;
using onlinetest::COnlineFixture;
namespace fs = std::filesystem;

namespace {

std::span<const BYTE> Bytes(const std::string& text) { return {reinterpret_cast<const BYTE*>(text.data()), text.size()}; }

// The project's own package when the build made one, else a stand-in of
// the same form (an ar archive).
std::string PackageBytes()
{
#ifdef VANTYRA_TEST_PACKAGE
    const std::string package = onlinetest::ReadFile(VANTYRA_TEST_PACKAGE);
    // An empty read falls back to the built-in archive. The signing tests flip a byte in the
    // middle or at the end, so both paths must give non-empty bytes.
    if (!package.empty())
        return package;
#endif
    return "!<arch>\ndebian-binary   0           0     0     100644  4         `\n2.0\n";
}

TEST(VersionDescription, ReadsTheProductsEntry)
{
    // One row per description. `parses` is the return value of the parse, and `found` says whether
    // a matching product entry was seen. The version, url and md5 fields are what the parse must
    // leave in the result.
    struct Case {
        const char* what;
        std::string xml;
        bool parses, found;
        int major, minor, build;
        const char* url;
        const char* md5;
    };
    // Taken together, the rows show these rules. `url_x64` wins over `url` unless it is empty.
    // Spaces inside and around the MD5 are dropped (' AB CD ' gives "ABCD"). The product name
    // matches in any case, but the root element's name does not. Missing version parts read as 0
    // ("4" gives 4.0.0). The first matching product wins, even over a later, higher one. The
    // malformed row expects no version, url or md5, so a failed parse must leave these empty.
    const Case cases[] = {
        {"64-bit url first", "<Version_info><Product name='korvel VANTYRA' version='3.5.1' url='https://h/a.deb' "
                             "url_x64='https://h/b.deb' md5_x64=' AB CD '/></Version_info>",
         true, true, 3, 5, 1, "https://h/b.deb", "ABCD"},
        {"plain url when the 64-bit one is empty", "<Version_info><product name='Korvel Vantyra' version='4' "
                                                   "url_x64='' url='https://h/a.deb'/></Version_info>",
         true, true, 4, 0, 0, "https://h/a.deb", ""},
        {"first matching product", "<Version_info><Product name='Other' version='9.9.9' url='x'/>"
                                   "<Product name='Korvel Vantyra' version='3.4.1' url='y'/>"
                                   "<Product name='Korvel Vantyra' version='7.0.0' url='z'/></Version_info>",
         true, true, 3, 4, 1, "y", ""},
        {"root in another case", "<version_info><Product name='Korvel Vantyra' version='9.0.0' url='y'/></version_info>",
         true, false, 0, 0, 0, "", ""},
        {"no product", "<Version_info/>", true, false, 0, 0, 0, "", ""},
        {"malformed", "<Version_info><Product name='Korvel Vantyra'", false, false, 0, 0, 0, "", ""},
    };
    for (const Case& c : cases) {
        CVersionDescription d;
        // The return value says only whether the XML was well formed: "root in another case" and
        // "no product" still parse but find nothing.
        EXPECT_EQ(ParseVersionDescription(c.xml, wxS("Korvel Vantyra"), &d), c.parses) << c.what;
        EXPECT_EQ(d.found, c.found) << c.what;
        // Packing the version into one number keeps each failure to a single line. It is exact
        // while every part stays under 100: 3.5.1 gives 30501, and 4 gives 40000.
        EXPECT_EQ(d.version.major * 10000 + d.version.minor * 100 + d.version.build,
                  c.major * 10000 + c.minor * 100 + c.build)
            << c.what;
        EXPECT_EQ(d.url, wxString::FromUTF8(c.url)) << c.what;
        EXPECT_EQ(d.md5, wxString::FromUTF8(c.md5)) << c.what;
    }
    const CVersionNumber installed = ParseVersionNumber(wxS("2.1.0"));
    // Minor outranks build, so 2.0.9 is older than 2.1.0 even though its build is higher. An equal
    // version (the next line) is not newer either.
    EXPECT_FALSE(IsNewerVersion(ParseVersionNumber(wxS("2.0.9")), installed));
    EXPECT_FALSE(IsNewerVersion(ParseVersionNumber(wxS("2.1.0")), installed));
    EXPECT_TRUE(IsNewerVersion(ParseVersionNumber(wxS("2.1.1")), installed));
    EXPECT_TRUE(IsNewerVersion(ParseVersionNumber(wxS("3.0.0")), installed));
}

TEST(InstallerCheck, KindFollowsTheExtension)
{
    EXPECT_EQ(GetInstallerKind(wxS("https://h/v_3.5.0_amd64.deb")), InstallerKind::kPackage);
    // The extension is matched case-insensitively and after trailing spaces are trimmed, since
    // "V.DEB " still counts as a package.
    EXPECT_EQ(GetInstallerKind(wxS("https://h/V.DEB ")), InstallerKind::kPackage);
    EXPECT_EQ(GetInstallerKind(wxS("https://h/setup.EXE")), InstallerKind::kWindowsInstaller);
    EXPECT_EQ(GetInstallerKind(wxS("https://h/setup.msi")), InstallerKind::kWindowsInstaller);
    // Only .deb, .exe and .msi are recognised. Any other extension, or none at all, gives kNone.
    EXPECT_EQ(GetInstallerKind(wxS("https://h/setup.zip")), InstallerKind::kNone);
    EXPECT_EQ(GetInstallerKind(wxS("https://h/setup")), InstallerKind::kNone);
}

TEST(InstallerCheck, FileIsNewPrivateAndTakesTheNextSuffix)
{
    const wxString folder = MakePrivateDownloadFolder();
    ASSERT_FALSE(folder.empty());
    struct stat info {};
    ASSERT_EQ(stat(folder.utf8_str(), &info), 0);
    // Masking with 0777 drops the file-type bits, so only the permission bits are compared:
    // owner-only access to the folder.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    const CVersionNumber version{3, 5, 1};
    wxString first, second, third;
    const int a = CreateInstallerFile(folder, wxS("Korvel Vantyra"), version, wxS("deb"), &first);
    ASSERT_GE(a, 0);
    close(a);
    // Spaces in the product name become underscores, and the first file gets no number suffix.
    EXPECT_EQ(first, folder + wxS("/Korvel_Vantyra_3.5.1_Installer.deb"));
    // A link planted at the next name is never followed.
    ASSERT_EQ(symlink("/tmp/elsewhere", (folder + wxS("/Korvel_Vantyra_3.5.1_Installer1.deb")).utf8_str()), 0);
    // The plain name is taken and suffix 1 is occupied by the link, so the call moves on to suffix
    // 2 rather than opening through the link.
    const int b = CreateInstallerFile(folder, wxS("Korvel Vantyra"), version, wxS("deb"), &second);
    ASSERT_GE(b, 0);
    close(b);
    EXPECT_EQ(second, folder + wxS("/Korvel_Vantyra_3.5.1_Installer2.deb"));
    ASSERT_EQ(stat(second.utf8_str(), &info), 0);
    // The new file is readable and writable by its owner only.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    fs::remove_all(folder.utf8_string());
}

TEST(InstallerCheck, OnlyThePinnedPublishersSignaturePasses)
{
    // Both credentials carry the same subject name but have different keys. Whatever the pin
    // names, it is not the subject.
    const testtls::CCredential publisher = testtls::MakeSelfSigned("Korvel Publisher");
    const testtls::CCredential impostor = testtls::MakeSelfSigned("Korvel Publisher");
    const std::string package = PackageBytes();
    const std::string signature = testtls::SignDetached(publisher, package);
    // The pin is the hex SHA-256 taken from the publisher's credential. The next checks show it is
    // compared in any letter case.
    const wxString pin = wxString::FromUTF8(publisher.Sha256Hex());
    std::string changed = package;
    // Flipping the lowest bit of the middle byte is enough to break the signature check.
    changed[changed.size() / 2] ^= 1;
    EXPECT_TRUE(VerifyInstaller(Bytes(package), Bytes(signature), wxString(), wxString(), pin));
    EXPECT_TRUE(VerifyInstaller(Bytes(package), Bytes(signature), wxString(), wxString(), pin.Upper()));
    EXPECT_FALSE(VerifyInstaller(Bytes(changed), Bytes(signature), wxString(), wxString(), pin)) << "one byte changed";
    // A valid signature made with another key under the same subject name still fails, so the pin
    // decides, not the name.
    EXPECT_FALSE(VerifyInstaller(Bytes(package), Bytes(testtls::SignDetached(impostor, package)), wxString(),
                                 wxString(), pin))
        << "another key, same name";
    EXPECT_FALSE(VerifyInstaller(Bytes(package), {}, wxString(), wxString(), pin)) << "no signature";
    // With no pin there is nothing to match, so even a correct signature is refused.
    EXPECT_FALSE(VerifyInstaller(Bytes(package), Bytes(signature), wxString(), wxString(), wxString())) << "no pin";
    EXPECT_FALSE(VerifyInstaller(Bytes(package), Bytes(signature), wxS("00112233445566778899aabbccddeeff"),
                                 wxString(), pin))
        << "wrong MD5";
}

// Receives the commands the wizard sends to the main window handle. SetUp points the test host at
// this window so a test can see whether an exit command was sent.
class CCommandSink : public CMsgWnd {
public:
    CCommandSink()
    {
        CreateHandle();
        // Every id from 1 to 0xFFFF is recorded in the order it arrives.
        OnCommandRange(1, 0xFFFF, [this](UINT id) { commands.push_back(id); });
    }
    ~CCommandSink() override { DestroyHandle(); }
    std::vector<UINT> commands;
};

// Finds the first modal, viewable message box among the top-level windows, or returns nullptr. The
// scripts poll it to learn whether an error or warning is up.
CAppMessageBox* OpenBox()
{
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* box = dynamic_cast<CAppMessageBox*>(w); box && box->IsModal() && IsWindowViewable(box))
            return box;
    return nullptr;
}

class UpdateWizardTest : public CUiTestWithMainWindow, public COnlineFixture {
protected:
    void SetUp() override
    {
        CUiTestWithMainWindow::SetUp();
        // Commands from the wizard to the main window now reach `sink`. TearDown clears this
        // before the fixture, and with it the sink, is destroyed.
        TestHost().mainWindowHandle = sink.GetSafeHwnd();
        // Pins this fixture's publisher certificate, so only packages signed by `publisher` can
        // pass the wizard's check.
        SetText(SettingId::kUpdatePublisherSha256, wxString::FromUTF8(publisher.Sha256Hex()));
        folder = MakePrivateDownloadFolder();
    }
    void TearDown() override
    {
        TestHost().mainWindowHandle = nullptr;
        fs::remove_all(folder.utf8_string());
        CUiTestWithMainWindow::TearDown();
    }
    void Describe(const std::string& attributes)
    {
        // Serves a version description whose one Product entry carries the given attributes, at
        // the path the wizard fetches.
        server.Set("/download/version_info.xml",
                   {200, {}, "<?xml version='1.0'?><Version_info><Product name='Korvel Vantyra' " + attributes +
                                 "/></Version_info>"});
    }
    void Offer(const std::string& package, const std::string& signature)
    {
        // Offers 3.5.0, which is newer than the 3.4.0 the wizard treats as installed (see the
        // "equal" case). The detached signature is served at the package URL plus ".p7s".
        Describe("version='3.5.0' url_x64='" + server.Url("/pkg/vantyra_3.5.0_amd64.deb") + "'");
        server.Set("/pkg/vantyra_3.5.0_amd64.deb", {200, {}, package});
        server.Set("/pkg/vantyra_3.5.0_amd64.deb.p7s", {200, {}, signature});
    }
    // Runs the wizard: Next on the start page and, when the download page
    // comes and install is set, Next there; the first message box is read
    // and answered. Returns the page the wizard stayed on (-1 when it ended
    // by itself).
    int Run(bool install, int answer = IDOK)
    {
        CUpdateWizardSheet sheet(main);
        sheet.SetDownloadFolder(folder);
        CXInput input;
        CUiScript script;
        // Stays true unless the "settled" step runs. If the wizard closes on its own, the later
        // steps never run and Run returns -1.
        bool ended = true;
        bool clickedInstall = false;
        // The button is looked up again on each call, because the wizard may replace or relabel it
        // between pages.
        auto next = [&] { return sheet.GetButton(ID_WIZNEXT); };
        auto answerBox = [&] {
            if (CAppMessageBox* box = OpenBox()) {
                // The text is read before the box is closed, since closing it ends the modal loop
                // that keeps the box alive.
                boxText = box->GetClipboardText();
                box->EndModal(answer);
            }
        };
        script.Then("wizard up", [&] { return IsWindowViewable(&sheet) && IsPlaced(next()); },
                    [&] { input.ClickWindow(next()); });
        // After Next on the start page, either an error box appears and the wizard stays on page
        // 0, or the page changes.
        script.Then("start page answered", [&] { return OpenBox() || sheet.GetActiveIndex() != 0; },
                    [&] {
                        if (OpenBox()) {
                            answerBox();
                        } else if (install && sheet.GetActiveIndex() == 1 && IsPlaced(next())) {
                            clickedInstall = true;
                            input.ClickWindow(next());
                        }
                    });
        // When the installer starts, the wizard ends here by itself.
        script.Then("download answered", [&] { return !clickedInstall || OpenBox(); }, answerBox);
        // Runs once no box is open: it records the active page and cancels the wizard so DoModal
        // returns.
        script.Then("settled", [&] { return !OpenBox(); },
                    [&] {
                        ended = false;
                        page = sheet.GetActiveIndex();
                        sheet.EndModal(IDCANCEL);
                    });
        script.Start();
        // Blocks until a script step ends the wizard or the wizard ends itself after handing the
        // package to the installer.
        sheet.DoModal();
        installerPath = sheet.GetInstallerPath();
        if (!ended) {
            // The script result is checked only when the wizard was ended by the script. When the
            // wizard closes by itself, the remaining steps never ran, and that is not a failure.
            EXPECT_EQ(script.Failure(), "");
        }
        return ended ? -1 : page;
    }
    // Lists the names of the files left in the download folder. Tests expect it to be empty after
    // a refused download.
    std::vector<std::string> Leftovers() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder.utf8_string()))
            names.push_back(entry.path().filename().string());
        return names;
    }

    CCommandSink sink;
    // Each fixture makes a fresh key, so a signature from one test never matches another test's
    // pin.
    testtls::CCredential publisher = testtls::MakeSelfSigned("Korvel Publisher");
    wxString folder;
    wxString boxText;
    wxString installerPath;
    int page = -1;
};

// What each description leads to: a page, or an error box with a text.
TEST_F(UpdateWizardTest, DescriptionsLeadToTheirPages)
{
    struct Case {
        const char* what;
        testtls::Reply reply;
        // 1 is the download page, 2 the up-to-date page, and 0 means the wizard stayed on the
        // start page with an error box.
        int page;
        const char* text;
    };
    const std::string deb = "url_x64='" + server.Url("/a.deb") + "'";
    const Case cases[] = {
        {"newer", {200, {}, "<Version_info><Product name='KORVEL vantyra' version='3.4.1' " + deb + "/></Version_info>"},
         1, ""},
        {"equal", {200, {}, "<Version_info><Product name='Korvel Vantyra' version='3.4.0' " + deb + "/></Version_info>"},
         2, ""},
        {"older", {200, {}, "<Version_info><Product name='Korvel Vantyra' version='3.3.9' " + deb + "/></Version_info>"},
         2, ""},
        {"newer without url", {200, {}, "<Version_info><Product name='Korvel Vantyra' version='9.0.0'/></Version_info>"},
         2, ""},
        {"malformed", {200, {}, "<Version_info><Product"}, 0,
         "Check for Updates: The update description could not be read!"},
        {"404", {404, {}, "<Version_info><Product name='Korvel Vantyra' version='9.0.0' " + deb + "/></Version_info>"},
         0, "Check for Updates: The server answered with HTTP status 404!"},
        {"50 MB", {200, {}, std::string(50u << 20, ' ')}, 0, "Check for Updates: The server sent more than expected!"},
    };
    for (const Case& c : cases) {
        server.Set("/download/version_info.xml", c.reply);
        boxText.clear();
        EXPECT_EQ(Run(false), c.page) << c.what;
        // Contains("") is always true, so the cases without an error are checked for an empty text
        // on the next lines.
        EXPECT_TRUE(boxText.Contains(wxString::FromUTF8(c.text))) << c.what << ": " << boxText;
        if (!*c.text) {
            EXPECT_EQ(boxText, wxString()) << c.what;
        }
    }
}

// Each page brings up the buttons it needs: Install on the download page
// only (Back to the start page makes it Next again), and on the last page
// nothing but Finish.
TEST_F(UpdateWizardTest, ButtonsFollowThePage)
{
    struct Buttons {
        int page;
        bool back, next;
        wxString nextText, finishText;
    };
    std::vector<Buttons> seen;
    Describe("version='3.5.0' url_x64='" + server.Url("/a.deb") + "'");
    // No download folder is set, because this test never gets as far as a download.
    CUpdateWizardSheet sheet(main);
    const auto note = [&] {
        Buttons b{sheet.GetActiveIndex(), sheet.IsButtonEnabled(ID_WIZBACK) != FALSE,
                  sheet.IsButtonEnabled(ID_WIZNEXT) != FALSE, {}, {}};
        sheet.GetButtonText(ID_WIZNEXT, b.nextText);
        sheet.GetButtonText(ID_WIZFINISH, b.finishText);
        // Finish is shown and enabled on every page; before the last page it reads "Cancel".
        EXPECT_TRUE(sheet.GetButton(ID_WIZFINISH)->IsShown() && sheet.IsButtonEnabled(ID_WIZFINISH));
        seen.push_back(b);
    };
    CUiScript script;
    script.Then("start", [&] { return IsWindowViewable(&sheet); },
                [&] {
                    note();
                    sheet.PressButton(PSBTN_NEXT);
                });
    script.Then("download", [&] { return sheet.GetActiveIndex() == 1; },
                [&] {
                    note();
                    sheet.PressButton(PSBTN_BACK);
                });
    script.Then("start again", [&] { return sheet.GetActiveIndex() == 0; },
                [&] {
                    note();
                    // The description is changed before Next so that the second check finds 3.4.0,
                    // the installed version, and leads to page 2.
                    Describe("version='3.4.0' url_x64='" + server.Url("/a.deb") + "'");
                    sheet.PressButton(PSBTN_NEXT);
                });
    script.Then("up to date", [&] { return sheet.GetActiveIndex() == 2; },
                [&] {
                    note();
                    sheet.EndModal(IDCANCEL);
                });
    script.Start();
    sheet.DoModal();
    EXPECT_EQ(script.Failure(), "");

    // Install replaces Next only on the download page. Going back restores "Next >". On the last
    // page Back and Next are disabled and the Finish button reads "&Finish".
    const Buttons expected[] = {{0, false, true, wxS("Next >"), wxS("Cancel")},
                                {1, true, true, wxS("&Install >"), wxS("Cancel")},
                                {0, false, true, wxS("Next >"), wxS("Cancel")},
                                {2, false, false, wxS("Next >"), wxS("&Finish")}};
    ASSERT_EQ(seen.size(), std::size(expected));
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].page, expected[i].page) << i;
        EXPECT_EQ(seen[i].back, expected[i].back) << i;
        EXPECT_EQ(seen[i].next, expected[i].next) << i;
        EXPECT_EQ(seen[i].nextText, expected[i].nextText) << i;
        EXPECT_EQ(seen[i].finishText, expected[i].finishText) << i;
    }
}

TEST_F(UpdateWizardTest, SignedPackageIsHandedToTheInstallerAndTheProgramExits)
{
    const std::string package = PackageBytes();
    Offer(package, testtls::SignDetached(publisher, package));
    // -1 means the wizard closed by itself, which happens after the installer is started; any box
    // text is shown if it did not.
    EXPECT_EQ(Run(true), -1) << boxText;
    ASSERT_EQ(started.size(), 1u);
    ASSERT_EQ(started[0].size(), 2u);
    // The package is opened with xdg-open and given the saved file's path as its only argument.
    EXPECT_EQ(started[0][0], wxS("xdg-open"));
    EXPECT_EQ(started[0][1], folder + wxS("/Korvel_Vantyra_3.5.0_Installer.deb"));
    // The saved file holds exactly the bytes the server sent.
    EXPECT_EQ(onlinetest::ReadFile(started[0][1].utf8_string()), package);
    // The exit command may arrive after DoModal returns, so the loop pumps until the sink has seen
    // a command. The next line then requires exactly one, the exit command.
    EXPECT_TRUE(PumpUntil([&] { return !sink.commands.empty(); }));
    EXPECT_EQ(sink.commands, std::vector<UINT>{kExitCommandId});
}

// Every refused installer leaves the page with a warning or an error text
// and no file behind.
TEST_F(UpdateWizardTest, RefusedInstallersLeaveNothingBehind)
{
    const std::string package = PackageBytes();
    const std::string signature = testtls::SignDetached(publisher, package);
    std::string changed = package;
    // Flips one bit in the last byte, so the package keeps its size but fails the signature check.
    changed[changed.size() - 1] ^= 0x20;
    const testtls::CCredential impostor = testtls::MakeSelfSigned("Korvel Publisher");
    const std::string corrupt = "The downloaded file appears to be corrupt.";
    struct Case {
        const char* what;
        std::function<void()> serve;
        std::string text;
    };
    const Case cases[] = {
        {"one byte changed", [&] { Offer(changed, signature); }, corrupt},
        {"another key with the same name", [&] { Offer(package, testtls::SignDetached(impostor, package)); }, corrupt},
        {"no signature",
         [&] {
             Offer(package, signature);
             // Replaces the signature Offer set up with a 404, so the package arrives with no
             // signature.
             server.Set("/pkg/vantyra_3.5.0_amd64.deb.p7s", {404, {}, "none"});
         },
         corrupt},
        {"plain http",
         [&] {
             // A plain-http package URL is refused with an error box on the download page.
             Describe("version='3.5.0' url_x64='http://127.0.0.1:" + std::to_string(server.Port()) + "/pkg/a.deb'");
         },
         "Check for Updates: "},
        {"redirect to http",
         [&] {
             Describe("version='3.5.0' url_x64='" + server.Url("/pkg/moved.deb") + "'");
             // An HTTPS URL whose redirect points to plain http is refused the same way.
             server.Set("/pkg/moved.deb",
                        {302, {"Location: http://127.0.0.1:" + std::to_string(server.Port()) + "/pkg/a.deb"}, ""});
         },
         "Check for Updates: "},
        {"windows installer", [&] { Describe("version='3.5.0' url='" + server.Url("/setup.msi") + "'"); },
         "Check for Updates: The update is a Windows installer"},
    };
    for (const Case& c : cases) {
        c.serve();
        boxText.clear();
        started.clear();
        // Each refusal leaves the wizard on the download page. Answering IDNO to its box must not
        // start an installer.
        EXPECT_EQ(Run(true, IDNO), 1) << c.what;
        EXPECT_TRUE(boxText.Contains(wxString::FromUTF8(c.text))) << c.what << ": " << boxText;
        EXPECT_TRUE(started.empty()) << c.what;
        EXPECT_TRUE(Leftovers().empty()) << c.what;
        // `sink` is shared by all cases, so this also checks that no earlier case sent an exit
        // command.
        EXPECT_TRUE(sink.commands.empty()) << c.what;
    }
}

}  // namespace
