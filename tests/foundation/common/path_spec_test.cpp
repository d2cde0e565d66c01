// Path values: the setters' refusals, splitting of full paths, the archive
// form, and the file-system operations on real temporary folders.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/common/foundation_startup.h"
#include "foundation/common/path_spec.h"
#include "foundation/common/temp_folder.h"
#include "platform/core/text.h"
#include "platform/messages/message_layer_startup.h"
#include "tests/support/scoped_env.h"
#include "tests/support/startup_environment.h"

VANTYRA_TEST_STARTUP(CMessageLayerStartup, CFoundationStartup);

namespace fs = std::filesystem;

namespace {

// Test texts are written as UTF-8 so that multi-byte cases such as "é" (two bytes, one UTF-16
// unit) reach the path classes as single characters, and byte limits can be tested apart from unit
// counts.
wxString W(const std::string& utf8)
{
    return wxString::FromUTF8(utf8.c_str());
}

// Builds texts of exact lengths for the limit cases, e.g. Repeat("x", 255) is 255 bytes and
// Repeat("é", 128) is 256 bytes in UTF-8.
std::string Repeat(const std::string& s, size_t n)
{
    std::string out;
    for (size_t i = 0; i < n; ++i)
        out += s;
    return out;
}

// A fresh folder under /tmp, removed with everything in it.
class TempDir {
public:
    TempDir()
    {
        // mkdtemp rewrites the six X's in place, so the pattern must be a writable array and not a
        // string literal.
        char pattern[] = "/tmp/vantyra-path-XXXXXX";
        m_path = ::mkdtemp(pattern);
    }
    ~TempDir()
    {
        std::error_code ec;
        // The error_code overload keeps the destructor from throwing, even when a test left files
        // or links behind.
        fs::remove_all(m_path, ec);
    }
    // An empty argument gives the folder itself; anything else is joined with one "/".
    std::string Path(const std::string& below = "") const { return below.empty() ? m_path : m_path + "/" + below; }

private:
    std::string m_path;
};

TEST(DirSpec, SettersRefuseAndKeepTheOldValue)
{
    struct Case {
        std::string text;
        bool accepted;
    };
    // The limit cases: one name of 255 bytes passes and 256 fails; 128 "é" is 256 bytes in one
    // name; 21 components of 201 bytes each make 4221 bytes, beyond the 4096 of PATH_MAX.
    const Case cases[] = {
        {"", true},
        {"/", true},
        {"/home/me/Videos", true},
        {"relative/dir", true},
        {"//server/share", true},
        {"/with\\backslash and space", true},
        {"/Videos/", false},  // a trailing separator only as the root
        {"/a//", false},
        {"C:/Videos", false},  // ':' is refused, so no drive is ever split off
        {"/a*b", false},
        {"/a?b", false},
        {"/a<b", false},
        {"/a>b", false},
        {"/a\"b", false},
        {"/a|b", false},
        {"/a\tb", false},
        {"/" + Repeat("x", 255) + "/y", true},
        {"/" + Repeat("x", 256) + "/y", false},  // longer than a name can be
        {"/" + Repeat("é", 128), false},         // 256 bytes in one name
        {Repeat("/" + Repeat("d", 200), 21), false},  // beyond PATH_MAX
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        // Each case starts from an accepted value, so a refusal shows up as "/before" being kept.
        CDirSpec dir(W("/before"));
        EXPECT_EQ(dir.SetPath(W(c.text)), c.accepted ? TRUE : FALSE);
        EXPECT_EQ(dir.GetDirectory(), c.accepted ? W(c.text) : W("/before"));
        // SetPath never sets a drive, whatever the text holds.
        EXPECT_EQ(dir.GetDrive(), "");
        // The text constructor leaves both parts empty on refusal.
        EXPECT_EQ(CDirSpec(W(c.text)).GetPath(), c.accepted ? W(c.text) : W(""));
    }

    CDirSpec withNul;
    // wxString can hold an embedded NUL that a C path string cannot; SetDirectory has to refuse it
    // instead of storing a path the system would read as "/a".
    wxString nul("/a");
    nul += wxUniChar(0);
    nul += "b";
    EXPECT_FALSE(withNul.SetDirectory(nul));
}

TEST(DirSpec, DriveLetters)
{
    CDirSpec dir;
    // SetDrive keeps only the first character, upper-cased, plus ':', so "d:/anything" gives "D:";
    // a digit or a non-ASCII letter is refused and the old drive stays; an empty text clears it.
    EXPECT_TRUE(dir.SetDrive("c"));
    EXPECT_EQ(dir.GetDrive(), "C:");
    EXPECT_TRUE(dir.SetDrive("d:/anything"));
    EXPECT_EQ(dir.GetDrive(), "D:");
    EXPECT_FALSE(dir.SetDrive("1"));
    EXPECT_FALSE(dir.SetDrive(W("é")));
    EXPECT_EQ(dir.GetDrive(), "D:");
    EXPECT_TRUE(dir.SetDrive(""));
    EXPECT_EQ(dir.GetDrive(), "");
}

TEST(DirSpec, LeafFolder)
{
    CDirSpec dir;
    dir.SetDrive("C");
    dir.SetDirectory("/Users/me/Videos");
    // The leaf keeps the drive and only the last component; the root gives an empty directory, and
    // a text with no separator is its own leaf.
    CDirSpec leaf = dir.GetLeafFolder();
    EXPECT_EQ(leaf.GetDrive(), "C:");
    EXPECT_EQ(leaf.GetDirectory(), "Videos");
    EXPECT_EQ(CDirSpec(W("/")).GetLeafFolder().GetDirectory(), "");
    EXPECT_EQ(CDirSpec(W("plain")).GetLeafFolder().GetDirectory(), "plain");
}

TEST(FileSpec, NameSetters)
{
    struct Case {
        std::string name;
        bool accepted;
    };
    // Unlike directories, names may hold '*' and '?'; separators, ':' and control characters are
    // refused. The limit is 255 UTF-8 bytes, not UTF-16 units: 127 "é" is 254 bytes and passes,
    // 128 is 256 and fails.
    const Case cases[] = {
        {"clip*?.wmv", true},
        {"a/b", false},
        {"a\\b", false},
        {"a:b", false},
        {"a\nb", false},
        {Repeat("x", 255), true},
        {Repeat("x", 256), false},
        {Repeat("é", 127), true},   // 254 bytes
        {Repeat("é", 128), false},  // 128 UTF-16 units but 256 bytes
        {"", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.substr(0, 20));
        CFileSpec file;
        file.SetFileName("before.txt");
        EXPECT_EQ(file.SetFileName(W(c.name)), c.accepted ? TRUE : FALSE);
        EXPECT_EQ(file.GetFileName(), c.accepted ? W(c.name) : W("before.txt"));
    }
}

TEST(FileSpec, TitleAndExtension)
{
    // The title is the text before the last dot and the extension the text after it. An empty
    // extension drops the dot. With the title "clip", a 254-character extension would give 4 + 1 +
    // 254 = 259 bytes, so it is refused and "clip.b" stays.
    CFileSpec file;
    file.SetFileName("movie.wmv");
    EXPECT_TRUE(file.SetFileTitle("clip"));
    EXPECT_EQ(file.GetFileName(), "clip.wmv");
    EXPECT_TRUE(file.SetExtension("avi"));
    EXPECT_EQ(file.GetFileName(), "clip.avi");
    EXPECT_TRUE(file.SetExtension(""));
    EXPECT_EQ(file.GetFileName(), "clip");
    EXPECT_TRUE(file.SetExtension("b"));
    EXPECT_EQ(file.GetFileName(), "clip.b");
    EXPECT_FALSE(file.SetFileTitle("a:b"));
    EXPECT_FALSE(file.SetExtension("x/y"));
    EXPECT_FALSE(file.SetExtension(W(Repeat("e", 254))));  // title + "." + 254 > 255
    EXPECT_EQ(file.GetFileName(), "clip.b");

    file.SetFileName("arch.tar.gz");
    // Only the last dot splits, so "arch.tar.gz" has the title "arch.tar".
    EXPECT_EQ(file.GetFileTitle(), "arch.tar");
    EXPECT_EQ(file.GetExtension(), "gz");
    file.SetFileName("noext");
    EXPECT_EQ(file.GetFileTitle(), "noext");
    EXPECT_EQ(file.GetExtension(), "");
}

TEST(FileSpec, StrippedSettersCannotFail)
{
    CFileSpec file;
    // The stripped setters drop refused characters and cut to the limit instead of failing. 200
    // "é" is 400 bytes, cut to 127 whole characters (254 bytes), since 128 would be 256; a
    // four-byte character after 254 "x" is dropped whole, never split.
    file.SetFileNameStripped("a:b|c");
    EXPECT_EQ(file.GetFileName(), "abc");
    file.SetFileNameStripped(W(Repeat("x", 300)));
    EXPECT_EQ(file.GetFileName(), W(Repeat("x", 255)));
    file.SetFileNameStripped(W(Repeat("é", 200)));  // cut to whole characters within 255 bytes
    EXPECT_EQ(file.GetFileName(), W(Repeat("é", 127)));
    file.SetFileNameStripped(W(Repeat("x", 254) + "\xF0\x9F\x98\x80"));  // the pair would make 256 units
    EXPECT_EQ(file.GetFileName(), W(Repeat("x", 254)));

    file.SetFileName("m.wmv");
    // Replacing the title or extension strips refused characters the same way and keeps the other
    // part.
    file.ReplaceFileTitle("x:y");
    EXPECT_EQ(file.GetFileName(), "xy.wmv");
    file.ReplaceExtension("a|vi");
    EXPECT_EQ(file.GetFileName(), "xy.avi");
    file.ReplaceExtension("");
    EXPECT_EQ(file.GetFileName(), "xy");
}

TEST(PathSpec, SplittingFullPaths)
{
    struct Case {
        std::string text;
        bool accepted;
        std::string directory;
        std::string name;
        std::string full;
    };
    // SetFullPath splits at the last '/': a trailing slash makes the whole text the directory,
    // "/a.txt" gets the root "/", and a leading or trailing dot stays part of the name. A refused
    // directory ("/x<y/a", "/x//a") leaves both old parts.
    const Case cases[] = {
        {"/Videos/", true, "/Videos", "", "/Videos"},
        {"/out/take", true, "/out", "take", "/out/take"},
        {"/a.txt", true, "/", "a.txt", "/a.txt"},
        {"a.txt", true, "", "a.txt", "a.txt"},
        {"/", true, "/", "", "/"},
        {"", true, "", "", ""},
        {"/home/u/.bashrc", true, "/home/u", ".bashrc", "/home/u/.bashrc"},
        {"/home/u/file.", true, "/home/u", "file.", "/home/u/file."},
        {"/v/clip.1.wmv", true, "/v", "clip.1.wmv", "/v/clip.1.wmv"},
        {"/v/a*b?.wmv", true, "/v", "a*b?.wmv", "/v/a*b?.wmv"},
        {"/x<y/a", false, "/keep", "keep.me", ""},
        // The directory set before the refusal stays; the name was started afresh.
        {"/x/a:b", false, "/x", "", ""},
        {"/x/" + Repeat("n", 256), false, "/x", "", ""},
        {"/x//a", false, "/keep", "keep.me", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        // The starting value "/keep/keep.me" lets each case show which parts a refusal changed.
        CPathSpec path(W("/keep/keep.me"));
        EXPECT_EQ(path.SetFullPath(W(c.text)), c.accepted ? TRUE : FALSE);
        EXPECT_EQ(path.GetDirectory(), W(c.directory));
        EXPECT_EQ(path.GetFileName(), W(c.name));
        if (c.accepted)
            EXPECT_EQ(path.GetFullPath(), W(c.full));
        else
            EXPECT_EQ(CPathSpec(W(c.text)).GetFullPath(), "");
    }
}

TEST(PathSpec, FullPathJoinsDriveDirectoryAndName)
{
    CPathSpec path;
    path.SetDrive("c");
    path.SetFileName("a.txt");
    // An empty directory after a drive still gets a separator: drive "C:", no directory and
    // "a.txt" join to "C:/a.txt".
    EXPECT_EQ(path.GetFullPath(), "C:/a.txt");

    CPathSpec other(W("/from/name.ext"));
    CPathSpec target(W("/dir/old.txt"));
    // Set takes the directory from the first argument and the name from the second, replacing both
    // of the target's parts.
    EXPECT_TRUE(target.Set(CDirSpec(W("/new")), other));
    EXPECT_EQ(target.GetFullPath(), "/new/name.ext");
}

TEST(FileSpec, FormatByteSize)
{
    // Sizes come from the archive form: name, two times, size, attributes.
    struct Case {
        DWORD size;
        const char* expected;
    };
    // Sizes step down by 1024 with two decimals: 1536 / 1024 = 1.50 KB; 0x7FFFFFFF is 2147483647 /
    // 2^30 ≈ 1.9999999991, rounded to "2.00 GB"; 0xC0000000 is 3221225472, exactly 3 GB when read
    // as unsigned, though negative as a LONG.
    const Case cases[] = {
        {0, "0.00 B"},         {1023, "1023.00 B"},       {1024, "1.00 KB"},
        {1536, "1.50 KB"},     {1048576, "1.00 MB"},      {0x7FFFFFFF, "2.00 GB"},
        {0xC0000000u, "3.00 GB"},  // the low 32 bits alone, read as unsigned
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        CMemFile file;
        {
            CArchive ar(&file, CArchive::store);
            // The storing archive ends with its scope before the file is rewound and read back.
            ar << wxString("f") << CTime(0) << CTime(0) << c.size << DWORD(0);
        }
        file.SeekToBegin();
        CFileSpec spec;
        CArchive ar(&file, CArchive::load);
        spec.Serialize(ar);
        wxString out;
        spec.FormatByteSize(out);
        EXPECT_EQ(out, c.expected);
    }
}

TEST(PathSpec, ArchiveFormAndCreationByName)
{
    CPathSpec path(W("/v/clip.wmv"));
    std::vector<BYTE> bytes;
    {
        CMemFile file;
        CArchive ar(&file, CArchive::store);
        path.Serialize(ar);
        ar.Close();
        bytes = file.Detach();
    }
    std::vector<BYTE> expected = {0xFF, 0xFE, 0xFF, 0x00,                            // drive
                                  0xFF, 0xFE, 0xFF, 0x02, '/', 0, 'v', 0,            // directory
                                  0xFF, 0xFE, 0xFF, 0x08, 'c', 0, 'l', 0, 'i', 0, 'p', 0,
                                  '.', 0, 'w', 0, 'm', 0, 'v', 0,                    // name
                                  0x0A, 0x00, 0x00, 0x80, 0, 0, 0, 0, 0, 0, 0, 0,    // modified
                                  0x0A, 0x00, 0x00, 0x80, 0, 0, 0, 0, 0, 0, 0, 0,    // created
                                  0, 0, 0, 0,                                        // size
                                  0, 0, 0, 0};                                       // attributes
    EXPECT_EQ(bytes, expected);

    // Status fields travel too; the directory and file parts are creatable by name.
    TempDir temp;
    CPathSpec real;
    // A kept temporary file of a known length, 12345 bytes, lets the test show that status read
    // from disk survives the round trip.
    ASSERT_TRUE(real.MakeTempFile(TRUE, "st", W(temp.Path())));
    ASSERT_EQ(::truncate(real.GetFullPath().utf8_str(), 12345), 0);
    ASSERT_TRUE(real.ReadStatus());
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        real.Serialize(ar);
        CDirSpec dirPart(real);
        CFileSpec filePart(real);
        // The parts are written as objects through pointers, with their class data, so they can be
        // created by name when read.
        ar << &dirPart << &filePart;
        CObject* asObject = static_cast<CDirSpec*>(&real);
        // Writing the full path through a CObject pointer must throw, since CPathSpec has no class
        // that can be found by name.
        EXPECT_THROW(ar << asObject, CArchiveException);  // the full path is not creatable by name
    }
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    CPathSpec back;
    // The loading archive reads the same stream in the order it was written: the path's own fields
    // first, then the two part objects.
    back.Serialize(ar);
    EXPECT_EQ(back.GetFullPath(), real.GetFullPath());
    EXPECT_EQ(back.GetModifiedTime(), real.GetModifiedTime());
    EXPECT_EQ(back.GetCreatedTime(), real.GetCreatedTime());
    EXPECT_EQ(back.GetSize(), 12345);
    EXPECT_EQ(back.GetAttributes(), real.GetAttributes());

    CDirSpec* dir = nullptr;
    CFileSpec* name = nullptr;
    ar >> dir >> name;
    // Ownership is taken before the ASSERT, so the created objects are freed even when it ends the
    // test early.
    std::unique_ptr<CDirSpec> ownDir(dir);
    std::unique_ptr<CFileSpec> ownName(name);
    ASSERT_TRUE(dir && name);
    EXPECT_EQ(dir->GetPath(), real.GetPath());
    EXPECT_EQ(name->GetFileName(), real.GetFileName());
    EXPECT_EQ(name->GetSize(), 12345);
    EXPECT_EQ(CRuntimeClass::FromName("CPathSpec"), nullptr);
    // A full path still counts as a directory spec by run-time class.
    EXPECT_TRUE(real.IsKindOf(RUNTIME_CLASS(CDirSpec)));
}

TEST(PathSpec, DamagedStoredTextsAreRefusedAndLeaveTheValue)
{
    const wxString nul(wxUniChar(0));
    struct Case {
        const char* what;
        wxString drive, directory, name;
    } cases[] = {
        {"NUL in the directory", "", "/tmp/keep" + nul + "/x", "a.wmv"},
        {"NUL in the name", "", "/tmp", "a.wmv" + nul + ".txt"},
        {"refused directory character", "", "/tmp/a*b", "a.wmv"},
        {"directory ending with a slash", "", "/tmp/", "a.wmv"},
        {"control character in the name", "", "/tmp", "a\tb"},
        {"slash in the name", "", "/tmp", "../a.wmv"},
        {"name of 256 units", "", "/tmp", wxString('n', 256)},
        {"drive that is no letter", "1:", "/tmp", "a.wmv"},
        {"drive in lower case", "c:", "/tmp", "a.wmv"},
        {"drive with more text", "C:x", "/tmp", "a.wmv"},
    };
    // Each case writes the seven fields a path holds, with one damaged text. Serialize must throw
    // and leave the earlier value whole, so every part is checked before any is stored; the drive
    // must be one upper-case letter and ':' with nothing after.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CMemFile file;
        {
            CArchive ar(&file, CArchive::store);
            ar << c.drive << c.directory << c.name << CTime(0) << CTime(0) << LONG(0) << DWORD(0);
        }
        file.SeekToBegin();
        CPathSpec path(W("/home/user/Videos/kept.wmv"));
        CArchive ar(&file, CArchive::load);
        EXPECT_THROW(path.Serialize(ar), CArchiveException);
        EXPECT_EQ(path.GetFullPath(), W("/home/user/Videos/kept.wmv"));
    }

