// History.xml: the exact bytes written, what a lenient read accepts, and a
// file that is not ours being kept aside rather than overwritten.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "history/model/history_file.h"
#include "tests/history/model/file_bytes.h"

namespace fs = std::filesystem;

namespace {

// Tests WriteHistoryFile, ReadHistoryFile and KeepUnreadableHistoryFile against real files in a
// fresh folder that mkdtemp makes for each test and TearDown removes. Writing is checked byte for
// byte, along with the file's mode and a round trip through the reader. Reading is checked for
// what it accepts and for which HistoryFileState it reports. The expected text shows the product
// name becoming the root element with its space turned into an underscore.
const wxString kProduct = wxS("Korvel Vantyra");
const wxString kVersion = wxS("3.4.0");

using historytest::ReadBytes;
using historytest::WriteBytes;

class HistoryFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/vantyra-history-file-XXXXXX";
        // mkdtemp fills in the six X's in place, so the pattern must be a writable array and not a
        // string literal.
        dir = mkdtemp(pattern);
    }
    // remove_all also takes away the .bad copies, links and folders that some tests leave behind.
    void TearDown() override { fs::remove_all(dir); }

    // The functions under test take wxString paths, so the std::filesystem path is passed through
    // as UTF-8.
    wxString FilePath() const { return wxString::FromUTF8((dir / "History.xml").string()); }

    fs::path dir;
};

