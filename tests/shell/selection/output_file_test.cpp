// The output-file choice's naming, numbering and probe, on a real folder.

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "foundation/common/text_routines.h"
#include "shell/selection/output_file.h"

namespace {

namespace fs = std::filesystem;

// Each test gets its own new folder under /tmp, and the destructor removes it with everything the
// test left inside.
class OutputFolder : public ::testing::Test {
protected:
    OutputFolder()
    {
        char name[] = "/tmp/vantyra-output-XXXXXX";
        // mkdtemp fills in the XXXXXX in place, so the pattern must be a writable array; m_path
        // keeps a copy after the array goes out of scope.
        m_path = ::mkdtemp(name);
    }
    ~OutputFolder() override { fs::remove_all(m_path); }

    wxString Folder() const { return wxString::FromUTF8(m_path); }
    std::string File(const std::string& name) const { return m_path + "/" + name; }
    // File gives the std::string form for the standard library, Path the wxString form the
    // output-file routines take.
    wxString Path(const std::string& name) const { return wxString::FromUTF8(File(name)); }

    // Only the entry names are collected, as a set, so a before-and-after comparison shows whether
    // a call created or removed anything, whatever the listing order.
    std::set<std::string> Entries() const
    {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_path))
            names.insert(entry.path().filename().string());
        return names;
    }

    static std::string Content(const std::string& path)
    {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::string m_path;
};

// Titles that cannot be file names (empty, a colon, a tab, a slash) fall back to the prefix
// "Vantyr"; '*' and '?' pass here.
TEST(OutputNaming, TitleAndExtensionFallBackWhenNotAcceptable)
{
    struct Case {
        wxString title;
        wxString expected;
    } titles[] = {
        {"Vantyr 12-05-26 at 10.15 AM", "Vantyr 12-05-26 at 10.15 AM"},
        {"", "Vantyr"},
        {"a:b", "Vantyr"},
        {"tab\there", "Vantyr"},
        {"dir/name", "Vantyr"},
        {wxString(wxUniChar('n'), 251), wxString(wxUniChar('n'), 251)},
        {"rec*?", "rec*?"},  // refused in folders only
    };
    for (const Case& c : titles) {
        // The flag starts true so that the check below proves ChooseFileTitle clears it for titles
        // it keeps whole.
        bool shortened = true;
        EXPECT_EQ(ChooseFileTitle(c.title, "wmv", &shortened), c.expected) << c.title;
        EXPECT_FALSE(shortened) << c.title;
    }
    // Too long for a name, and nothing else wrong with it: shortened by whole
    // characters to fit 255 units and 255 bytes with ".wmv" and a number
    // (" 001"), never to the default prefix.
    const wxString kanji = wxString::FromUTF8("\xE9\x8C\xB2");    // 3 bytes, 1 unit
    const wxString emoji = wxString::FromUTF8("\xF0\x9F\x8E\xA5");  // 4 bytes, 2 units
    // keptCharacters counts wxString characters, as Left takes them; the budget is 255 less 8 for
    // ".wmv" and " 001", so 252 'n' keep 247, and 245 'n' followed by " ." lose the trailing blank
    // and dot too.
    struct Long {
        wxString title;
        size_t keptCharacters;
    } longTitles[] = {
        {wxString(wxUniChar('n'), 252), 247},
        {wxString('n', 3) + wxString(kanji.GetChar(0), 100), 3 + 81},  // (255 - 8 - 3) / 3
        {wxString(emoji.GetChar(0), 70), 61},                            // (255 - 8) / 4 bytes
        {wxString(wxUniChar('n'), 245) + " ." + wxString('x', 10), 245},  // no blank or dot left at the end
    };
    for (const Long& c : longTitles) {
        bool shortened = false;
        const wxString title = ChooseFileTitle(c.title, "wmv", &shortened);
        EXPECT_TRUE(shortened);
        EXPECT_EQ(title, c.title.Left(c.keptCharacters));
        // The three-digit number 999 plus four bytes for ".wmv" is the longest name the title can
        // become, so it must still fit in 255 bytes.
        EXPECT_LE(std::string(NumberedFileTitle(title, 999).utf8_str()).size() + 4, 255u);
    }
    // A name that would be hidden is not.
    EXPECT_EQ(VisibleFileTitle(".Vantyr 12-05-26"), "Vantyr 12-05-26");
    // The leading blank and both leading dots go; the inner dot stays.
    EXPECT_EQ(VisibleFileTitle(" ..rec.1"), "rec.1");
    // "..." has nothing left once made visible, so the title falls back to the prefix.
    EXPECT_EQ(ChooseFileTitle(VisibleFileTitle("..."), "wmv"), "Vantyr");

    EXPECT_EQ(ChooseFileExtension("", "wmv"), "wmv");
    EXPECT_EQ(ChooseFileExtension("asf", "wmv"), "asf");
    EXPECT_EQ(ChooseFileExtension("w/v", "wmv"), "wmv");
    // The default extension itself has its unusable characters removed.
    EXPECT_EQ(ChooseFileExtension("", "w|m<v"), "wmv");
    EXPECT_EQ(ComposeOutputPath("/videos", "Rec 001", "wmv"), "/videos/Rec 001.wmv");
    // A root folder gets no doubled slash.
    EXPECT_EQ(ComposeOutputPath("/", "Rec", "wmv"), "/Rec.wmv");
}

