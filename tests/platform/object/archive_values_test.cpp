// Byte forms of texts, times and numbers in an archive, and how malformed
// input is refused.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include <unistd.h>

#include "platform/core/text.h"
#include "tests/platform/object/archive_test_util.h"

namespace {

// A text of n UTF-16 units cycling through the letters.
wxString Letters(size_t n)
{
    // Unit i is 'a' + i % 26, so i = 26 gives 'a' again and i = 27 gives 'b'.
    std::u16string units(n, u'a');
    for (size_t i = 0; i < n; ++i)
        units[i] = static_cast<char16_t>(u'a' + i % 26);
    return text::FromUtf16(units);
}

struct TextCase {
    size_t length;
    std::vector<BYTE> prefix;
};

TEST(ArchiveText, LengthPrefixesAtEveryBoundary)
{
    // After the UTF-16 mark FF FE FF, lengths up to 254 take one byte. 0xFF escapes to a 16-bit
    // length (255 as FF 00, 65533 as FD FF). 0xFFFF there escapes again to a 32-bit length (65534
    // as FE FF 00 00).
    const TextCase cases[] = {
        {0, Bytes({0xFF, 0xFE, 0xFF, 0x00})},
        {254, Bytes({0xFF, 0xFE, 0xFF, 0xFE})},
        {255, Bytes({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0x00})},
        {65533, Bytes({0xFF, 0xFE, 0xFF, 0xFF, 0xFD, 0xFF})},
        {65534, Bytes({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00})},
        {65535, Bytes({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00})},
        {70000, Bytes({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00})},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.length);
        wxString value = Letters(c.length);
        std::vector<BYTE> expected = c.prefix;
        // Each letter is one UTF-16 unit, low byte first, so its high byte is 0.
        for (size_t i = 0; i < c.length; ++i)
            Append(expected, Bytes({'a' + static_cast<int>(i % 26), 0}));

        std::vector<BYTE> bytes = StoreBytes([&](CArchive& ar) { ar << value; });
        ASSERT_EQ(bytes, expected);

        wxString back;
        LoadBytes(bytes, [&](CArchive& ar) {
            ar >> back;
            // Nothing may be left over: the read takes exactly the prefix and the units.
            EXPECT_EQ(ar.GetRemainingLength(), 0u);
        });
        EXPECT_EQ(back, value);
    }
}

TEST(ArchiveText, CharacterOutsideTheBmpIsASurrogatePair)
{
    wxString value = wxString::FromUTF8("A\xF0\x9F\x98\x80");  // U+1F600
    std::vector<BYTE> bytes = StoreBytes([&](CArchive& ar) { ar << value; });
    // The mark, a length of 3 units, then 'A' and the surrogates 0xD83D and 0xDE00, each low byte
    // first.
    EXPECT_EQ(bytes, Bytes({0xFF, 0xFE, 0xFF, 0x03, 0x41, 0x00, 0x3D, 0xD8, 0x00, 0xDE}));
    wxString back;
    LoadBytes(bytes, [&](CArchive& ar) { ar >> back; });
    EXPECT_EQ(back, value);
}

TEST(ArchiveText, WithoutTheUtf16MarkTheTextIsEightBit)
{
    wxString back;
    // A length byte without the mark: 3 bytes follow, each taken as one character code, so 0xE9
    // comes back as the two-byte UTF-8 form in the expected value.
    LoadBytes(Bytes({0x03, 'a', 0xE9, 'b'}), [&](CArchive& ar) { ar >> back; });
    EXPECT_EQ(back, wxString::FromUTF8("a\xC3\xA9" "b"));

    // A 16-bit length in the 8-bit form.
    std::vector<BYTE> longForm = Bytes({0xFF, 0x2C, 0x01});
    // The 0xFF escapes to the WORD 0x012C, which is 300.
    longForm.insert(longForm.end(), 300, 'x');
    LoadBytes(longForm, [&](CArchive& ar) {
        ar >> back;
        EXPECT_EQ(ar.GetRemainingLength(), 0u);
    });
    EXPECT_EQ(back, wxString(300, 'x'));
}

