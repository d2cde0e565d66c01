// Archive seeds: each value and object form as the archive stores it, in the
// operation layout the archive fuzz target reads; the read-only older forms
// (8-bit texts, 32-bit times, the older picture form) are laid out by hand.

#include <vector>

#include "foundation/common/bitmap.h"
#include "foundation/common/path_spec.h"
#include "platform/core/text.h"
#include "platform/object/archive.h"
#include "tests/fuzz/archive_ops.h"
#include "tests/fuzz/seeds/seeds.h"
#include "tests/platform/object/archive_test_util.h"

namespace fuzzseeds {

namespace {

using fuzz::ArchiveOp;

CArchive& Op(CArchive& ar, ArchiveOp op)
{
    return ar << static_cast<BYTE>(op);
}

void PutLE(std::vector<BYTE>& out, ULONGLONG value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<BYTE>(value >> (8 * i)));
}

CDirSpec Directory(const char* path)
{
    CDirSpec directory;
    if (!directory.SetPath(path))
        Fail(std::string("the seed directory is refused: ") + path);
    return directory;
}

CFileSpec FileName(const char* name)
{
    CFileSpec file;
    if (!file.SetFileName(wxString::FromUTF8(name)))
        Fail(std::string("the seed file name is refused: ") + name);
    return file;
}

// A small picture with opaque and fully transparent pixels (the colour key).
Common::CGDib Picture()
{
    Common::CBitmap32 bitmap(3, 2, Common::CBitmap32::Format::Rgb32);
    const std::uint32_t pixels[] = {0xFF0000u, 0x00FF00u, 0x0000FFu, 0x123456u, 0xFF00FFu, 0x000000u};
    for (int i = 0; i < 6; ++i)
        bitmap.SetPixel(i % 3, i / 3, pixels[i]);
    Common::CGDib dib;
    dib.SetFromHBITMAP(&bitmap);
    dib.ApplyColorKey(RGB(0xFF, 0x00, 0xFF));
    return dib;
}

// The older picture form: a 4x2 picture of 8 bits per pixel with a palette
// of four colours and a transparent index.
std::vector<BYTE> OldPictureForm()
{
    std::vector<BYTE> out;
    PutLE(out, 2, 2);                                  // form
    for (ULONGLONG v : {0ull, 4ull, 2ull, 8ull})       // kind, width, height, bits
        PutLE(out, v, 4);
    std::vector<BYTE> info(352, 0);
    info[296] = 1;                                     // transparent index
    out.insert(out.end(), info.begin(), info.end());
    PutLE(out, 40, 4);
    PutLE(out, 4, 4);
    PutLE(out, 2, 4);
    out.insert(out.end(), 28, 0);
    for (ULONGLONG colour : {0x000000ull, 0xFF0000ull, 0x00FF00ull, 0x0000FFull})
        PutLE(out, colour, 4);
    for (BYTE index : {0, 1, 2, 3, 3, 2, 1, 0})       // two rows, bottom up
        out.push_back(index);
    PutLE(out, 0, 4);                                  // no selection
    PutLE(out, 0, 4);
    return out;
}

}  // namespace

void WriteArchiveSeeds(const CSeedFolder& folder)
{
    folder.Write("numbers", StoreBytes([](CArchive& ar) {
        Op(ar, ArchiveOp::Byte) << static_cast<BYTE>(0xA5);
        Op(ar, ArchiveOp::Word) << static_cast<WORD>(0xBEEF);
        Op(ar, ArchiveOp::Short) << static_cast<short>(-2);
        Op(ar, ArchiveOp::Dword) << static_cast<DWORD>(0xDEADBEEF);
        Op(ar, ArchiveOp::Long) << static_cast<LONG>(-100000);
        Op(ar, ArchiveOp::LongLong) << static_cast<LONGLONG>(-1);
        Op(ar, ArchiveOp::ULongLong) << (static_cast<ULONGLONG>(1) << 63);
        Op(ar, ArchiveOp::Float) << 1.5f;
        Op(ar, ArchiveOp::Double) << -0.1;
        Op(ar, ArchiveOp::Time) << CTime(1700000000);
        Op(ar, ArchiveOp::TimeSpan) << CTimeSpan(1, 2, 3, 4);
        // Counts are checked against the bytes after them: the next operations.
        Op(ar, ArchiveOp::Count) << static_cast<BYTE>(2);
        ar.WriteCount(3);
        Op(ar, ArchiveOp::Count) << static_cast<BYTE>(1);
        ar.WriteCount(0);
        Op(ar, ArchiveOp::Count) << static_cast<BYTE>(0);
        ar.WriteCount(0x10000);  // more than follows: refused
    }));

    folder.Write("texts", StoreBytes([](CArchive& ar) {
        Op(ar, ArchiveOp::Text) << wxString();
        Op(ar, ArchiveOp::Text) << wxString::FromUTF8("Aufnahme \xC3\xBC \xE2\x82\xAC \xF0\x9F\x8E\xA5");
        Op(ar, ArchiveOp::Text) << wxString('x', 300);
    }));

    // The forms the archive reads but no longer writes.
    std::vector<BYTE> older = {static_cast<BYTE>(ArchiveOp::Text), 5, 'L', 0xE4, 'n', 'g', 'e'};
    older.push_back(static_cast<BYTE>(ArchiveOp::Time));
    PutLE(older, 0x7FFFFFFF, 4);
    older.push_back(static_cast<BYTE>(ArchiveOp::DibValue));
    const std::vector<BYTE> oldPicture = OldPictureForm();
    older.insert(older.end(), oldPicture.begin(), oldPicture.end());
    folder.Write("older_forms", older);

    CDirSpec videos = Directory("/home/user/Videos/Vantyra Videos");
    CDirSpec favorites = Directory("/home/user/Videos/Vantyra Videos/Favorites");
    CFileSpec recording = FileName("Vantyr 2024-05-01 10-00-00.wmv");
    folder.Write("objects", StoreBytes([&](CArchive& ar) {
        Op(ar, ArchiveOp::AnyObject).WriteObject(&videos);
        Op(ar, ArchiveOp::DirSpecObject).WriteObject(&favorites);  // the class by reference
        Op(ar, ArchiveOp::DirSpecObject).WriteObject(&videos);     // the object by reference
        Op(ar, ArchiveOp::FileSpecObject).WriteObject(&recording);
        Op(ar, ArchiveOp::AnyObject).WriteObject(nullptr);
    }));

    CPathSpec path;
    path.Set(videos, recording);
    folder.Write("values", StoreBytes([&](CArchive& ar) {
        Op(ar, ArchiveOp::DirSpecValue);
        videos.Serialize(ar);
        Op(ar, ArchiveOp::FileSpecValue);
        recording.Serialize(ar);
        Op(ar, ArchiveOp::PathSpecValue);
        path.Serialize(ar);
    }));

    Common::CGDib picture = Picture();
    Common::CGDib empty;
    folder.Write("pictures", StoreBytes([&](CArchive& ar) {
        Op(ar, ArchiveOp::DibObject).WriteObject(&picture);
        Op(ar, ArchiveOp::DibValue);
        empty.Serialize(ar);
        Op(ar, ArchiveOp::AnyObject).WriteObject(&picture);
    }));
}

}  // namespace fuzzseeds
