/*
 * Tests the text helpers. ExpandFileNameMacros fills in user and host names, then time codes,
 * turns characters a file name cannot hold into '-', and empties results longer than 127 UTF-16
 * units. The file also covers ReplaceMacro, environment expansion in %NAME%, $NAME and ${NAME}
 * forms, command-line splitting, conversions, numbered file names, and temporary sound file names
 * in a private folder. Expanded asserts that the expansion reports success, so each case only
 * compares the text.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <regex>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/common/temp_folder.h"
#include "foundation/common/text_routines.h"
#include "platform/core/text.h"

namespace {

wxString Expanded(const wxString& pattern)
{
    wxString text = pattern;
    EXPECT_TRUE(ExpandFileNameMacros(text));
    return text;
}

std::string Utf8(const wxString& s) { return text::ToUtf8(s); }

TEST(ExpandFileNameMacros, FillsNamesOnceThenTimeCodesAndCleansTheResult)
{
    // The expected strings are built from these values, so each must be non-empty for the
    // comparisons to mean anything.
    const wxString user = GetLoginUserName(), host = GetComputerHostName();
    ASSERT_FALSE(user.empty());
    ASSERT_FALSE(host.empty());
    char year[8];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(year, sizeof(year), "%Y", &local);

    // %user is replaced by the login name and %Y by the four-digit local year.
    EXPECT_EQ(Expanded(wxS("%user rec %Y")), user + wxS(" rec ") + year);
    // Lower-case token; the second occurrence is no name but the century code %C.
    EXPECT_EQ(Expanded(wxS("%comp/%COMP")), host + wxS("-") + wxString(year).substr(0, 2) + wxS("OMP"));
    // The ':' between the hour and minute codes becomes '-', giving text such as HH-MM.
    EXPECT_TRUE(std::regex_match(Utf8(Expanded(wxS("%H:%M"))), std::regex("[0-2][0-9]-[0-5][0-9]")));
    // Characters a file name cannot hold; "%%" is a literal '%'; a '%' without code.
    EXPECT_EQ(Expanded(wxS("a/b\\c:d%%e")), "a-b-c-d-e");
    // A '%' followed by a character with no code becomes '-', and the character is kept.
    EXPECT_EQ(Expanded(wxS("50%Q")), "50-Q");
    EXPECT_EQ(Expanded(wxString()), "");
}

TEST(ExpandFileNameMacros, ResultsLongerThan127CharactersBecomeEmpty)
{
    // 127 characters is the longest result that is kept.
    EXPECT_EQ(Expanded(wxString('x', 127)), wxString('x', 127));
    EXPECT_EQ(Expanded(wxString('x', 128)), "");
    wxString years;
    for (int i = 0; i < 32; ++i)
        years += wxS("%Y");  // 64 characters before, 128 after formatting
    // The limit applies after time codes are expanded: a 64-character pattern grows to 128
    // characters and is emptied.
    EXPECT_EQ(Expanded(years), "");
}

// The limit counts UTF-16 units: a character above U+FFFF takes two.
TEST(ExpandFileNameMacros, TheLimitCountsUtf16UnitsNotCharacters)
{
    // A length of 1 shows wxString counts this as one character, so the 127 limit has to be
    // counted separately in UTF-16 units.
    const wxString clef = text::FromUtf16(u"\U0001D11E");  // one character, two units
    ASSERT_EQ(clef.length(), 1u);
    auto repeated = [](const wxString& piece, int times) {
        wxString out;
        for (int i = 0; i < times; ++i)
            out += piece;
        return out;
    };
    struct Case {
        const char* name;
        wxString pattern;
        bool kept;
    };
    // The four cases sit on either side of the limit: 126 and 127 units are kept, 128 units are
    // emptied.
    const Case cases[] = {
        {"63 wide characters: 126 units", repeated(clef, 63), true},
        {"63 wide and one narrow: 127 units", repeated(clef, 63) + wxS("x"), true},
        {"64 wide characters: 128 units", repeated(clef, 64), false},
        {"63 wide and two narrow: 128 units", repeated(clef, 63) + wxS("xy"), false},
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE adds the case name to any failure message from the loop body.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Expanded(c.pattern), c.kept ? c.pattern : wxString());
    }
}

TEST(ReplaceMacro, ReplacesTheFirstOccurrenceInAnyCase)
{
    struct Case {
        const char *text, *token, *value, *result;
        BOOL found;
    };
    // The token matches in any case, and only the first match is replaced. "%outdir" is filled in
    // while the later "%OutDir" stays, and the value is inserted verbatim, quotes included.
    const Case cases[] = {
        {"copy %outdir to %OutDir", "%OutDir", "/v", "copy /v to %OutDir", TRUE},
        {"%OUTPATH", "%OutPath", "\"/a b/c.wmv\"", "\"/a b/c.wmv\"", TRUE},
        {"nothing here", "%OutDir", "/v", "nothing here", FALSE},
        {"", "%OutDir", "/v", "", FALSE},
    };
    for (const Case& c : cases) {
        wxString text = c.text;
        EXPECT_EQ(ReplaceMacro(text, c.token, c.value), c.found) << c.text;
        EXPECT_EQ(text, c.result) << c.text;
    }
}

TEST(ExpandEnvironmentString, ExpandsSetVariablesAndKeepsEverythingElse)
{
    ::setenv("VANTYRA_TEST_ONE", "one", 1);
    ::setenv("VANTYRA_TEST_SPACE", "/tmp/a b", 1);
    ::unsetenv("VANTYRA_TEST_UNSET");
    // Time codes such as %m are not variable names and pass through unchanged. A lone '%' before a
    // real %NAME% does not block it, unset variables stay literal in all three forms, and
    // malformed references are left as written.
    const std::pair<const char*, const char*> cases[] = {
        {"%VANTYRA_TEST_ONE%", "one"},
        {"%vantyra_test_one%", "%vantyra_test_one%"},  // names are case-sensitive here
        {"$VANTYRA_TEST_ONE/x", "one/x"},
        {"${VANTYRA_TEST_ONE}x", "onex"},
        {"%m-%d-%y at %I.%M %p", "%m-%d-%y at %I.%M %p"},
        {"%m-%VANTYRA_TEST_ONE%", "%m-one"},
        {"%VANTYRA_TEST_UNSET% $VANTYRA_TEST_UNSET ${VANTYRA_TEST_UNSET}",
         "%VANTYRA_TEST_UNSET% $VANTYRA_TEST_UNSET ${VANTYRA_TEST_UNSET}"},
        {"100% sure, $5, $, ${}, %%", "100% sure, $5, $, ${}, %%"},
    };
    for (const auto& [input, output] : cases) {
        // The result is preset so the test shows it is overwritten, not appended to.
        wxString result = wxS("stale");
        EXPECT_TRUE(ExpandEnvironmentString(input, result));
        EXPECT_EQ(result, output) << input;
    }
}

TEST(SplitCommandLine, SplitsIntoProgramAndArgumentsWithoutCuttingPaths)
{
    ::setenv("VANTYRA_TEST_ONE", "one", 1);
    struct Case {
        const char* command;
        const char* program;
        std::vector<const char*> arguments;
        BOOL hasOperator;
    };
    // Quotes keep spaces inside one word and are removed. Runs of spaces and tabs separate words.
    // An unquoted '>' or '|' reports an operator but stays in its argument, while quoted ones do
    // not count. '^' escapes the next character and is dropped, variables are expanded, "" gives
    // an empty argument, and an empty command gives an empty program and no arguments.
    const Case cases[] = {
        {"\"/opt/My Tools/run\" -x", "/opt/My Tools/run", {"-x"}, FALSE},
        {"/usr/bin/player --play \"/home/a b/c.wmv\"", "/usr/bin/player", {"--play", "/home/a b/c.wmv"}, FALSE},
        {"notepad.exe /p a.txt", "notepad.exe", {"/p", "a.txt"}, FALSE},
        {"  tool   a\tb  ", "tool", {"a", "b"}, FALSE},
        {"tool>out.txt", "tool", {">out.txt"}, TRUE},
        {"tool a|b", "tool", {"a|b"}, TRUE},
        {"echo \"a|b & c\"", "echo", {"a|b & c"}, FALSE},
        {"echo a^&b", "echo", {"a&b"}, FALSE},
        {"$VANTYRA_TEST_ONE %VANTYRA_TEST_ONE%", "one", {"one"}, FALSE},
        {"prog \"\"", "prog", {""}, FALSE},
        {"", "", {}, FALSE},
    };
    for (const Case& c : cases) {
        // Both outputs are preset, so the expected values show that each call clears them first.
        wxString program = wxS("stale");
        std::vector<wxString> arguments{wxS("stale")};
        EXPECT_EQ(SplitCommandLine(c.command, program, arguments), c.hasOperator) << c.command;
        EXPECT_EQ(program, c.program) << c.command;
        std::vector<wxString> expected(c.arguments.begin(), c.arguments.end());
        EXPECT_EQ(arguments, expected) << c.command;
    }
}

TEST(TextRoutines, ConversionsAndConstantTexts)
{
    EXPECT_EQ(ReplaceSpacesWithUnderscores(wxS(" a b  c ")), "_a_b__c_");
    // The string holds one character of each UTF-8 length from two to four bytes, so the round
    // trip covers every multi-byte form.
    const wxString mixed = wxString::FromUTF8("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_EQ(WideToUtf8(mixed), "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_EQ(WideToAnsi(wxS("https://example.test/?q=1")), "https://example.test/?q=1");
    EXPECT_EQ(WideToUtf8(wxString()), "");
    EXPECT_EQ(GetRecordingFileFilter(), "Screen Recordings (*.wmv)|*.wmv||");
    EXPECT_EQ(GetDefaultFileNamePrefix(), "Vantyr");
}

TEST(NumberedNames, TitlesHaveAtLeastThreeDigitsAndPathsKeepFolderAndExtension)
{
    // The number follows a space and is padded with leading zeros to three digits; 1000 shows that
    // wider numbers are not cut.
    EXPECT_EQ(NumberedFileTitle("Vantyr 12-05-26", 1), "Vantyr 12-05-26 001");
    EXPECT_EQ(NumberedFileTitle("Vantyr 12-05-26", 42), "Vantyr 12-05-26 042");
    EXPECT_EQ(NumberedFileTitle("x", 999), "x 999");
    EXPECT_EQ(NumberedFileTitle("x", 1000), "x 1000");
    struct Case {
        const char* path;
        unsigned number;
        const char* numbered;
    } cases[] = {
        {"/v/Rec.wmv", 2, "/v/Rec 002.wmv"},
        {"/v/a.b.wmv", 1, "/v/a.b 001.wmv"},
        {"/v.d/Rec", 3, "/v.d/Rec 003"},
        {"/v/.wmv", 1, "/v/.wmv 001"},
        {"Rec.wmv", 10, "Rec 010.wmv"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NumberedFilePath(c.path, c.number), c.numbered) << c.path;
}

TEST(MakeTempSoundFileName, GivesAFreeNameInThePrivateFolderAndLeavesNoFile)
{
    const wxString folder = GetPrivateTempFolder();
    ASSERT_FALSE(folder.empty());
    struct stat st{};
    ASSERT_EQ(::stat(Utf8(folder).c_str(), &st), 0);
    // Only the permission bits are compared: the private folder must be owner-only.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    const wxString name = MakeTempSoundFileName();
    ASSERT_TRUE(name.StartsWith(folder + wxS("/~ZKV"))) << Utf8(name);
    // The name is the folder, "/~ZKV", one to five digits and ".SND".
    EXPECT_TRUE(std::regex_match(Utf8(name.substr(folder.length())), std::regex("/~ZKV[0-9]{1,5}\\.SND")));
    // access failing with F_OK shows that no file exists under the name, so the call reserved
    // nothing on disk.
    EXPECT_NE(::access(Utf8(name).c_str(), F_OK), 0);
}

}  // namespace