TEST(ArchiveTime, SixtyFourBitFormAndOlderThirtyTwoBitForm)
{
    const LONGLONG later = 0x123456789LL;  // beyond 2038
    std::vector<BYTE> bytes = StoreBytes([&](CArchive& ar) { ar << CTime(later) << CTime(-5); });
    // Each time is the four marker bytes, then the 64-bit value little-endian; -5 is FB followed
    // by seven FF bytes.
    EXPECT_EQ(bytes, Bytes({0x0A, 0x00, 0x00, 0x80, 0x89, 0x67, 0x45, 0x23, 0x01, 0x00, 0x00, 0x00,  //
                            0x0A, 0x00, 0x00, 0x80, 0xFB, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    CTime a, b;
    LoadBytes(bytes, [&](CArchive& ar) { ar >> a >> b; });
    EXPECT_EQ(a.GetTime(), later);
    EXPECT_EQ(b.GetTime(), -5);

    // Any first value other than the marker is the time itself, signed.
    CTime c, d;
    // Two four-byte signed times without the marker, then one spare byte that must stay unread.
    LoadBytes(Bytes({0x00, 0x5E, 0xD0, 0xB2, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}), [&](CArchive& ar) {
        ar >> c >> d;
        EXPECT_EQ(ar.GetRemainingLength(), 1u);  // nothing further read for each field
    });
    // 0xB2D05E00 has its top bit set, so it reads as a negative LONG, not as a large unsigned
    // value.
    EXPECT_EQ(c.GetTime(), static_cast<LONG>(0xB2D05E00u));
    EXPECT_EQ(d.GetTime(), -1);
}

TEST(ArchiveNumbers, LittleEndianRoundTrip)
{
    std::vector<BYTE> bytes = StoreBytes([](CArchive& ar) {
        ar << BYTE(0x12) << WORD(0x3456) << DWORD(0x789ABCDEu) << LONG(-2) << LONGLONG(-3) << ULONGLONG(0x0102030405060708ull)
           << 1.5f << -2.25;
    });
    // Floating-point values are their IEEE bit patterns, low byte first: 1.5f is 3FC00000 and
    // -2.25 is C002000000000000.
    std::vector<BYTE> expected = Bytes({0x12, 0x56, 0x34, 0xDE, 0xBC, 0x9A, 0x78, 0xFE, 0xFF, 0xFF, 0xFF,
                                        0xFD, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                        0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01,
                                        0x00, 0x00, 0xC0, 0x3F,
                                        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0xC0});
    ASSERT_EQ(bytes, expected);
    LoadBytes(bytes, [](CArchive& ar) {
        BYTE b; WORD w; DWORD d; LONG l; LONGLONG ll; ULONGLONG ull; float f; double g;
        ar >> b >> w >> d >> l >> ll >> ull >> f >> g;
        EXPECT_EQ(b, 0x12);
        EXPECT_EQ(w, 0x3456);
        EXPECT_EQ(d, 0x789ABCDEu);
        EXPECT_EQ(l, -2);
        EXPECT_EQ(ll, -3);
        EXPECT_EQ(ull, 0x0102030405060708ull);
        EXPECT_EQ(f, 1.5f);
        EXPECT_EQ(g, -2.25);
    });
}

TEST(ArchiveCount, SixteenThirtyTwoAndSixtyFourBitForms)
{
    std::vector<BYTE> bytes = StoreBytes([](CArchive& ar) {
        // A count below 0xFFFF is one WORD. 0xFFFF itself is written as the WORD escape FFFF, then
        // a DWORD. 0x100000000 needs both escapes, FFFF and then FFFFFFFF, followed by a 64-bit
        // value.
        ar.WriteCount(5);
        ar.WriteCount(0xFFFF);
        ar.WriteCount(0x100000000ull);
    });
    EXPECT_EQ(bytes, Bytes({0x05, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                            0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00}));
}

// Each form reads back when the stream holds the elements it announces, and
// is refused when it is one byte short. The elements are a sparse real file,
// so the 64-bit form's 4 GiB cost no space.
TEST(ArchiveCount, EachFormReadsBackWhenItsElementsFollow)
{
    struct Case {
        const char* name;
        std::vector<BYTE> form;
        ULONGLONG count;
    };
    const Case cases[] = {
        {"16-bit", Bytes({0x05, 0x00}), 5},
        {"32-bit", Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}), 0xFFFF},
        {"64-bit", Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00}),
         0x100000000ull},
    };
    for (const Case& c : cases) {
        for (ULONGLONG shortBy : {0, 1}) {
            SCOPED_TRACE(std::string(c.name) + (shortBy ? ", one byte short" : ""));
            char path[] = "/tmp/vantyra-archive-XXXXXX";
            // The file is unlinked at once, so it disappears when its descriptor is closed, even
            // if the test fails.
            int fd = ::mkstemp(path);
            ASSERT_GE(fd, 0);
            ::unlink(path);
            CFile file(fd);
            file.Write(c.form.data(), static_cast<UINT>(c.form.size()));
            // Extending the length leaves a hole, so exactly count bytes follow the form, or one
            // fewer. A count needs at least that many bytes after it.
            file.SetLength(c.form.size() + c.count - shortBy);
            file.SeekToBegin();
            CArchive ar(&file, CArchive::load);
            if (shortBy == 0) {
                EXPECT_EQ(ar.ReadCount(), c.count);
                continue;
            }
            try {
                ar.ReadCount();
                ADD_FAILURE() << "no exception";
            } catch (const CArchiveException& e) {
                EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
            }
        }
    }
}

