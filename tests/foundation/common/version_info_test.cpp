/*
 * Tests CVersionInfo. Load reads the program's own version resource, while LoadFromBlock parses a
 * block that BuildVersionBlock makes in memory from a VersionBlockSpec. That lets the tests vary
 * the translation list and string table key, and damage the bytes. Reset clears every field
 * checked here along with m_bLoaded, and a refused block leaves m_bLoaded false. Damaged blocks
 * must be refused or read only within their bounds, and an empty block or resource lookup yields
 * nothing.
 */
#include <vector>

#include <gtest/gtest.h>

#include "foundation/common/version_info.h"
#include "platform/resources/resources.h"

namespace {

TEST(VersionInfo, ReadsTheProgramsOwnVersionBlock)
{
    CVersionInfo info;
    ASSERT_TRUE(info.Load());
    EXPECT_TRUE(info.m_bLoaded);
    // This is the signature value of the fixed file information structure in the version block
    // format.
    EXPECT_EQ(info.m_fixedInfo.dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(info.m_fixedInfo.dwFileVersionMS, 0x00030004u);
    EXPECT_EQ(info.m_fixedInfo.dwFileVersionLS, 0u);
    EXPECT_EQ(info.m_fixedInfo.dwProductVersionMS, 0x00030004u);
    // The language sits in the high word and the code page in the low word, the same digits as the
    // string table key 040904B0.
    EXPECT_EQ(info.m_dwTranslation, 0x040904B0u);
    EXPECT_EQ(info.m_strLanguageName, "English (United States)");
    EXPECT_EQ(info.m_strInternalName, "Vantyra");
    EXPECT_EQ(info.m_strProductName, "Korvel Vantyra");
    EXPECT_EQ(info.m_strProductVersion, "3.4.0");
    EXPECT_EQ(info.m_strFileVersion, "3.4.0.0");
    EXPECT_EQ(info.m_strCompanyName, "Korvel");
    EXPECT_FALSE(info.m_strLegalCopyright.empty());
    EXPECT_FALSE(info.m_strFileDescription.empty());
    EXPECT_FALSE(info.m_strOriginalFilename.empty());
    EXPECT_TRUE(info.m_strComments.empty());
    EXPECT_TRUE(info.m_strSpecialBuild.empty());

    info.Reset();
    EXPECT_FALSE(info.m_bLoaded);
    EXPECT_TRUE(info.m_strProductName.empty());
    EXPECT_EQ(info.m_fixedInfo.dwSignature, 0u);
}

VersionBlockSpec SampleSpec()
{
    VersionBlockSpec spec;
    // From these numbers the fixed info gets MS 0x00010002 and LS 0x00030004, which are checked
    // below.
    spec.fixed = MakeFixedFileInfo(1, 2, 3, 4);
    // Only the first translation matches the string table key, which shows the first entry decides
    // the table read.
    spec.translations = {{0x0409, 0x04B0}, {0x0407, 0x04E4}};
    spec.stringTableKey = u"040904B0";
    // Comments is present but empty, and CompanyName is absent; both must read as empty. The
    // non-ASCII character checks the UTF-16 conversion.
    spec.strings = {{u"ProductName", u"P\u00e9 name"}, {u"Comments", u""}, {u"InternalName", u"In"}};
    return spec;
}

TEST(VersionInfo, TakesTheFirstTranslationsTableAndLeavesMissingTextsEmpty)
{
    CVersionInfo info;
    ASSERT_TRUE(info.LoadFromBlock(BuildVersionBlock(SampleSpec())));
    EXPECT_EQ(info.m_fixedInfo.dwFileVersionMS, 0x00010002u);
    EXPECT_EQ(info.m_fixedInfo.dwFileVersionLS, 0x00030004u);
    EXPECT_EQ(info.m_dwTranslation, 0x040904B0u);
    EXPECT_EQ(info.m_strProductName, wxString::FromUTF8("P\xC3\xA9 name"));
    EXPECT_EQ(info.m_strInternalName, "In");
    EXPECT_TRUE(info.m_strComments.empty());
    EXPECT_TRUE(info.m_strCompanyName.empty());
}

TEST(VersionInfo, WithoutTranslationListReadsTheUsEnglish1252Table)
{
    VersionBlockSpec spec = SampleSpec();
    // With no translation list, the fallback table for language 0409 and code page 04E4 is looked
    // up. The sample table is keyed 040904B0, so no strings are found and the translation stays 0.
    spec.translations.clear();
    CVersionInfo info;
    ASSERT_TRUE(info.LoadFromBlock(BuildVersionBlock(spec)));
    EXPECT_TRUE(info.m_strProductName.empty());  // its table is 040904B0, not the fallback
    EXPECT_EQ(info.m_dwTranslation, 0u);
    EXPECT_TRUE(info.m_strLanguageName.empty());

    spec.stringTableKey = u"040904e4";  // keys compare without regard to case
    ASSERT_TRUE(info.LoadFromBlock(BuildVersionBlock(spec)));
    // No translation entry exists, so the language name stays empty even though the table was
    // found.
    EXPECT_EQ(info.m_strInternalName, "In");
    EXPECT_TRUE(info.m_strLanguageName.empty());
}

TEST(VersionInfo, DamagedBlocksAreRefusedOrReadWithinTheirBounds)
{
    const std::vector<BYTE> good = BuildVersionBlock(SampleSpec());
    CVersionInfo info;
    // Every truncation: the root length no longer fits.
    for (size_t n = 0; n < good.size(); ++n) {
        std::vector<BYTE> cut(good.begin(), good.begin() + n);
        EXPECT_FALSE(info.LoadFromBlock(cut)) << n;
        EXPECT_FALSE(info.m_bLoaded);
    }
    // Every length and value-length word set to extreme values, anywhere in
    // the block: whatever is read must come from inside it (checked under the
    // address sanitizer build), and the root still answers or is refused.
    for (size_t at = 0; at + 1 < good.size(); at += 2) {
        for (WORD bad : {WORD{0}, WORD{1}, WORD{7}, WORD{0x7FFF}, WORD{0xFFFF}}) {
            std::vector<BYTE> damaged = good;
            damaged[at] = static_cast<BYTE>(bad & 0xFF);
            damaged[at + 1] = static_cast<BYTE>(bad >> 8);
            // The return value is ignored; only reads staying inside the block matter. A loaded
            // result cannot hold a product name longer than the block itself.
            info.LoadFromBlock(damaged);
            if (info.m_bLoaded) {
                EXPECT_LE(info.m_strProductName.length(), good.size());
            }
        }
    }
}

TEST(VersionInfo, EmptyBlockIsNoVersionInformation)
{
    CVersionInfo info;
    EXPECT_FALSE(info.LoadFromBlock({}));
    std::span<const BYTE> value;
    // Querying the root "\\" of an empty block fails and reports no value.
    EXPECT_FALSE(VerQueryValue({}, u"\\", &value));
    // A known id with the wrong type and an unknown id both give an empty span.
    EXPECT_TRUE(FindResource(kVersionResourceId, "PNG").empty());
    EXPECT_TRUE(FindResource(999999, kResourceTypePng).empty());
}

}  // namespace
