// The output-file choice's naming, numbering and probe, on a real folder.

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "shell/selection/output_file.h"

namespace {

namespace fs = std::filesystem;

class OutputFolder : public ::testing::Test {
protected:
    OutputFolder()
    {
        char name[] = "/tmp/vantyra-output-XXXXXX";
        m_path = ::mkdtemp(name);
    }
    ~OutputFolder() override { fs::remove_all(m_path); }

    wxString Folder() const { return wxString::FromUTF8(m_path); }
    std::string File(const std::string& name) const { return m_path + "/" + name; }
    wxString Path(const std::string& name) const { return wxString::FromUTF8(File(name)); }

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
        {wxString(wxUniChar('n'), 252), "Vantyr"},  // with ".wmv" beyond 255 characters
        {"rec*?", "rec*?"},                         // refused in folders only
    };
    for (const Case& c : titles)
        EXPECT_EQ(ChooseFileTitle(c.title, "wmv"), c.expected) << c.title;

    EXPECT_EQ(ChooseFileExtension("", "wmv"), "wmv");
    EXPECT_EQ(ChooseFileExtension("asf", "wmv"), "asf");
    EXPECT_EQ(ChooseFileExtension("w/v", "wmv"), "wmv");
    EXPECT_EQ(ChooseFileExtension("", "w|m<v"), "wmv");
    EXPECT_EQ(ComposeOutputPath("/videos", "Rec 001", "wmv"), "/videos/Rec 001.wmv");
    EXPECT_EQ(ComposeOutputPath("/", "Rec", "wmv"), "/Rec.wmv");
}

TEST_F(OutputFolder, ATakenNameIsNumberedUntilOneIsFree)
{
    EXPECT_EQ(FirstUnusedTitle(Folder(), "Vantyr 12-05-26", "wmv"), "Vantyr 12-05-26");
    std::ofstream(File("Vantyr 12-05-26.wmv"));
    EXPECT_EQ(FirstUnusedTitle(Folder(), "Vantyr 12-05-26", "wmv"), "Vantyr 12-05-26 001");
    std::ofstream(File("Vantyr 12-05-26 001.wmv"));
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

    int error = 0;
    EXPECT_EQ(ProbeOutputFile(Path("missing folder/new.wmv"), OutputNaming::kAutomatic, &error), ProbeResult::kFailed);
    EXPECT_EQ(error, ENOENT);
}

TEST_F(OutputFolder, AFolderThatRefusesNewFilesFailsTheProbe)
{
    // A file system that takes no new files, whoever asks.
    EXPECT_EQ(ProbeOutputFile("/proc/Vantyr.wmv", OutputNaming::kAutomatic), ProbeResult::kFailed);

    if (::geteuid() != 0) {
        ::chmod(m_path.c_str(), 0500);
        int error = 0;
        EXPECT_EQ(ProbeOutputFile(Path("new.wmv"), OutputNaming::kAutomatic, &error), ProbeResult::kFailed);
        EXPECT_EQ(error, EACCES);
        ::chmod(m_path.c_str(), 0700);
    }
}

}  // namespace
