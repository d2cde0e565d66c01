// Fuzz target: the setters of the path values, which check user text against
// the refused characters and the length limits. The input is three lines: a
// path, a file name and an extension. Whatever state the setters leave a
// value in must be one that an archive holds and gives back unchanged, since
// loading applies the setters' own checks.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "foundation/common/path_spec.h"
#include "platform/object/archive.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/platform/object/archive_test_util.h"

namespace {

template <class T>
void CheckReadsBack(T& value)
{
    const std::vector<BYTE> stored = StoreBytes([&](CArchive& ar) { value.Serialize(ar); });
    T loaded;
    try {
        LoadBytes(stored, [&](CArchive& ar) {
            loaded.Serialize(ar);
            if (ar.GetRemainingLength() != 0)
                fuzz::Fail("a path value read back left bytes unread");
        });
    } catch (const CException&) {
        fuzz::Fail("a path value that the setters left is refused when read back");
    }
    if (StoreBytes([&](CArchive& ar) { loaded.Serialize(ar); }) != stored)
        fuzz::Fail("a path value changed when stored and read back");
}

void Directories(const wxString& path)
{
    CDirSpec directory;
    directory.SetDrive(path);
    CheckReadsBack(directory);
    directory.SetDirectory(path);
    CheckReadsBack(directory);
    CDirSpec leaf = directory.GetLeafFolder();
    CheckReadsBack(leaf);
    directory.SetPath(path);
    directory.IsValid();
    CheckReadsBack(directory);
    CDirSpec constructed(path);
    CheckReadsBack(constructed);
}

void FileNames(const wxString& name, const wxString& extension)
{
    CFileSpec file;
    file.SetFileName(name);
    CheckReadsBack(file);
    file.SetExtension(extension);
    CheckReadsBack(file);
    file.SetFileTitle(name);
    CheckReadsBack(file);
    file.GetFileTitle();
    file.GetExtension();
    wxString size;
    file.FormatByteSize(size);

    CFileSpec stripped;
    stripped.SetFileNameStripped(name);
    CFileSpec checked;
    if (checked.SetFileName(name) && stripped.GetFileName() != name)
        fuzz::Fail("stripping changed a name that the setter takes as it is");
    CheckReadsBack(stripped);
    stripped.ReplaceExtension(extension);
    CheckReadsBack(stripped);
    stripped.ReplaceFileTitle(name);
    CheckReadsBack(stripped);
}

void FullPaths(const wxString& path, const wxString& name)
{
    CPathSpec full;
    full.SetFullPath(path);
    CheckReadsBack(full);
    full.GetFullPath();
    CFileSpec file;
    file.SetFileNameStripped(name);
    full.Set(full, file);
    CheckReadsBack(full);
    CPathSpec constructed(path);
    CheckReadsBack(constructed);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<wxString> fields = fuzz::SplitFields(std::span<const BYTE>(data, size), 3);
    Directories(fields[0]);
    FileNames(fields[1], fields[2]);
    FullPaths(fields[0], fields[1]);
    return 0;
}
