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

// Outside bytes decode by one rule: each maximal ill-formed subpart becomes
// one U+FFFD, and nothing beyond U+10FFFF ever reaches a text (the toolkit
// asserts when it encodes such a character again).
TEST(Text, Utf8IsDecodedStrictlyWithOneReplacementPerIllFormedSubpart)
{
    struct Case {
        std::string bytes;
        std::u32string characters;
        bool wellFormed;
    };
    const Case cases[] = {
        {"plain", U"plain", true},
        {"\xC3\xBC\xE2\x82\xAC\xF0\x9F\x8E\xA5", U"\u00FC\u20AC\U0001F3A5", true},
        {"\xF4\x8F\xBF\xBF", U"\U0010FFFF", true},
        {std::string("a\0b", 3), std::u32string(U"a\0b", 3), true},
        // Above U+10FFFF: the toolkit's decoder lets these through.
        {"x\xF4\x9F\x8E\xA5y", U"x\uFFFD\uFFFD\uFFFD\uFFFDy", false},
        {"\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD", false},
        {"\xF5\x80\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD", false},
        // Overlong forms and encoded surrogates.
        {"\xC0\xAF", U"\uFFFD\uFFFD", false},
        {"\xE0\x80\xAF", U"\uFFFD\uFFFD\uFFFD", false},
        {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD", false},
        // A sequence cut short counts once, whatever follows it.
        {"\xE2\x82z", U"\uFFFDz", false},
        {"\xF0\x9F\x8E", U"\uFFFD", false},
        {"\x80\xBF", U"\uFFFD\uFFFD", false},
        {"\xFF", U"\uFFFD", false},
    };
    for (const Case& c : cases) {
        const wxString decoded = text::FromUtf8(c.bytes);
        std::u32string characters;
        for (wxUniChar ch : decoded)
            characters += static_cast<char32_t>(ch.GetValue());
        EXPECT_EQ(characters, c.characters) << c.bytes;
        EXPECT_EQ(text::IsWellFormedUtf8(c.bytes), c.wellFormed) << c.bytes;
        // What was decoded encodes again without any assertion.
        EXPECT_EQ(text::FromUtf8(text::ToUtf8(decoded)), decoded) << c.bytes;
    }
}

// A text that came in by another way (the toolkit's lax decoder) still
// encodes: characters that are no scalar value become U+FFFD in every form.
TEST(Text, CharactersThatAreNoScalarValueEncodeAsReplacementCharacters)
{
    wxString text = "a";
    text.append(wxUniChar(static_cast<wxUint32>(0x110000)));
    text.append(wxUniChar(static_cast<wxUint32>(0xD800)));
    text += "b";
    EXPECT_EQ(text::ToUtf8(text), "a\xEF\xBF\xBD\xEF\xBF\xBD" "b");
    EXPECT_EQ(text::ToUtf16(text), (std::u16string{u'a', 0xFFFD, 0xFFFD, u'b'}));
    EXPECT_EQ(text::Utf16Length(text), 4u);
    EXPECT_EQ(text::ToValidText(text), text::FromUtf8("a\xEF\xBF\xBD\xEF\xBF\xBD" "b"));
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