TEST_F(HistoryFileTest, WritesTheExactFormAndReadsTheSamePathsBackInOrder)
{
    // The paths cover the XML special characters, non-ASCII letters and control characters, which
    // all have to survive escaping and come back unchanged.
    const std::vector<wxString> paths = {
        wxString::FromUTF8("/home/u/Videos/Tom & Jerry <draft> \"cut\".wmv"),
        wxString::FromUTF8("/home/u/Vidéos/日本語 ünïcode.wmv"),
        wxString::FromUTF8("/home/u/two\nlines\tand\x01 control.wmv"),
        wxString::FromUTF8("/home/u/a.wmv"),
    };
    ASSERT_TRUE(WriteHistoryFile(FilePath(), kProduct, kVersion, paths));

    // The expected text shows the escaping. & becomes &amp;, < becomes &lt; and " becomes &quot;,
    // while > stays as it is. Newline, tab and \x01 become the numeric references &#10;, &#09; and
    // &#01;. Non-ASCII text is written as raw UTF-8, and each element is indented with tabs.
    const std::string expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<!--Korvel Vantyra history-->\n"
        "<Korvel_Vantyra version=\"3.4.0\">\n"
        "\t<History>\n"
        "\t\t<File file_path=\"/home/u/Videos/Tom &amp; Jerry &lt;draft> &quot;cut&quot;.wmv\" />\n"
        "\t\t<File file_path=\"/home/u/Vidéos/日本語 ünïcode.wmv\" />\n"
        "\t\t<File file_path=\"/home/u/two&#10;lines&#09;and&#01; control.wmv\" />\n"
        "\t\t<File file_path=\"/home/u/a.wmv\" />\n"
        "\t</History>\n"
        "</Korvel_Vantyra>\n";
    EXPECT_EQ(ReadBytes(dir / "History.xml"), expected);
    // The mode is masked to the permission bits, so only the owner may read or write the file
    // (0600).
    EXPECT_EQ(fs::status(dir / "History.xml").permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

    std::vector<wxString> read;
    ASSERT_EQ(ReadHistoryFile(FilePath(), kProduct, &read), HistoryFileState::kRead);
    // The comparison is ordered and exact, so the reader must undo every reference the writer
    // made, including the control characters.
    EXPECT_EQ(read, paths);
}

TEST_F(HistoryFileTest, AnEmptyListIsWrittenAsAnEmptyHistoryElement)
{
    ASSERT_TRUE(WriteHistoryFile(FilePath(), kProduct, kVersion, {}));
    // The list is searched for with find, so this test checks only the empty, self-closed History
    // element and not the declaration or comment lines again.
    EXPECT_NE(ReadBytes(dir / "History.xml").find("<Korvel_Vantyra version=\"3.4.0\">\n\t<History />\n</Korvel_Vantyra>"),
              std::string::npos);
}

TEST_F(HistoryFileTest, ReadingIsLenient)
{
    // The declaration has no standalone attribute, unlike the writer's, so the reader must not
    // require it.
    const std::string decl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    struct Case {
        const char* name;
        std::string content;
        HistoryFileState state;
        std::vector<std::string> paths;
    };
    // In these cases only the root's letter case is fixed. History and File match in any case, and
    // History elements are read one after another with duplicates kept. File elements outside
    // History and other elements inside it are skipped. Text that is not well formed counts as
    // foreign, and an empty file counts as missing.
    const std::vector<Case> cases = {
        {"other letter cases of History and File",
         decl + "<Korvel_Vantyra><HISTORY><file file_path=\"/a.wmv\"/><FiLe file_path=\"/b.wmv\"/></HISTORY>"
                "</Korvel_Vantyra>",
         HistoryFileState::kRead, {"/a.wmv", "/b.wmv"}},
        {"two History elements, duplicates kept for the caller to drop",
         decl + "<Korvel_Vantyra><History><File file_path=\"/a.wmv\"/></History>"
                "<History><File file_path=\"/a.wmv\"/><File file_path=\"/c.wmv\"/></History></Korvel_Vantyra>",
         HistoryFileState::kRead, {"/a.wmv", "/a.wmv", "/c.wmv"}},
        {"a File without file_path gives an empty path; other nodes are ignored",
         decl + "<Korvel_Vantyra version=\"9\"><History>text<File/><Other file_path=\"/x.wmv\"/>"
                "<File file_path=\"/d.wmv\" extra=\"1\">inner</File></History><File file_path=\"/y.wmv\"/>"
                "</Korvel_Vantyra>",
         HistoryFileState::kRead, {"", "/d.wmv"}},
        {"references and entities are expanded",
         decl + "<Korvel_Vantyra><History><File file_path=\"/&#x41;&amp;&apos;.wmv\"/></History></Korvel_Vantyra>",
         HistoryFileState::kRead, {"/A&'.wmv"}},
        {"a root in another letter case is another product's",
         decl + "<korvel_vantyra><History><File file_path=\"/a.wmv\"/></History></korvel_vantyra>",
         HistoryFileState::kForeign, {}},
        {"not well formed", decl + "<Korvel_Vantyra><History><File file_path=\"/a.wmv\"", HistoryFileState::kForeign,
         {}},
        {"an empty file is an empty history", "", HistoryFileState::kMissing, {}},
    };
    for (const Case& c : cases) {
        // WriteBytes truncates the file, so each case reads only its own content.
        WriteBytes(dir / "History.xml", c.content);
        std::vector<wxString> read;
        EXPECT_EQ(ReadHistoryFile(FilePath(), kProduct, &read), c.state) << c.name;
        std::vector<std::string> got;
        for (const wxString& p : read)
            got.push_back(p.utf8_string());
        EXPECT_EQ(got, c.paths) << c.name;
    }
    // A file that does not exist gives the same state as an empty one.
    fs::remove(dir / "History.xml");
    std::vector<wxString> read;
    EXPECT_EQ(ReadHistoryFile(FilePath(), kProduct, &read), HistoryFileState::kMissing);
}

// A History.xml that is a link to a file kept elsewhere is written through
// the link, which stays.
TEST_F(HistoryFileTest, ALinkedFileIsWrittenThroughItsLink)
{
    fs::create_directories(dir / "kept");
    // The link target is relative, so it resolves against the link's folder. Nothing exists at the
    // target yet, so the write has to create the file at the end of the link.
    fs::create_symlink("kept/History.xml", dir / "History.xml");
    ASSERT_TRUE(WriteHistoryFile(FilePath(), kProduct, kVersion, {wxS("/v/a.wmv")}));
    // A write that put a new file in place of the path would have replaced the link with a regular
    // file; this check requires the link to remain.
    EXPECT_TRUE(fs::is_symlink(dir / "History.xml"));
    std::vector<wxString> read;
    ASSERT_EQ(ReadHistoryFile(wxString::FromUTF8((dir / "kept/History.xml").string()), kProduct, &read),
              HistoryFileState::kRead);
    EXPECT_EQ(read, std::vector<wxString>{wxS("/v/a.wmv")});
}

TEST_F(HistoryFileTest, AnUnreadableFileIsKeptAsBadReplacingAnOlderOne)
{
    // An older .bad file is already there, so the keep step must replace it rather than fail.
    WriteBytes(dir / "History.xml.bad", "older");
    WriteBytes(dir / "History.xml", "<broken");
    ASSERT_TRUE(KeepUnreadableHistoryFile(FilePath()));
    EXPECT_FALSE(fs::exists(dir / "History.xml"));
    EXPECT_EQ(ReadBytes(dir / "History.xml.bad"), "<broken");
    // On the second call History.xml is already gone.
    EXPECT_TRUE(KeepUnreadableHistoryFile(FilePath())) << "nothing to keep is no failure";
}

}  // namespace