    // The parts on their own refuse the same way.
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        // The stream holds a directory record then a file record, and both reads share one
        // archive: the file part starts where the directory part stopped, which works only because
        // the directory throws after reading both of its texts.
        ar << wxString() << wxString("/a?b") << wxString("x" + nul) << CTime(0) << CTime(0) << LONG(0) << DWORD(0);
    }
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    CDirSpec dir(W("/kept"));
    EXPECT_THROW(dir.Serialize(ar), CArchiveException);
    EXPECT_EQ(dir.GetPath(), W("/kept"));
    CFileSpec name;
    ASSERT_TRUE(name.SetFileName(W("kept.wmv")));
    EXPECT_THROW(name.Serialize(ar), CArchiveException);
    EXPECT_EQ(name.GetFileName(), W("kept.wmv"));
}

TEST(DirSpec, CreateDirectoryTreeAndExists)
{
    TempDir temp;
    CDirSpec deep(W(temp.Path("a/b/c")));
    // CreateDirectoryTree makes every missing parent, and returns FALSE when the directory is
    // already there.
    EXPECT_FALSE(deep.Exists());
    EXPECT_TRUE(deep.CreateDirectoryTree());
    EXPECT_TRUE(fs::is_directory(temp.Path("a/b/c")));
    EXPECT_TRUE(deep.Exists());
    EXPECT_FALSE(deep.CreateDirectoryTree());  // exists already

    CDirSpec sibling(W(temp.Path("a/d")));
    EXPECT_TRUE(sibling.CreateDirectoryTree());

    ::close(::open(temp.Path("file").c_str(), O_CREAT | O_WRONLY, 0600));
    CDirSpec underFile(W(temp.Path("file/sub")));
    // A regular file in the way makes creation fail, and Exists counts only directories.
    EXPECT_FALSE(underFile.CreateDirectoryTree());
    EXPECT_FALSE(CDirSpec(W(temp.Path("file"))).Exists());  // a file is no directory

    EXPECT_TRUE(CDirSpec().Exists());
    EXPECT_TRUE(CDirSpec().CreateDirectoryTree());
    // An empty path counts as existing and creatable, and the root returns TRUE though, unlike the
    // deep folder above, it already exists.
    EXPECT_TRUE(CDirSpec(W("/")).CreateDirectoryTree());
}

