#include <clocale>
#include <cstdio>
#include <limits>

#include <gtest/gtest.h>

#include "platform/core/text.h"

namespace {

TEST(Text, Utf16RoundTripIncludingCharactersAboveTheBasicPlane)
{
    const wxString samples[] = {wxString(), wxString("plain"), wxString::FromUTF8("Gr\xC3\xBC\xC3\x9F" "e"),
                                wxString::FromUTF8("clip \xF0\x9F\x8E\xA5 take")};
    for (const wxString& s : samples) {
        std::u16string units = text::ToUtf16(s);
        EXPECT_EQ(text::FromUtf16(units), s);
        EXPECT_EQ(text::Utf16Length(s), units.size());
    }
    std::u16string camera = text::ToUtf16(wxString::FromUTF8("\xF0\x9F\x8E\xA5"));
    ASSERT_EQ(camera.size(), 2u);
    EXPECT_EQ(camera[0], 0xD83C);
    EXPECT_EQ(camera[1], 0xDFA5);
}

TEST(Text, UnpairedSurrogatesBecomeReplacementCharacters)
{
    std::u16string broken = {u'a', char16_t(0xD800), u'b', char16_t(0xDC00)};
    EXPECT_EQ(text::FromUtf16(broken), wxString::FromUTF8("a\xEF\xBF\xBD" "b\xEF\xBF\xBD"));
}

TEST(Text, Latin1FallbackMapsEveryByte)
{
    std::string bytes = "caf\xE9";
    EXPECT_EQ(text::FromLatin1(bytes), wxString::FromUTF8("caf\xC3\xA9"));
}

TEST(Text, NumbersIgnoreTheProcessLocale)
{
    // A locale with a decimal comma, in which the C functions would write
    // "1,500000". tools/install-deps generates it; without it the test would
    // prove nothing.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    std::string saved = previous ? previous : "C";
    ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr)
        << "locale de_DE.UTF-8 is missing: run tools/install-deps";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    EXPECT_STREQ(probe, "1,5") << "the locale does not write a decimal comma";
    EXPECT_EQ(text::FormatNumber(1.5, 6), "1.500000");
    EXPECT_EQ(text::FormatNumber(-0.25, 2), "-0.25");
    double value = 0;
    EXPECT_TRUE(text::ParseNumber(" 2.75 ", &value));
    EXPECT_DOUBLE_EQ(value, 2.75);
    EXPECT_FALSE(text::ParseNumber("2,75", &value));
    EXPECT_FALSE(text::ParseNumber("", &value));
    long long n = 0;
    EXPECT_TRUE(text::ParseInteger("+42", &n));
    EXPECT_EQ(n, 42);
    EXPECT_FALSE(text::ParseInteger("42x", &n));
    std::setlocale(LC_NUMERIC, saved.c_str());
}

}  // namespace

namespace {

// Stored settings are parsed with these: a text that is no finite decimal
// number must be refused, never handed on as NaN or infinity.
TEST(Text, ParsingRefusesWhatIsNoFiniteDecimalNumber)
{
    for (const char* bad : {"nan", "NAN", "-nan", "inf", "-inf", "+infinity", "+-5", "++5", "1e999", "0x10", "+"}) {
        double value = 7;
        EXPECT_FALSE(text::ParseNumber(bad, &value)) << bad;
        EXPECT_EQ(value, 7) << bad;
    }
    for (const char* bad : {"+-5", "--5", "0x10", "9223372036854775808"}) {
        long long n = 7;
        EXPECT_FALSE(text::ParseInteger(bad, &n)) << bad;
        EXPECT_EQ(n, 7) << bad;
    }
    double value = 0;
    EXPECT_TRUE(text::ParseNumber("-1.5e3", &value));
    EXPECT_EQ(value, -1500);
    long long n = 0;
    EXPECT_TRUE(text::ParseInteger("-9223372036854775808", &n));
    EXPECT_EQ(n, std::numeric_limits<long long>::min());
}

}  // namespace
