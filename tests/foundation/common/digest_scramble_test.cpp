/*
 * Tests the MD5 digest of text and the scrambling of text with a key. Text is digested as its
 * UTF-16 little-endian code units, so digests are compared with OfBytes over hand-written unit
 * bytes. Scrambling is checked against known cipher bytes, for being its own inverse and keeping
 * the length, for the default key that an empty key stands for, and for how key and text units are
 * reduced to bytes.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/common/md5_hash.h"
#include "foundation/common/scramble.h"
#include "platform/core/text.h"

namespace {

std::string Hex(const std::array<BYTE, CMD5Hash::kSize>& digest)
{
    // Lower-case hex with the high nibble of each byte first, two characters per byte.
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (BYTE b : digest) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

TEST(MD5Hash, DigestsTheTextsUtf16LittleEndianUnits)
{
    EXPECT_EQ(Hex(CMD5Hash(wxString()).GetDigest()), "d41d8cd98f00b204e9800998ecf8427e");
    // "abc" as the six bytes 61 00 62 00 63 00.
    const BYTE abcUnits[] = {0x61, 0, 0x62, 0, 0x63, 0};
    EXPECT_EQ(CMD5Hash(wxS("abc")), CMD5Hash::OfBytes(abcUnits));
    EXPECT_EQ(Hex(CMD5Hash(wxS("abc")).GetDigest()), "ce1473cf80c6b3fda8e3dfc006adc315");
    // The plain byte vector, to show OfBytes is the ordinary digest.
    const BYTE abc[] = {'a', 'b', 'c'};
    EXPECT_EQ(Hex(CMD5Hash::OfBytes(abc).GetDigest()), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(MD5Hash, CharactersOutsideTheBasicPlaneCountAsSurrogatePairs)
{
    // U+1F600 is D83D DE00 in UTF-16: bytes 3D D8 00 DE.
    const BYTE units[] = {0x3D, 0xD8, 0x00, 0xDE, 'x', 0};
    EXPECT_EQ(CMD5Hash(wxString(wxUniChar(0x1F600)) + wxS("x")), CMD5Hash::OfBytes(units));
    EXPECT_FALSE(CMD5Hash(wxS("abc")) == CMD5Hash(wxS("abd")));
}

// Widens each ASCII character to one UTF-16 unit, scrambles the units in place and keeps the low
// byte of each. Since key and text units all stay below 256, that byte holds the whole result.
std::vector<BYTE> Rc4Bytes(const std::string& key, const std::string& plain)
{
    std::u16string units(plain.begin(), plain.end());
    std::u16string keyUnits(key.begin(), key.end());
    ScrambleUnits(units, keyUnits);
    return std::vector<BYTE>(units.begin(), units.end());
}

TEST(ScrambleText, MatchesKnownRc4Vectors)
{
    struct Case {
        std::string key, plain;
        std::vector<BYTE> cipher;
    };
    const Case cases[] = {
        {"Key", "Plaintext", {0xBB, 0xF3, 0x16, 0xE8, 0xD9, 0x40, 0xAF, 0x0A, 0xD3}},
        {"Wiki", "pedia", {0x10, 0x21, 0xBF, 0x04, 0x20}},
        {"Secret", "Attack at dawn",
         {0x45, 0xA0, 0x1F, 0x64, 0x5F, 0xC3, 0x5B, 0x38, 0x35, 0x52, 0x54, 0x4B, 0x9B, 0xF5}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Rc4Bytes(c.key, c.plain), c.cipher) << c.key;
}

TEST(ScrambleText, IsItsOwnInverseAndKeepsTheLength)
{
    const wxString samples[] = {wxS("p@ssw\u00f6rd with spaces"), wxS("x"),
                                wxString(wxUniChar(0x1F600)) + wxS("\u20ac\uFFFD end")};
    // The empty key is run too, since it stands for the default key.
    for (const wxString& key : {wxString(wxS("Key")), wxString()}) {
        for (const wxString& original : samples) {
            wxString text = original;
            ScrambleText(text, key);
            EXPECT_NE(text, original);
            // Length in UTF-16 units, so the surrogate pair of U+1F600 counts as two units and
            // must stay two.
            EXPECT_EQ(text::Utf16Length(text), text::Utf16Length(original));
            ScrambleText(text, key);
            EXPECT_EQ(text, original);
        }
    }
    wxString empty;
    ScrambleText(empty, wxS("Key"));
    EXPECT_TRUE(empty.empty());
}

TEST(ScrambleText, EmptyKeyMeansTheDefaultKey)
{
    const wxString key = GetDefaultScrambleKey();
    // Only the shape is checked: 36 characters with hyphens in the four places of the 8-4-4-4-12
    // grouping.
    ASSERT_EQ(key.length(), 36u);
    for (size_t i : {8u, 13u, 18u, 23u})
        EXPECT_EQ(key[i], '-');

    wxString withDefault = wxS("secret value"), withEmpty = withDefault, withOther = withDefault;
    ScrambleText(withDefault, key);
    ScrambleText(withEmpty, wxString());
    EXPECT_EQ(withDefault, withEmpty);

    // Only the default key reads it back.
    ScrambleText(withOther, wxS("Key"));
    // Scrambling with a different key after the default one does not give the text back.
    ScrambleText(withEmpty, wxS("Key"));
    EXPECT_NE(withEmpty, wxS("secret value"));
    ScrambleText(withDefault, wxString());
    EXPECT_EQ(withDefault, wxS("secret value"));
}

TEST(ScrambleText, OnlyLowKeyBytesCountAndKeystreamEqualUnitsStay)
{
    wxString a = wxS("Plaintext"), b = a;
    ScrambleText(a, wxS("Key"));
    // Key units count only by their low byte: U+014B, U+0265 and U+0379 end in 0x4B, 0x65 and
    // 0x79, the bytes of K, e and y.
    ScrambleText(b, wxString(wxS("\u014B\u0265\u0379")));  // same low bytes as "Key"
    EXPECT_EQ(a, b);

    // The first keystream byte for "Key" is 'P' ^ 0xBB = 0xEB: a unit of that
    // value is left as it is, so no unit turns into 0.
    wxString same = wxString(wxUniChar(0xEB)) + wxS("b");
    ScrambleText(same, wxS("Key"));
    EXPECT_EQ(same[0].GetValue(), 0xEBu);
    EXPECT_NE(same[1].GetValue(), 'b');
    // The same key applied again restores both units, the one left as it was included.
    ScrambleText(same, wxS("Key"));
    EXPECT_EQ(same, wxString(wxUniChar(0xEB)) + wxS("b"));
}

}  // namespace
