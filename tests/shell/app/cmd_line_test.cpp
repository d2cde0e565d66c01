// The command-line tokenizer, the switch parser with the program's table, the
// warning and "config" handling of a parse, and the joining of the program's
// arguments into the line the parser reads.

#include <filesystem>
#include <fstream>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/exceptions.h"
#include "shell/app/cmd_line.h"
#include "shell/app/cmd_line_join.h"
#include "shell/app/cmd_line_options.h"
#include "shell/app/rec_app_cmd_line.h"

namespace {

// Collects only the indexes below GetCount, so the end marker that follows the tokens (next test)
// is never part of the result.
std::vector<wxString> Tokens(const wxString& text)
{
    CCommandLine line(text);
    std::vector<wxString> tokens;
    for (int i = 0; i < line.GetCount(); ++i)
        tokens.push_back(line.GetArg(i));
    return tokens;
}

// The message of a parse that must fail (the header of the usage text).
wxString ParseError(CCmdLineOptions& options, const wxString& text)
{
    // Parse reports a bad line by throwing CCmdLineException; only the first line of its text is
    // kept, which is the header before the usage table and still ends in '\r' because the text
    // breaks lines with "\r\n" (compare the warning checked in
    // ConfigIsImportedEvenWhenALaterSwitchIsBad). A parse that does not throw returns "(parsed)",
    // so success and failure cases can share one table.
    wxString out;
    try {
        options.Parse(CCommandLine(text), out);
    } catch (const CCmdLineException& error) {
        return error.GetText().BeforeFirst('\n');
    }
    return "(parsed)";
}

struct TokenCase {
    const char* text;
    std::vector<wxString> tokens;
};

TEST(CommandLineTokenizer, SplitsQuotesAndEndsWithTheMarker)
{
    // Blanks, CR, LF and '=' all separate tokens, and a run of them counts as one: "b==c" gives
    // "b" and "c", and a line of separators alone gives no token.
    const TokenCase cases[] = {
        {"", {}},
        {"  \r\n ", {}},
        {"-a b", {"-a", "b"}},
        {"-a=b", {"-a", "b"}},
        {"  -a \r\n\n b==c ", {"-a", "b", "c"}},
        {"\"two words\" x", {"two words", "x"}},
        {"'two words' x", {"two words", "x"}},
        {"-f \"a  b\"", {"-f", "a  b"}},
        // The separators inside quotes stay exactly as written.
        {"-f \"a=b c\"", {"-f", "a=b c"}},
        {"-f \"a\r\nb\"", {"-f", "a\r\nb"}},
        {"-f 'say \"hi\" now'", {"-f", "say \"hi\" now"}},
        // Without a separator the token runs to the last quote of the stretch...
        {"\"a\"b\"c\" d", {"a\"b\"c", "d"}},
        {"'it''s' d", {"it''s", "d"}},
        // ...and what follows that quote is dropped.
        {"\"abc\"def g", {"abc", "g"}},
        {"\"\" x", {"", "x"}},
        // A quote never closed: the first stretch and one blank.
        {"-f \"abc", {"-f", "abc "}},
        {"-f \"abc def", {"-f", "abc ", "def"}},
        {"|", {"|"}},
    };
    for (const TokenCase& c : cases)
        EXPECT_EQ(Tokens(wxString::FromUTF8(c.text)), c.tokens) << c.text;
}

TEST(CommandLineTokenizer, EndMarkerFollowsTheTokensAndOtherIndexesAreRefused)
{
    // With two tokens, index 2 holds the "|" marker and IsEnd is true there; any index past the
    // marker or below zero throws.
    CCommandLine line("-stop x");
    ASSERT_EQ(line.GetCount(), 2);
    EXPECT_EQ(line.GetArg(2), "|");
    EXPECT_TRUE(line.IsEnd(2));
    EXPECT_THROW(line.GetArg(3), CInvalidArgException);
    EXPECT_THROW(line.GetArg(-1), CInvalidArgException);

    // IsEnd goes by position, not by text, so a "|" the user typed at index 0 is an ordinary
    // token.
    CCommandLine typedBar("|");
    EXPECT_FALSE(typedBar.IsEnd(0)) << "a typed \"|\" is a token, not the end";
}

TEST(ProgramSwitches, WordsMatchInAnyCaseWithADashOnly)
{
    CRecAppCmdLineOptions options;
    wxString rest;
    // Repeating -stop in three spellings is accepted. "/home/u/file.wmv" has no leading dash and
    // follows a switch that takes no argument, so it goes to rest with a blank after it, while
    // "/tmp/out" becomes the argument of -dir.
    options.Parse(CCommandLine("-STOP -Stop -stop -ZoomIn /home/u/file.wmv -dir /tmp/out"), rest);
    EXPECT_TRUE(options.HasOption("stop"));
    EXPECT_TRUE(options.HasOption("ZOOMIN"));
    EXPECT_EQ(options.GetOptionValue("DIR"), "/tmp/out") << "an absolute path is an argument, not a switch";
    EXPECT_EQ(rest, "/home/u/file.wmv ") << "words that are neither switches nor arguments are passed over";
    EXPECT_FALSE(options.HasOption("start"));
}

TEST(ProgramSwitches, ErrorsNameTheSwitchAsTheTextsSay)
{
    // The expected messages keep the trailing '\r' that ParseError leaves on the header line.
    struct Case {
        const char* line;
        const char* message;
    } cases[] = {
        {"-bogus", "BOGUS is not a valid switch\r"},
        // No abbreviation is accepted with the program's table.
        {"-sto", "STO is not a valid switch\r"},
        {"-exi", "EXI is not a valid switch\r"},
        {"-Pro x", "PRO is not a valid switch\r"},
        {"-", " is not a valid switch\r"},
        {"-dir", "DIR requires an argument\r"},
        {"-Dir -stop", "DIR requires an argument\r"},
        {"-quiet=", "QUIET requires an argument\r"},
        {"-file -", "FILE requires an argument\r"},
        // The countdown takes a number and nothing else.
        {"-initdelay=abc", "INITDELAY requires a number\r"},
        {"-initdelay 10sec", "INITDELAY requires a number\r"},
        {"-initdelay ''", "INITDELAY requires a number\r"},
        {"-initdelay +", "INITDELAY requires a number\r"},
        {"-initdelay 3 -stop", "(parsed)"},
        {"-initdelay=+5", "(parsed)"},
    };
    // The cases show that a lone "-" is neither a switch name (the message names nothing) nor an
    // argument ("-file -"). They also show that the parser refuses "10sec" for INITDELAY, although
    // SwitchValueAsNumber below reads the same text as 10.
    for (const Case& c : cases) {
        CRecAppCmdLineOptions options;
        EXPECT_EQ(ParseError(options, c.line), c.message) << c.line;
    }
}

TEST(ProgramSwitches, ArgumentsTakeTheLastOccurrenceAndBareSwitchesRepeat)
{
    CRecAppCmdLineOptions options;
    wxString rest;
    // Both -quiet spellings, "no" and "=YES", are taken, and only the last value is kept, as one
    // argument. Single quotes keep "/usr/bin/my player" as one value with its blank.
    options.Parse(CCommandLine("-quiet no -stop -quiet=YES -stop -initdelay 3 -INITDELAY 0 -open '/usr/bin/my player'"),
                  rest);
    EXPECT_EQ(options.GetOptionValue("quiet"), "YES");
    EXPECT_EQ(options.GetOptionArguments("quiet").size(), 1u);
    EXPECT_EQ(options.GetOptionValue("initdelay"), "0");
    EXPECT_EQ(options.GetOptionValue("open"), "/usr/bin/my player");
    EXPECT_TRUE(options.HasOption("stop"));
    // A switch that takes no argument reads back as an empty value.
    EXPECT_EQ(options.GetOptionValue("stop"), "");
    EXPECT_EQ(rest, "");
}

TEST(ProgramSwitches, AParseReplacesTheLastOneAndRemovedSwitchesStayForgotten)
{
    CRecAppCmdLineOptions options;
    wxString rest;
    options.Parse(CCommandLine("-stop -justnow"), rest);
    // RemoveOption returns true when the switch was recorded. The second Parse below then starts
    // from an empty set, so "justnow" from the first parse is gone.
    ASSERT_TRUE(options.RemoveOption("stop"));
    EXPECT_FALSE(options.HasOption("stop"));
    EXPECT_TRUE(options.HasOption("justnow"));

    options.Parse(CCommandLine("-panel"), rest);
    EXPECT_TRUE(options.HasOption("panel"));
    EXPECT_FALSE(options.HasOption("justnow")) << "each parse replaces the switches of the one before";
}

TEST(ProgramSwitches, SwitchesBeforeAnErrorStayRecorded)
{
    CRecAppCmdLineOptions options;
    // Parsing stops at the first bad switch: -stop and "-file x" before it stay recorded, and
    // -exit after it is never reached.
    EXPECT_EQ(ParseError(options, "-stop -file x -nonsense -exit"), "NONSENSE is not a valid switch\r");
    EXPECT_TRUE(options.HasOption("stop"));
    EXPECT_EQ(options.GetOptionValue("file"), "x");
    EXPECT_FALSE(options.HasOption("exit"));
}

// What the running program will carry out of a line decides whether the
// line ends it: an "exit" after a bad switch is never reached.
TEST(ProgramSwitches, ALineEndsTheProgramWhenExitIsAmongTheSwitchesThatParse)
{
    struct Case {
        const char* line;
        bool ends;
    } cases[] = {
        {"-exit", true},        {"-stop -EXIT", true},    {"-exit -nonsense", true}, {"-dir x -exit", true},
        {"-nonsense -exit", false}, {"-dir -exit", false}, {"-justnow", false},     {"exit", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CommandLineEndsProgram(c.line), c.ends) << c.line;
}

TEST(ProgramSwitches, UsageListsTheTableLongestNameFirst)
{
    CRecAppCmdLineOptions options;
    wxString usage;
    // Each row is "-NAME\t(-ALIAS)\tdescription\n" under the header line; the alias column repeats
    // the name because every alias in the program's table equals its name.
    options.GetUsage(usage, "HEADER");
    // Names run longest first; among names of equal length the order is pinned exactly as listed,
    // not sorted alphabetically.
    const wxString expectedOrder[] = {
        "UNREGSERVER", "INITDELAY", "NOTASKBAR", "MINIMIZED", "REGSERVER", "ASKFNAME", "NOSPLASH",
        "PREVIEW",     "SHOWMSG",   "PROFILE",   "HISTORY",   "OPTIONS",   "ZOOMOUT",  "RESTART",
        "JUSTNOW",     "CURSOR",    "CONFIG",    "ZOOMIN",    "RESUME",    "CANCEL",   "SCREEN",
        "QUIET",       "PANEL",     "PAUSE",     "START",     "OPEN",      "FILE",     "HELP",
        "INFO",        "STOP",      "RECT",      "EXIT",      "DIR",
    };
    wxString expected = "HEADER\n";
    for (const wxString& name : expectedOrder) {
        const auto& table = options.GetDescriptions();
        auto row = std::find_if(table.begin(), table.end(), [&](const auto& d) { return d.GetName() == name; });
        ASSERT_NE(row, table.end()) << name;
        // The descriptions come from the table itself, so this loop checks only layout and order;
        // the two Find checks below pin actual description texts.
        expected += "-" + name + "\t(-" + name + ")\t" + row->GetDisplayText() + "\n";
    }
    EXPECT_EQ(usage, expected);
    EXPECT_NE(usage.Find("-SCREEN\t(-SCREEN)\tfullscreen\n"), wxNOT_FOUND);
    EXPECT_NE(usage.Find("-OPEN\t(-OPEN)\tOpen\n"), wxNOT_FOUND);
}

TEST(ProgramSwitches, CommandSwitchesAreCarriedOutInAFixedOrder)
{
    CRecAppCmdLineOptions options;
    std::vector<wxString> names;
    // Each entry is parsed alone to prove it names a switch of the table; "panel" is the only
    // entry with command 0, and every other command must fall in the checked range.
    for (const CommandSwitch& s : GetCommandSwitchOrder()) {
        wxString rest;
        options.Parse(CCommandLine(wxString("-") + s.name), rest);
        EXPECT_TRUE(options.HasOption(s.name)) << s.name << " is a switch of the table";
        EXPECT_TRUE(s.command == 0 ? wxString(s.name) == "panel" : s.command >= 25006 && s.command <= 25030) << s.name;
        names.push_back(s.name);
    }
    // Records before stops, windows after them, the widget before the
    // detail windows, and exit last of all.
    const auto at = [&](const char* name) { return std::find(names.begin(), names.end(), name) - names.begin(); };
    EXPECT_EQ(names.size(), 16u);
    EXPECT_EQ(at("screen"), 0);
    EXPECT_LT(at("start"), at("stop"));
    EXPECT_LT(at("zoomout"), at("options"));
    EXPECT_LT(at("panel"), at("history"));
    EXPECT_EQ(at("exit"), 15);
}

TEST(ProgramSwitches, BooleanAndNumberValues)
{
    // Only these spellings count as true: letter case is ignored, but a trailing blank ("yes ")
    // and short forms such as "y" or "on" are not.
    for (const char* yes : {"YES", "yes", "Yes", "true", "TRUE", "1"})
        EXPECT_TRUE(IsSwitchValueTrue(yes)) << yes;
    for (const char* no : {"", "no", "maybe", "0", "2", "yes ", "y", "on"})
        EXPECT_FALSE(IsSwitchValueTrue(no)) << no;

    struct Number {
        const char* text;
        int value;
    } numbers[] = {{"5", 5}, {" 12", 12}, {"+7", 7}, {"-3", -3}, {"10sec", 10}, {"abc", 0},
                   {"", 0},  {"99999999999", 2147483647}, {"-99999999999", -2147483647 - 1}};
    for (const Number& n : numbers)
        EXPECT_EQ(SwitchValueAsNumber(n.text), n.value) << n.text;
}

TEST(ProgramSwitches, LongSwitchWordsAreCutToTheMessageBuffer)
{
    CRecAppCmdLineOptions options;
    const wxString word(wxUniChar('X'), 200);
    // With a 200-letter word the header is cut to 79 characters, all of them the word's letters,
    // so the " is not a valid switch" tail is lost entirely.
    const wxString message = ParseError(options, "-" + word);
    EXPECT_EQ(message.length(), 79u);
    EXPECT_TRUE(message.StartsWith(wxString(wxUniChar('X'), 79)));
}

// A table of the parser's general features, which the program's own table
// (every alias equal to its name) does not reach.
TEST(GeneralParser, AbbreviationsFlagsAndPairs)
{
    CCmdLineOptions options;
    // "alpha" and "alpine" share the prefix "alp", and "stop" is a prefix of "stopall"; these
    // pairs test when an abbreviation is taken and when it is refused.
    options.AddOption("alpha", CMDLINE_REPEATABLE, "a", "");
    options.AddOption("alpine", CMDLINE_REPEATABLE, "b", "");
    options.AddOption("stop", CMDLINE_REPEATABLE, "c", "");
    options.AddOption("stopall", CMDLINE_REPEATABLE, "d", "");
    options.AddOption("once", 0, "e", "");
    options.AddOption("list", CMDLINE_TAKES_ARGUMENT | CMDLINE_REPEATABLE | CMDLINE_ARGUMENT_LIST, "f", "");
    options.AddOption("set", CMDLINE_TAKES_ARGUMENT | CMDLINE_REPEATABLE | CMDLINE_KEY_VALUE, "g", "");
    options.AddOption("first", CMDLINE_TAKES_ARGUMENT | CMDLINE_REPEATABLE | CMDLINE_SKIP_REPEATS, "h", "fst");

    wxString rest;
    // "-alph", "-alpi" and "-stopa" each match one switch only. An argument list takes the next
    // word even when it starts with '-', so "-b" belongs to -list. A key-value switch takes "k v"
    // as one pair. With skip-repeats, -first keeps "1", and the repeats' arguments "2" and "3"
    // (the second reached through the alias prefix "fs") fall to rest.
    options.Parse(CCommandLine("-alph -alpi -stop -stopa -list a -list -b -set k v -first 1 -first 2 -fs 3"), rest);
    EXPECT_TRUE(options.HasOption("alpha"));
    EXPECT_TRUE(options.HasOption("alpine"));
    EXPECT_TRUE(options.HasOption("stop")) << "a full name is never taken over by another switch's abbreviation";
    EXPECT_TRUE(options.HasOption("stopall"));
    EXPECT_EQ(options.GetOptionArguments("list"), (std::vector<wxString>{"a", "-b"}));
    EXPECT_EQ(options.GetOptionPairs("set"), (std::map<wxString, wxString>{{"k", "v"}}));
    EXPECT_EQ(options.GetOptionValue("first"), "1");
    EXPECT_EQ(rest, "2 3 ") << "skipped repeats leave their arguments to the scan";

    // The same options object is reused here; each parse replaces the switches recorded by the one
    // before.
    EXPECT_EQ(ParseError(options, "-alp"), "ALP is not a valid switch\r") << "ambiguous";
    // A switch without CMDLINE_REPEATABLE is refused on its second occurrence, even when the two
    // spellings differ only in letter case.
    EXPECT_EQ(ParseError(options, "-once -ONCE"), "ONCE can only be specified once\r");
    EXPECT_EQ(ParseError(options, "-set k"), "SET requires 2 arguments\r");
    EXPECT_EQ(ParseError(options, "-list"), "LIST requires an argument\r");
    EXPECT_EQ(ParseError(options, "-fs"), "FIRST requires an argument\r") << "the name, not the word typed";

    wxString usage;
    options.GetUsage(usage, "H");
    // STOPALL (7 letters) and ALPINE (6) lead; a switch with an empty alias leaves the second
    // column empty, which gives two tabs in a row.
    EXPECT_TRUE(usage.StartsWith("H\n-STOPALL\t\td\n-ALPINE\t\tb\n")) << "no alias: an empty column";
}

class ProcessCommandLineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and test name keep parallel runs and separate tests out of each other's
        // folder. The file name has a blank in it, so the quoting around -config is tested too.
        m_folder = std::filesystem::temp_directory_path() /
                   ("vantyra-cmdline-" + std::to_string(::getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_folder);
        m_config = wxString::FromUTF8((m_folder / "Other Config.xml").string());
        // Any content will do: the import callback only records the path, and the file just has to
        // exist and be readable.
        std::ofstream(m_config.utf8_string()) << "<x/>";
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    BOOL Process(const wxString& line)
    {
        // Warnings and imported paths are collected instead of shown or loaded, so each test can
        // count them afterwards.
        return ProcessCommandLine(
            m_options, line, [&](const wxString& text) { m_warnings.push_back(text); },
            [&](const wxString& path) { m_imported.push_back(path); });
    }

    std::filesystem::path m_folder;
    wxString m_config;
    CRecAppCmdLineOptions m_options;
    std::vector<wxString> m_warnings;
    std::vector<wxString> m_imported;
};

TEST_F(ProcessCommandLineTest, ConfigIsImportedEvenWhenALaterSwitchIsBad)
{
    // "-config" comes before the bad switch, so it is imported even though the line as a whole
    // returns false. After being carried out it is removed from the options. The warning is the
    // error header, a blank line and the usage table, cut to 255 characters.
    EXPECT_FALSE(Process("-config \"" + m_config + "\" -stop -bogus"));
    EXPECT_EQ(m_imported, std::vector<wxString>{m_config});
    EXPECT_FALSE(m_options.HasOption("config")) << "carried out once, then forgotten";
    EXPECT_TRUE(m_options.HasOption("stop"));
    ASSERT_EQ(m_warnings.size(), 1u);
    EXPECT_TRUE(m_warnings[0].StartsWith("BOGUS is not a valid switch\r\n\n-UNREGSERVER\t(-UNREGSERVER)\tUnregserver\n"));
    EXPECT_EQ(m_warnings[0].length(), 255u) << "the warning shows the first 255 characters";
}

TEST_F(ProcessCommandLineTest, ConfigAfterTheErrorOrNamingNoReadableFileIsNotImported)
{
    // Here -bogus stops the parse before -config is read, so nothing is imported.
    EXPECT_FALSE(Process("-bogus -config \"" + m_config + "\""));
    EXPECT_TRUE(m_imported.empty());

    const wxString missing = wxString::FromUTF8((m_folder / "missing.xml").string());
    const wxString folder = wxString::FromUTF8(m_folder.string());
    // A missing file and a folder are both not imported, the line still returns true, and no
    // warning is added: the count stays at the one left by the first call.
    for (const wxString& path : {missing, folder}) {
        EXPECT_TRUE(Process("-config \"" + path + "\" -stop"));
        EXPECT_TRUE(m_imported.empty()) << path;
        EXPECT_FALSE(m_options.HasOption("config"));
        EXPECT_TRUE(m_options.HasOption("stop"));
    }
    EXPECT_EQ(m_warnings.size(), 1u);
}

TEST_F(ProcessCommandLineTest, AGoodLineGivesTrueWithoutAWarning)
{
    EXPECT_TRUE(Process("  -quiet yes -screen  "));
    EXPECT_TRUE(m_options.HasOption("screen"));
    EXPECT_TRUE(IsSwitchValueTrue(m_options.GetOptionValue("quiet")));
    EXPECT_TRUE(m_warnings.empty());
}

// Fails the test if joining is refused, and returns the line the parser would read.
wxString Joined(const std::vector<wxString>& arguments)
{
    wxString line;
    EXPECT_TRUE(JoinArgumentsForParser(arguments, &line));
    return line;
}

TEST(JoinArguments, EachArgumentComesBackAsOneTokenWithItsText)
{
    // The list covers separators, both kinds of quote, an empty argument, a lone "|", CR/LF and
    // non-ASCII text; each must come back from the tokenizer as exactly one token with its text
    // unchanged.
    const std::vector<wxString> arguments = {
        "-dir",
        "/home/u/My Videos/x=y",
        "/data/a=b c",
        "",
        "plain",
        "say \"hi\" now",
        "it's here",
        "'quoted'",
        "\"dq\"",
        "a\"b",
        "line\r\nbreak",
        "==",
        " lead and trail ",
        "|",
        "a'b\"c",
        wxString::FromUTF8("Aufnahme ä€😀 Ordner"),
    };
    const wxString line = Joined(arguments);
    EXPECT_EQ(Tokens(line), arguments) << line;
    // TokensForArguments must predict the same tokens that tokenizing the joined line gives.
    EXPECT_EQ(TokensForArguments(arguments), arguments);
}

// What a shell hands over when the user writes a switch with '=' reaches
// the parser as the user typed it: the switch and its value.
TEST(JoinArguments, SwitchesTypedWithEqualsSignsKeepTheirValues)
{
    struct Case {
        std::vector<wxString> arguments;
        std::vector<wxString> tokens;
    };
    // A leading switch word with '=' is split into the switch and its value. A lone "=" disappears
    // because it is a separator, and "-file=" leaves only "-file". In "-x y=z" there is a blank
    // before the '=', so the whole argument is quoted as one token.
    const Case cases[] = {
        {{"-initdelay=7"}, {"-initdelay", "7"}},
        {{"-dir=/x y=z"}, {"-dir", "/x y=z"}},
        {{"-showmsg=No", "-screen"}, {"-showmsg", "No", "-screen"}},
        {{"-initdelay", "=", "6"}, {"-initdelay", "6"}},
        {{"-file="}, {"-file"}},
        {{"-file", "-a=b"}, {"-file", "-a", "b"}},
        {{"-x y=z"}, {"-x y=z"}},  // a blank before the '=': one quoted argument
    };
    for (const Case& c : cases) {
        const wxString line = Joined(c.arguments);
        EXPECT_EQ(Tokens(line), c.tokens) << line;
        EXPECT_EQ(TokensForArguments(c.arguments), c.tokens) << line;
    }
    CRecAppCmdLineOptions options;
    wxString unused;
    options.Parse(CCommandLine(Joined({"-initdelay=7", "-dir=/x", "-showmsg=No"})), unused);
    EXPECT_EQ(options.GetOptionValue("initdelay"), wxS("7"));
    EXPECT_EQ(options.GetOptionValue("dir"), wxS("/x"));
    EXPECT_EQ(options.GetOptionValue("showmsg"), wxS("No"));
}

TEST(JoinArguments, QuotingIsOnlyAddedWhereNeeded)
{
    // Plain words are joined by one blank with no quotes. An argument with a blank gets double
    // quotes, one that holds double quotes gets single quotes, and an empty list gives an empty
    // line.
    EXPECT_EQ(Joined({"-quiet", "yes", "-screen"}), "-quiet yes -screen");
    EXPECT_EQ(Joined({"-dir", "/a b"}), "-dir \"/a b\"");
    EXPECT_EQ(Joined({"-file", "x \"y\""}), "-file 'x \"y\"'");
    EXPECT_EQ(Joined({}), "");
}

// An argument with a separator and both kinds of quote has no form the
// parser reads back: it is refused whole, never handed on changed.
TEST(JoinArguments, AnArgumentWithoutAParserFormIsRefused)
{
    for (const wxString& argument : {wxString("it's \"x\""), wxString("a'b=\"c"), wxString("-dir=it's \"x\"")}) {
        wxString line = "left over", unusable;
        // On refusal the output line is emptied (it starts as "left over"), and the argument that
        // has no parser form is handed back whole.
        EXPECT_FALSE(JoinArgumentsForParser({"-file", argument}, &line, &unusable)) << argument;
        EXPECT_EQ(unusable, argument);
        EXPECT_TRUE(line.empty());
    }
}

TEST(JoinArguments, ArgvIsReadAsUtf8WithoutTheProgramName)
{
    const char* argv[] = {"/usr/bin/vantyra", "-dir", "/tmp/\xc3\xa4", "\xff\xfe"};
    // argv[0] is dropped, so three arguments are left. "\xff\xfe" is two bytes that are not valid
    // UTF-8, and each one becomes a separate replacement character.
    const std::vector<wxString> arguments = ArgumentsFromArgv(4, argv);
    ASSERT_EQ(arguments.size(), 3u);
    EXPECT_EQ(arguments[1], wxString::FromUTF8("/tmp/ä"));
    EXPECT_EQ(arguments[2], wxString::FromUTF8("\xEF\xBF\xBD\xEF\xBF\xBD")) << "each ill-formed byte is U+FFFD";
}

}  // namespace
