// Reading path and picture objects from archive bytes in a program that uses
// their classes nowhere else: creation by class name must depend on the
// foundation's startup object, not on which object files the link kept.
// Neither path_spec.h nor bitmap.h is included here on purpose.

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/common/foundation_startup.h"
#include "platform/image/png_codec.h"
#include "platform/messages/message_layer_startup.h"
#include "platform/object/archive.h"

namespace {

// Archive bytes of one object of a class seen for the first time: the new
// class tag, its schema and name, then the fields as the class writes them.
std::vector<BYTE> NewObjectBytes(const char* className, WORD schema, const std::function<void(CArchive&)>& fields)
{
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    const WORD length = static_cast<WORD>(std::strlen(className));
    ar << static_cast<WORD>(0xFFFF) << schema << length;
    ar.Write(className, length);
    fields(ar);
    ar.Close();
    return file.Detach();
}

std::vector<BYTE> PngOfTwoPixels()
{
    const std::uint32_t pixels[] = {0xFFFF0000u, 0xFF00FF00u};
    return image::EncodePng(pixels, 2, 1, true);
}

struct ArchivedObject {
    const char* className;
    std::vector<BYTE> bytes;
};

std::vector<ArchivedObject> ArchivedObjects()
{
    const std::vector<BYTE> png = PngOfTwoPixels();
    return {
        {"CDirSpec", NewObjectBytes("CDirSpec", 0, [](CArchive& ar) { ar << wxString() << wxString(wxS("/home/ann/Videos")); })},
        {"CFileSpec", NewObjectBytes("CFileSpec", 0,
                                     [](CArchive& ar) {
                                         ar << wxString(wxS("clip.wmv")) << CTime(1700000000) << CTime(1600000000)
                                            << static_cast<LONG>(4096) << static_cast<DWORD>(0x20);
                                     })},
        {"CGDib", NewObjectBytes("CGDib", 1,
                                 [&](CArchive& ar) {
                                     ar << static_cast<WORD>(3) << static_cast<DWORD>(1)
                                        << static_cast<DWORD>(png.size());
                                     ar.Write(png.data(), static_cast<UINT>(png.size()));
                                 })},
    };
}

// Reads the object and writes it again: the same bytes show that its fields
// were read. Nothing when reading it throws the archive's exception.
std::optional<std::vector<BYTE>> ReadAndWriteAgain(const std::vector<BYTE>& bytes, CArchiveException::Cause* cause)
{
    std::unique_ptr<CObject> object;
    try {
        CMemFile in;
        in.Attach(std::vector<BYTE>(bytes));
        CArchive ar(&in, CArchive::load);
        object.reset(ar.ReadObject(nullptr));
    } catch (const CArchiveException& e) {
        *cause = e.m_cause;
        return std::nullopt;
    }
    CMemFile out;
    CArchive ar(&out, CArchive::store);
    ar.WriteObject(object.get());
    ar.Close();
    return out.Detach();
}

TEST(FoundationStartup, ReadingObjectsByClassNameNeedsTheStartedLibraryOnly)
{
    CMessageLayerStartup messageLayer;
    for (const ArchivedObject& archived : ArchivedObjects()) {
        SCOPED_TRACE(archived.className);
        CArchiveException::Cause cause = CArchiveException::none;
        EXPECT_FALSE(ReadAndWriteAgain(archived.bytes, &cause)) << "created by name before the library started";
        EXPECT_EQ(cause, CArchiveException::badClass);
        {
            CFoundationStartup foundation;
            const std::optional<std::vector<BYTE>> again = ReadAndWriteAgain(archived.bytes, &cause);
            ASSERT_TRUE(again.has_value());
            EXPECT_EQ(*again, archived.bytes);
        }
        cause = CArchiveException::none;
        EXPECT_FALSE(ReadAndWriteAgain(archived.bytes, &cause)) << "still created by name after the library stopped";
        EXPECT_EQ(cause, CArchiveException::badClass);
    }
}

TEST(FoundationStartup, OneAtATime)
{
    CMessageLayerStartup messageLayer;
    CFoundationStartup foundation;
    EXPECT_THROW(CFoundationStartup second, std::logic_error);
}

// The ctest entry runs this program with DISPLAY unset; the common library
// needs no display, and this program loads no display library (checked by
// its own ctest entry).
TEST(FoundationStartup, RunsWithoutADisplay)
{
    EXPECT_EQ(std::getenv("DISPLAY"), nullptr);
    CMessageLayerStartup messageLayer;
    CFoundationStartup foundation;
}

}  // namespace