// Truncated input, and lengths that promise more than the stream holds, fail
// with endOfFile before anything is allocated or read past the end.
TEST(ArchiveMalformed, TextsAndTimesThatEndEarly)
{
    struct Case {
        const char* name;
        std::vector<BYTE> bytes;
    };
    // The 32-bit case announces 0xFFFFFFFE units in ten bytes. The 64-bit case announces
    // 0x7FFFFFFFFFFFFFFF units with two bytes behind them. The last case puts 0x80000000 after the
    // 8-bit form's escapes.
    const Case cases[] = {
        {"empty stream", {}},
        {"mark without length", Bytes({0xFF, 0xFE, 0xFF})},
        {"8-bit text shorter than its length", Bytes({0xC8, 'a', 'b', 'c'})},
        {"odd number of UTF-16 bytes", Bytes({0xFF, 0xFE, 0xFF, 0x02, 0x41, 0x00, 0x42})},
        {"32-bit length of 4 GiB in a 10-byte stream", Bytes({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF})},
        {"64-bit length", Bytes({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                 0xFF, 0xFF, 0xFF, 0x7F, 0x41, 0x00})},
        {"8-bit text with a 32-bit length", Bytes({0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x80, 'a'})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadBytes(c.bytes, [](CArchive& ar) {
            wxString s;
            try {
                ar >> s;
                ADD_FAILURE() << "no exception";
            } catch (const CArchiveException& e) {
                EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
            }
        });
    }

    // A time that stops after the marker, with only two of its eight bytes.
    LoadBytes(Bytes({0x0A, 0x00, 0x00, 0x80, 0x01, 0x02}), [](CArchive& ar) {
        CTime t;
        EXPECT_THROW(ar >> t, CArchiveException);
    });
}

// A count is checked against the bytes its elements need, so an array is
// never allocated for elements the stream cannot hold.
TEST(ArchiveMalformed, CountsThatPromiseMoreThanTheStreamHolds)
{
    struct Case {
        const char* name;
        std::vector<BYTE> bytes;
        ULONGLONG elementBytes;
        bool accepted;
    };
    // Every case except the last has these eight bytes after its count to measure against.
    std::vector<BYTE> eightBytes(8, 0x00);
    auto with = [&](std::vector<BYTE> form) {
        Append(form, eightBytes);
        return form;
    };
    // Count times element size is compared with what remains: 2 DWORDs need 8 bytes and fit, while
    // 3 need 12 and do not.
    const Case cases[] = {
        {"two DWORDs in eight bytes", with(Bytes({0x02, 0x00})), 4, true},
        {"three DWORDs in eight bytes", with(Bytes({0x03, 0x00})), 4, false},
        {"nine bytes in eight", with(Bytes({0x09, 0x00})), 1, false},
        {"element size 0 counts as 1", with(Bytes({0x09, 0x00})), 0, false},
        // 0x4000000000000001 DWORDs: a multiply would wrap to 4 bytes.
        {"count whose size wraps round",
         with(Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40})), 4, false},
        {"largest 64-bit count",
         with(Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})), 1, false},
        {"count without its bytes", Bytes({0xFF, 0xFF, 0x01}), 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadBytes(c.bytes, [&](CArchive& ar) {
            try {
                ar.ReadCount(c.elementBytes);
                EXPECT_TRUE(c.accepted) << "no exception";
            } catch (const CArchiveException& e) {
                EXPECT_FALSE(c.accepted);
                EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
            }
        });
    }
}

TEST(ArchiveMalformed, LyingLengthInARealFile)
{
    char path[] = "/tmp/vantyra-archive-XXXXXX";
    int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    // A UTF-16 text announcing 0x7FFFFFFE units in a ten-byte file on disk.
    std::vector<BYTE> bytes = Bytes({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0x7F});
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);

    CFile file;
    ASSERT_TRUE(file.Open(wxString::FromUTF8(path), CFile::modeRead));
    CArchive ar(&file, CArchive::load);
    wxString s;
    try {
        // As with memory files, a real file whose text length exceeds its size must fail with
        // endOfFile.
        ar >> s;
        ADD_FAILURE() << "no exception";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
    }
    ::unlink(path);
}

TEST(ArchiveModes, WrongDirectionIsRefused)
{
    CMemFile file;
    CArchive storing(&file, CArchive::store);
    DWORD d;
    // Reading from a storing archive throws.
    EXPECT_THROW(storing >> d, CArchiveException);
    // The storing archive is closed before the same file is opened again for loading.
    storing.Close();

    CArchive loading(&file, CArchive::load);
    try {
        // Writing to a loading archive reports readOnly as its cause.
        loading << DWORD(1);
        ADD_FAILURE() << "no exception";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::readOnly);
    }
}

}  // namespace