// The first free name wins: the title alone, then numbers from 001; a name used with another
// extension is free.
TEST_F(OutputFolder, ATakenNameIsNumberedUntilOneIsFree)
{
    EXPECT_EQ(FirstUnusedTitle(Folder(), "Vantyr 12-05-26", "wmv"), "Vantyr 12-05-26");
    std::ofstream(File("Vantyr 12-05-26.wmv"));
    EXPECT_EQ(FirstUnusedTitle(Folder(), "Vantyr 12-05-26", "wmv"), "Vantyr 12-05-26 001");
    std::ofstream(File("Vantyr 12-05-26 001.wmv"));
    // The link points at nothing, so the name must still count as taken although the link's target
    // does not exist.
    fs::create_symlink(File("nowhere"), File("Vantyr 12-05-26 002.wmv"));
    EXPECT_EQ(FirstUnusedTitle(Folder(), "Vantyr 12-05-26", "wmv"), "Vantyr 12-05-26 003")
        << "a dangling link holds its name too";
    EXPECT_EQ(FirstUnusedTitle(Folder(), "Vantyr 12-05-26", "asf"), "Vantyr 12-05-26");
}

TEST_F(OutputFolder, TheProbeLeavesTheFolderAsItWas)
{
    std::ofstream(File("kept.wmv")) << "an earlier recording";
    fs::create_directory(File("folder.wmv"));
    std::ofstream(File("target")) << "not to be touched";
    fs::create_symlink(File("target"), File("link.wmv"));
    const std::set<std::string> before = Entries();

    struct Case {
        const char* name;
        // With automatic naming any existing entry gives kExists; after the user agreed to the
        // name, an existing regular file is fine but a folder or a link is kNotAFile.
        OutputNaming naming;
        ProbeResult result;
    } cases[] = {
        {"new.wmv", OutputNaming::kAutomatic, ProbeResult::kCreatable},
        {"new.wmv", OutputNaming::kAskedUser, ProbeResult::kCreatable},
        {"kept.wmv", OutputNaming::kAutomatic, ProbeResult::kExists},
        // The user agreed to replace it: it stays until the recording replaces it.
        {"kept.wmv", OutputNaming::kAskedUser, ProbeResult::kCreatable},
        {"folder.wmv", OutputNaming::kAskedUser, ProbeResult::kNotAFile},
        {"link.wmv", OutputNaming::kAskedUser, ProbeResult::kNotAFile},
        {"link.wmv", OutputNaming::kAutomatic, ProbeResult::kExists},
        {"missing folder/new.wmv", OutputNaming::kAutomatic, ProbeResult::kFailed},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ProbeOutputFile(Path(c.name), c.naming), c.result) << c.name;
        EXPECT_EQ(Entries(), before) << c.name;
    }
    EXPECT_EQ(Content(File("kept.wmv")), "an earlier recording");
    EXPECT_EQ(Content(File("target")), "not to be touched");

    // The optional third argument receives the error number; here ENOENT, since the parent folder
    // does not exist.
    int error = 0;
    EXPECT_EQ(ProbeOutputFile(Path("missing folder/new.wmv"), OutputNaming::kAutomatic, &error), ProbeResult::kFailed);
    EXPECT_EQ(error, ENOENT);
}

TEST_F(OutputFolder, AFolderThatRefusesNewFilesFailsTheProbe)
{
    // A file system that takes no new files, whoever asks.
    EXPECT_EQ(ProbeOutputFile("/proc/Vantyr.wmv", OutputNaming::kAutomatic), ProbeResult::kFailed);

    // Root is not stopped by permission bits, so this part runs only for other users; 0500 takes
    // away write access and 0700 gives it back so the destructor can remove the folder.
    if (::geteuid() != 0) {
        ::chmod(m_path.c_str(), 0500);
        int error = 0;
        EXPECT_EQ(ProbeOutputFile(Path("new.wmv"), OutputNaming::kAutomatic, &error), ProbeResult::kFailed);
        EXPECT_EQ(error, EACCES);
        ::chmod(m_path.c_str(), 0700);
    }
}

}  // namespace