TEST(PathSpec, StatusExistsAndRemove)
{
    TempDir temp;
    std::string file = temp.Path("data.bin");
    int fd = ::open(file.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_EQ(::write(fd, "hello", 5), 5);
    ::close(fd);
    struct stat st {};
    ::stat(file.c_str(), &st);

    CPathSpec path(W(file));
    EXPECT_TRUE(path.Exists());
    // The status fields stay at zero until ReadStatus reads them from disk; Exists looks at the
    // disk directly.
    EXPECT_EQ(path.GetSize(), 0);  // nothing read yet
    ASSERT_TRUE(path.ReadStatus());
    EXPECT_EQ(path.GetSize(), 5);
    EXPECT_EQ(path.GetAttributes(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(path.GetModifiedTime().GetTime(), st.st_mtime);
    EXPECT_GT(path.GetCreatedTime().GetTime(), 0);
    EXPECT_LE(path.GetCreatedTime().GetTime(), st.st_mtime);

    ::chmod(file.c_str(), 0444);
    ASSERT_TRUE(path.ReadStatus());
    // Removing write permission turns NORMAL into READONLY.
    EXPECT_EQ(path.GetAttributes(), FILE_ATTRIBUTE_READONLY);
    CPathSpec folder(W(temp.Path()));
    ASSERT_TRUE(folder.ReadStatus());
    EXPECT_EQ(folder.GetAttributes() & FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY);

    EXPECT_TRUE(path.Remove(TRUE));
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(path.Exists());
    // Removing a missing file fails with either flag.
    EXPECT_FALSE(path.Remove(FALSE));
    EXPECT_FALSE(path.Remove(TRUE));
    CTime before = path.GetModifiedTime();
    // A failed ReadStatus leaves all earlier status, so the size stays 5 though the file is gone.
    EXPECT_FALSE(path.ReadStatus());  // a missing file changes nothing
    EXPECT_EQ(path.GetModifiedTime(), before);
    EXPECT_EQ(path.GetSize(), 5);
}

TEST(PathSpec, LargeFileSizeKeepsItsLowBitsAndFormatsWhole)
{
    TempDir temp;
    std::string file = temp.Path("big");
    int fd = ::open(file.c_str(), O_CREAT | O_WRONLY, 0644);
    // 5 << 30 is 5368709120 bytes; GetSize keeps only the low 32 bits, 0x40000000 (1 GB), yet
    // FormatByteSize still shows the whole 5 GB, so the full size is held apart from GetSize.
    ASSERT_EQ(::ftruncate(fd, 5LL << 30), 0);  // sparse: takes no space
    ::close(fd);
    CPathSpec path(W(file));
    ASSERT_TRUE(path.ReadStatus());
    EXPECT_EQ(path.GetSize(), static_cast<LONG>(static_cast<DWORD>(5LL << 30)));
    wxString out;
    path.FormatByteSize(out);
    EXPECT_EQ(out, "5.00 GB");
}

TEST(PathSpec, MakeTempFileInAGivenFolder)
{
    TempDir temp;
    CPathSpec kept;
    // The name starts with the prefix and is longer than prefix plus ".tmp", the file is regular,
    // and its mode is 0600.
    ASSERT_TRUE(kept.MakeTempFile(TRUE, "tstrec", W(temp.Path())));
    EXPECT_EQ(kept.GetDirectory(), W(temp.Path()));
    EXPECT_TRUE(kept.GetFileName().StartsWith("tstrec"));
    EXPECT_GT(kept.GetFileName().length(), wxString("tstrec.tmp").length());
    struct stat st {};
    ASSERT_EQ(::lstat(kept.GetFullPath().utf8_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    CPathSpec second;
    ASSERT_TRUE(second.MakeTempFile(TRUE, "tstrec", W(temp.Path())));
    EXPECT_NE(second.GetFullPath(), kept.GetFullPath());

    CPathSpec dropped;
    // With FALSE the name is chosen but no file is left on disk.
    ASSERT_TRUE(dropped.MakeTempFile(FALSE, "~ZKV", W(temp.Path())));
    EXPECT_FALSE(dropped.Exists());

    // Nothing is left behind when the name cannot be held, or the folder is missing.
    CPathSpec refused;
    EXPECT_FALSE(refused.MakeTempFile(TRUE, "a:b", W(temp.Path())));
    EXPECT_FALSE(refused.MakeTempFile(TRUE, "p", W(temp.Path("missing"))));
    size_t count = 0;
    for ([[maybe_unused]] auto& entry : fs::directory_iterator(temp.Path()))
        ++count;
    // Only the two kept files remain: the refused prefix, the missing folder and the dropped file
    // left nothing.
    EXPECT_EQ(count, 2u);
}

TEST(TempFolder, PrivateFolderUnderTheRuntimeDirectory)
{
    TempDir runtime;
    ScopedEnv env("XDG_RUNTIME_DIR", runtime.Path().c_str());
    // The private folder is $XDG_RUNTIME_DIR/vantyra with mode 0700, and MakeTempFile with an
    // empty folder uses it.
    wxString folder = GetPrivateTempFolder();
    EXPECT_EQ(folder, W(runtime.Path("vantyra")));
    struct stat st {};
    ASSERT_EQ(::lstat(runtime.Path("vantyra").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    CPathSpec temp;
    ASSERT_TRUE(temp.MakeTempFile(TRUE, "tstrec", ""));
    EXPECT_EQ(temp.GetDirectory(), folder);
    EXPECT_TRUE(temp.Exists());

    // A loose mode is made private again.
    ::chmod(runtime.Path("vantyra").c_str(), 0755);
    EXPECT_EQ(GetPrivateTempFolder(), folder);
    ::lstat(runtime.Path("vantyra").c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(TempFolder, PlantedLinkOrMissingRuntimeDirectoryFallsBackToMkdtemp)
{
    TempDir runtime, elsewhere, tmp;
    // A link planted where the folder belongs is not followed; the code falls back to a fresh
    // "vantyra-" folder under TMPDIR, made with mode 0700.
    ASSERT_EQ(::symlink(elsewhere.Path().c_str(), runtime.Path("vantyra").c_str()), 0);
    ScopedEnv tmpdir("TMPDIR", tmp.Path().c_str());
    {
        ScopedEnv env("XDG_RUNTIME_DIR", runtime.Path().c_str());
        wxString folder = GetPrivateTempFolder();
        ASSERT_FALSE(folder.empty());
        EXPECT_TRUE(folder.StartsWith(W(tmp.Path("vantyra-"))));
        struct stat st {};
        ASSERT_EQ(::lstat(folder.utf8_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
    ScopedEnv unset("XDG_RUNTIME_DIR", nullptr);
    wxString again = GetPrivateTempFolder();
    // The fallback folder is kept for the process: with no runtime directory at all, the same
    // folder comes back on each call.
    EXPECT_TRUE(again.StartsWith(W(tmp.Path("vantyra-"))));  // one folder per process
    EXPECT_EQ(again, GetPrivateTempFolder());
}

TEST(PathSpec, ModuleFile)
{
    CPathSpec self;
    ASSERT_TRUE(self.SetToModuleFile());
    // SetToModuleFile names the running program, so this check holds only while the test binary is
    // called test_path_spec.
    EXPECT_EQ(self.GetFileName(), "test_path_spec");
    EXPECT_TRUE(self.Exists());
    EXPECT_TRUE(self.GetDirectory().StartsWith("/"));
}

}  // namespace
