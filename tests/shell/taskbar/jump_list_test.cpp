// The jump list left behind at exit: Tasks.xml as the program writes and
// reads it, and the desktop entry whose actions a launcher offers, read back
// by GLib's launcher code (each action started, its arguments recorded) and
// by desktop-file-validate.

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/text.h"
#include "settings/model/source_props.h"
#include "shell/taskbar/desktop_actions.h"
#include "shell/taskbar/jump_list.h"
#include "shell/taskbar/live_tasks.h"
#include "shell/taskbar/task_items.h"
#include "shell/taskbar/taskbar_support.h"
#include "tests/shell/taskbar/default_tasks_file.h"
#include "tests/support/wait_for.h"

namespace fs = std::filesystem;

namespace {

// Reads the whole file in binary, so comparisons with kDefaultTasksFile are byte for byte. A
// missing file reads as an empty string, because the stream inserts nothing.
std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Makes the parent folders first, so a test can seed Tasks.xml under a config folder that does not
// exist yet. The temporary stream is flushed and closed at the end of the statement, before the
// code under test reads the file.
void WriteBytes(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// XML attribute text for a value.
std::string XmlAttr(const std::string& value)
{
    // Escapes what an XML parser would otherwise change. Literal newlines and tabs in an attribute
    // are normalized to spaces, so they are written as character references, and the
    // refused-control-character cases reach the reader intact. Example: a"b<c becomes
    // a&quot;b&lt;c.
    std::string out;
    for (char c : value) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '"': out += "&quot;"; break;
        case '\n': out += "&#10;"; break;
        case '\t': out += "&#9;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string TasksFile(const std::vector<std::pair<std::string, std::string>>& tasks)
{
    // A minimal file: version 1.0 and icon_idx 1 on every task, in the given order. It never
    // equals kDefaultTasksFile, so a test can tell whether the program rewrote it.
    std::string file = "<?xml version=\"1.0\"?>\n<Korvel_Vantyra version=\"1.0\">\n<Tasks>\n";
    for (const auto& [title, arguments] : tasks)
        file += "<Task title=\"" + XmlAttr(title) + "\" icon_idx=\"1\" arguments=\"" + XmlAttr(arguments) + "\"/>\n";
    return file + "</Tasks>\n</Korvel_Vantyra>\n";
}

// The entry's actions: id → (Name, Exec), in the order listed by Actions.
struct EntryActions {
    // In the order of the Actions= value. getline stops at the end, so "Task1;Task2;" gives two
    // ids, not a trailing empty one.
    std::vector<std::string> ids;
    // Keyed by action id: first is the Name= value, second the Exec= value.
    std::map<std::string, std::pair<std::string, std::string>> groups;
    // The Exec= value of the [Desktop Entry] group.
    std::string mainExec;
};

EntryActions ReadActions(const std::string& entry)
{
    EntryActions actions;
    std::istringstream lines(entry);
    std::string group;
    for (std::string line; std::getline(lines, line);) {
        // Any line starting with '[' opens a group. Lines before the first header have an empty
        // group and are ignored.
        if (line.rfind("[", 0) == 0) {
            group = line;
            continue;
        }
        const std::string prefix = "[Desktop Action ";
        // "[Desktop Action Task1]" gives "Task1": the prefix and the closing bracket are cut off.
        // Other groups give an empty id, so their Name and Exec are skipped. Localized keys such
        // as Name[de]= do not start with "Name=" and are skipped too.
        const std::string id =
            group.rfind(prefix, 0) == 0 ? group.substr(prefix.size(), group.size() - prefix.size() - 1) : std::string();
        if (group == "[Desktop Entry]" && line.rfind("Actions=", 0) == 0) {
            std::istringstream list(line.substr(8));
            for (std::string item; std::getline(list, item, ';');)
                actions.ids.push_back(item);
        } else if (group == "[Desktop Entry]" && line.rfind("Exec=", 0) == 0) {
            actions.mainExec = line.substr(5);
        } else if (!id.empty() && line.rfind("Name=", 0) == 0) {
            actions.groups[id].first = line.substr(5);
        } else if (!id.empty() && line.rfind("Exec=", 0) == 0) {
            actions.groups[id].second = line.substr(5);
        }
    }
    return actions;
}

// The tool's output and exit code.
int RunCommand(const std::string& command, std::string* output)
{
    // Cleared first, so the caller sees only this run's text, even when popen fails.
    output->clear();
    // stderr is folded into the pipe, so a failing tool's complaint ends up in the failure
    // message.
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return -1;
    char buffer[4096];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output->append(buffer, n);
    const int status = pclose(pipe);
    // An exit code only for a normal exit. A child ended by a signal reads as -1, the same as a
    // failed popen.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ShellQuote(const std::string& text)
{
    // Single-quotes for /bin/sh, with each ' written as '\'' (close, escaped quote, reopen).
    // Example: it's becomes 'it'\''s'. The hostile-folder test needs this for names holding
    // quotes, $ and backticks.
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

class JumpListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the XXXXXX in place. Every test gets its own tree, so the user's real
        // config and applications folders are never touched.
        char pattern[] = "/tmp/vantyra-jumplist-XXXXXX";
        m_dir = mkdtemp(pattern);
        m_places.tasksFile = wxString::FromUTF8((m_dir / "config/Korvel/Vantyra/Tasks.xml").string());
        m_places.desktopEntryFile =
            wxString::FromUTF8((m_dir / "share/applications/Korvel.Vantyra.x64.desktop").string());
        // The argument recorder instead of the real program, so each launched action writes down
        // the arguments it got.
        m_places.programPath = wxS(VANTYRA_ARG_RECORD);
    }
    void TearDown() override
    {
        // The error_code overload, so a failed cleanup does not throw out of TearDown.
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }

    // Converted back to UTF-8 for std::filesystem. The places hold wxStrings.
    fs::path TasksPath() const { return text::ToUtf8(m_places.tasksFile); }
    fs::path EntryPath() const { return text::ToUtf8(m_places.desktopEntryFile); }

    BOOL Commit(std::vector<wxString>* messages = nullptr)
    {
        // A fresh CJumpList on each call, so each Commit reads the files anew, as a new program
        // exit would. Version 3.4.0 is the one that appears in the default file's root element.
        CJumpList jumpList(wxS("Korvel Vantyra"), wxS("3.4.0"), m_places);
        const BOOL written = jumpList.CommitAtExit();
        if (messages)
            *messages = jumpList.GetMessages();
        return written;
    }

    // Starts the action as a launcher would; the arguments the program got.
    std::vector<std::string> LaunchAction(const std::string& id)
    {
        // The record file is named after the action, so different actions launched in one test
        // never share a record.
        const fs::path record = m_dir / ("args-" + id);
        ::setenv("VANTYRA_ARG_RECORD", record.c_str(), 1);
        std::string output;
        // Both paths and the id are shell-quoted, because the command goes through popen's shell.
        const int code = RunCommand(ShellQuote(VANTYRA_LAUNCH_ACTION) + " " + ShellQuote(EntryPath().string()) + " " +
                                 ShellQuote(id),
                             &output);
        EXPECT_EQ(code, 0) << output;
        std::vector<std::string> args;
        // The launcher can return before the recorder has written anything, so the test waits up
        // to ten seconds. The recorder renames its .part file into place, so once the record
        // exists it is complete.
        if (code != 0 || !testwait::WaitFor([&] { return fs::exists(record); }, 10000)) {
            ADD_FAILURE() << "action " << id << " did not start the program";
            return args;
        }
        std::istringstream in(ReadBytes(record));
        // Each NUL ends one argument. A program started with no arguments leaves an empty record
        // and gives an empty vector.
        for (std::string arg; std::getline(in, arg, '\0');)
            args.push_back(arg);
        return args;
    }

    fs::path m_dir;
    CJumpListPlaces m_places;
};

TEST_F(JumpListTest, AMissingTasksFileGetsTheDefaultsByteForByteAndTheEntryOffersThem)
{
    std::vector<wxString> messages;
    // No Tasks.xml exists yet in the fresh tree, so this exit must write the defaults.
    ASSERT_TRUE(Commit(&messages));
    EXPECT_TRUE(messages.empty()) << text::ToUtf8(messages.front());
    // The defaults are written byte for byte as kDefaultTasksFile holds them.
    EXPECT_EQ(ReadBytes(TasksPath()), kDefaultTasksFile);

    // Owner-only, as every file the program writes.
    struct stat st {};
    // Only the permission bits are compared: 0600 for files and 0700 for the folders the commit
    // made.
    ASSERT_EQ(::stat(TasksPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(TasksPath().parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(EntryPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(EntryPath().parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << "a missing applications folder is made owner-only";

    const std::string entry = ReadBytes(EntryPath());
    const EntryActions actions = ReadActions(entry);
    // The recorder's path, quoted, because SetUp made it the program path.
    const std::string program = "\"" VANTYRA_ARG_RECORD "\"";
    EXPECT_EQ(actions.mainExec, program);
    // Five actions. The two empty-title separator tasks of the default file become no action.
    const std::vector<std::pair<std::string, std::string>> expected{
        {"Record", program + " \"-start\""},
        {"Record Full Screen", program + " \"-screen\""},
        {"Record Rectangular Area", program + " \"-rect\""},
        {"Show Options", program + " \"-options\""},
        {"Show Record History", program + " \"-history\""}};
    // The ids follow the Actions= order, so the i-th id must carry the i-th expected task.
    ASSERT_EQ(actions.ids.size(), expected.size()) << entry;
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(actions.groups.at(actions.ids[i]), expected[i]) << entry;
    // The rest of the installed entry is kept as it is.
    EXPECT_NE(entry.find("\nName=Korvel Vantyra\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nStartupWMClass=Korvel.Vantyra.x64\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nIcon=vantyra\n"), std::string::npos) << entry;

    // The next exit reads the file it wrote and changes nothing.
    ASSERT_TRUE(Commit());
    EXPECT_EQ(ReadBytes(TasksPath()), kDefaultTasksFile);
    // An unchanged entry shows that a second commit over its own output is idempotent.
    EXPECT_EQ(ReadBytes(EntryPath()), entry);

    // An empty file counts as missing: nothing to keep aside.
    WriteBytes(TasksPath(), "");
    // Writing the empty file again must still give no message, unlike the unusable files further
    // down.
    ASSERT_TRUE(Commit(&messages));
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(ReadBytes(TasksPath()), kDefaultTasksFile);
    // Nothing is kept aside as .bad, because an empty file is treated as absent.
    EXPECT_FALSE(fs::exists(TasksPath().string() + ".bad"));
}

TEST_F(JumpListTest, ReadingMatchesTaskNamesWithoutCaseAndGivesBareArgumentsTheirDash)
{
    // Mixed-case element names, a foreign element, a Task without icon_idx, one without arguments
    // and an empty Task, spread over two Tasks elements.
    WriteBytes(TasksPath(), "<?xml version=\"1.0\"?>\n<Korvel_Vantyra>\n"
                            "<tasks><TASK title=\"Go\" icon_idx=\"7\" arguments=\"start\"/>"
                            "<Other title=\"ignored\"/><task title=\"Slash\" arguments=\"/stop\"/></tasks>\n"
                            "<TASKS><Task title=\"Sep follows\"/><Task/></TASKS>\n"
                            "</Korvel_Vantyra>\n");
    CTaskItemsArray tasks(wxS("Korvel Vantyra"), wxS("3.4.0"));
    // Set to another value first, so the check below shows that LoadFromFile wrote it.
    TasksFileRead read = TasksFileRead::kMissing;
    ASSERT_TRUE(tasks.LoadFromFile(m_places.tasksFile, &read));
    EXPECT_EQ(read, TasksFileRead::kRead);
    // Four tasks: Go, Slash, "Sep follows" and the bare Task. The Other element is skipped, and
    // both Tasks elements are read in order.
    ASSERT_EQ(tasks.GetCount(), 4u);
    EXPECT_EQ(tasks.GetAt(0).title, wxS("Go"));
    EXPECT_EQ(tasks.GetAt(0).iconIndex, 7);
    // The bare "start" gets its dash. "/stop" already starts with a switch character and is kept.
    EXPECT_EQ(tasks.GetAt(0).arguments, wxS("-start"));
    EXPECT_EQ(tasks.GetAt(1).arguments, wxS("/stop"));
    EXPECT_EQ(tasks.GetAt(1).iconIndex, 0);
    EXPECT_EQ(tasks.GetAt(2).arguments, wxS(""));
    // A Task with no title reads as an empty title, the separator form.
    EXPECT_TRUE(tasks.GetAt(3).title.empty());

    // A user's list is used as it stands at exit, and left as it is.
    const std::string before = ReadBytes(TasksPath());
    ASSERT_TRUE(Commit());
    EXPECT_EQ(ReadBytes(TasksPath()), before);
    const EntryActions actions = ReadActions(ReadBytes(EntryPath()));
    // Three actions: the empty-title task gives none.
    ASSERT_EQ(actions.ids.size(), 3u);
    EXPECT_EQ(LaunchAction(actions.ids[0]), (std::vector<std::string>{"-start"}));
    // The third action, "Sep follows", has no arguments, so the program receives none.
    EXPECT_EQ(LaunchAction(actions.ids[2]), (std::vector<std::string>{}));
}

// Each task's arguments reach the program as the program's own command line
// splits them, whatever the user typed; what cannot be written is left out.
TEST_F(JumpListTest, HostileArgumentsReachTheProgramExactlyAndControlCharactersAreRefused)
{
    // The program itself in a folder whose name needs every kind of quoting
    // (but '%': GLib looks the program up before it reads the field codes).
    const fs::path folder = m_dir / "bin dir 'q' \"d\" $HOME `x` \\ ;&|<>*?#()~";
    fs::create_directories(folder);
    const fs::path program = folder / "vantyra";
    // The recorder is copied into the awkward folder and made the program, so the Exec key has to
    // quote the program path too.
    fs::copy_file(VANTYRA_ARG_RECORD, program);
    m_places.programPath = wxString::FromUTF8(program.string());

    // One task: the title and arguments as the user typed them in Tasks.xml, and the argv the
    // program must receive.
    struct Case {
        const char* title;
        const char* arguments;
        std::vector<std::string> argv;
    };
    // Double and single quotes group words and backslashes stay as typed. $, backticks and % are
    // never expanded, and shell operators arrive as plain words. "-dir=/tmp/x" splits at '=' into
    // two arguments, bare "start" gains its dash, and empty arguments give none.
    const std::vector<Case> cases{
        {"Spaces", "-dir \"/home/u/My Videos\"", {"-dir", "/home/u/My Videos"}},
        {"Quotes", "-file 'a \"quoted\" name'", {"-file", "a \"quoted\" name"}},
        {"Backslash", "-dir C:\\Temp\\new\\", {"-dir", "C:\\Temp\\new\\"}},
        {"Dollar", "-file $HOME ${PATH} $(id)", {"-file", "$HOME", "${PATH}", "$(id)"}},
        {"Backtick", "-file `touch /tmp/owned`", {"-file", "`touch", "/tmp/owned`"}},
        {"Percent", "-file %f %U %% %c", {"-file", "%f", "%U", "%%", "%c"}},
        {"Semicolon", "-stop;rm -rf ~ & echo | cat > x", {"-stop;rm", "-rf", "~", "&", "echo", "|", "cat", ">", "x"}},
        {"Equals", "-dir=/tmp/x", {"-dir", "/tmp/x"}},
        {"Not ASCII", "-file \"Vidéo d'été\"", {"-file", "Vidéo d'été"}},
        {"\\ Odd % name $HOME `x` \"q\"", "start", {"-start"}},
        {"  Leading blanks", "", {}},
    };
    std::vector<std::pair<std::string, std::string>> file;
    // The accepted cases come first and the three refused ones last, so action index i matches
    // cases[i].
    for (const Case& c : cases)
        file.emplace_back(c.title, c.arguments);
    // Line ends and other control characters cannot be written faithfully.
    file.emplace_back("Newline", "-stop\n-exit");
    file.emplace_back("Tab\tin title", "-stop");
    file.emplace_back("Escape", "-file \x1b[31m");
    WriteBytes(TasksPath(), TasksFile(file));

    std::vector<wxString> messages;
    ASSERT_TRUE(Commit(&messages));
    // One message per refused task, in file order.
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_NE(messages[0].Find(wxS("\"Newline\"")), wxNOT_FOUND) << text::ToUtf8(messages[0]);
    EXPECT_NE(messages[0].Find(wxS("arguments hold a control character")), wxNOT_FOUND);
    // The tab in the title is shown as '?' in the message.
    EXPECT_NE(messages[1].Find(wxS("\"Tab?in title\"")), wxNOT_FOUND) << text::ToUtf8(messages[1]);
    EXPECT_NE(messages[2].Find(wxS("\"Escape\"")), wxNOT_FOUND);

    const std::string entry = ReadBytes(EntryPath());
    // Neither a refused task's title nor its arguments appear anywhere in the entry.
    EXPECT_EQ(entry.find("Newline"), std::string::npos);
    EXPECT_EQ(entry.find("-exit"), std::string::npos);
    EXPECT_EQ(entry.find('\x1b'), std::string::npos);

    std::string output;
    // The validator must exit with 0 and print nothing, not even a warning.
    EXPECT_EQ(RunCommand("desktop-file-validate " + ShellQuote(EntryPath().string()), &output), 0) << output << entry;
    EXPECT_EQ(output, "") << entry;

    const EntryActions actions = ReadActions(entry);
    // The refused tasks give no action, so the action count equals the number of accepted cases.
    ASSERT_EQ(actions.ids.size(), cases.size()) << entry;
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].title);
        // SCOPED_TRACE names the case, and on a mismatch the Exec line is printed beside it.
        EXPECT_EQ(LaunchAction(actions.ids[i]), cases[i].argv) << actions.groups.at(actions.ids[i]).second;
    }
    // The backtick case would have created this file had a shell run its text.
    EXPECT_FALSE(fs::exists("/tmp/owned"));
    // The names as a launcher shows them.
    EXPECT_EQ(actions.groups.at(actions.ids[9]).first, "\\\\ Odd % name $HOME `x` \"q\"");
    EXPECT_EQ(actions.groups.at(actions.ids[10]).first, "\\s\\sLeading blanks");
    // The user's file keeps every task, the refused ones too.
    CTaskItemsArray kept(wxS("Korvel Vantyra"), wxS("3.4.0"));
    // Reading the file again shows all fourteen tasks: the commit reports the refused ones but
    // does not rewrite the user's file.
    ASSERT_TRUE(kept.LoadFromFile(m_places.tasksFile));
    EXPECT_EQ(kept.GetCount(), file.size());
}

TEST_F(JumpListTest, AnUnusableTasksFileIsKeptAsideAndReplacedByTheDefaults)
{
    // A cut-off document, a foreign root element and a root with no task.
    const std::vector<std::pair<const char*, std::string>> cases{
        {"not XML", "<Korvel_Vantyra><Tasks><Task title=\"Cut off"},
        {"another root", "<Vantyra><Tasks><Task title=\"Mine\" arguments=\"-stop\"/></Tasks></Vantyra>"},
        {"no task", "<Korvel_Vantyra version=\"3.4.0\"><Tasks/></Korvel_Vantyra>"},
    };
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        // An earlier case's copy is removed first, so each case checks its own .bad file.
        fs::remove(TasksPath().string() + ".bad");
        WriteBytes(TasksPath(), bytes);
        std::vector<wxString> messages;
        ASSERT_TRUE(Commit(&messages));
        // Exactly one message, and it names where the old file was kept.
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].Find(wxS("Tasks.xml.bad")), wxNOT_FOUND) << text::ToUtf8(messages[0]);
        // The kept copy holds the original bytes unchanged.
        EXPECT_EQ(ReadBytes(TasksPath().string() + ".bad"), bytes);
        EXPECT_EQ(ReadBytes(TasksPath()), kDefaultTasksFile);
        // The replacement defaults give the usual five actions.
        EXPECT_EQ(ReadActions(ReadBytes(EntryPath())).ids.size(), 5u);
    }
}

// A Tasks.xml kept in a folder of the user's and linked into the data
// folder gets the default tasks through the link, which stays; a save's
// leftover beside it from a killed program goes first.
TEST_F(JumpListTest, ALinkedTasksFileIsWrittenThroughItsLink)
{
    // The link target, in the user's own folder.
    const fs::path kept = m_dir / "dotfiles" / "Tasks.xml";
    fs::create_directories(kept.parent_path());
    fs::create_directories(TasksPath().parent_path());
    fs::create_symlink(kept, TasksPath());
    // Named like a save's temporary file and placed beside the link target, where the test expects
    // the save to work.
    const fs::path leftover = kept.parent_path() / ".Tasks.xml.vantyra-save-Zq81xP";
    WriteBytes(leftover, "<Korvel_Vantyra");

    ASSERT_TRUE(Commit());
    // The link survives: the new bytes went to its target.
    EXPECT_TRUE(fs::is_symlink(TasksPath()));
    EXPECT_EQ(ReadBytes(kept), kDefaultTasksFile);
    // The leftover is removed before the save.
    EXPECT_FALSE(fs::exists(leftover));
}

// The process's file-size limit, lowered for the test: a write past it fails
// as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        // Ignoring SIGXFSZ makes a write past the limit fail with EFBIG instead of ending the test
        // process.
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        // Only the soft limit is lowered. The hard limit stays as it was, so the destructor can
        // raise the soft limit back.
        limit.rlim_cur = bytes;
        // False when the kernel refused the new limit; the test asserts on it through IsSet.
        m_set = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_handler);
    }
    bool IsSet() const { return m_set; }

private:
    rlimit m_old{};
    void (*m_handler)(int) = SIG_DFL;
    bool m_set = false;
};

TEST_F(JumpListTest, AFailedWriteLeavesTheOldEntryAndNoStrayFile)
{
    // First commit: the defaults and an entry exist before anything fails.
    ASSERT_TRUE(Commit());
    const std::string oldEntry = ReadBytes(EntryPath());
    // A different task list, so the next commit has to rewrite the entry.
    WriteBytes(TasksPath(), TasksFile({{"New task", "-screen"}}));
    {
        // 64 bytes is far less than an entry needs, so the entry write fails partway.
        FileSizeLimit full(64);
        ASSERT_TRUE(full.IsSet());
        std::vector<wxString> messages;
        EXPECT_FALSE(Commit(&messages));
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].Find(wxS("could not be written")), wxNOT_FOUND) << text::ToUtf8(messages[0]);
    }
    EXPECT_EQ(ReadBytes(EntryPath()), oldEntry);
    // The applications folder holds only the old entry, so no temporary file was left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(EntryPath().parent_path()), fs::directory_iterator()), 1);

    // Tasks.xml gone on a full disk: the defaults cannot be written either,
    // and neither file is harmed.
    fs::remove(TasksPath());
    {
        FileSizeLimit full(64);
        std::vector<wxString> messages;
        EXPECT_FALSE(Commit(&messages));
        EXPECT_EQ(messages.size(), 2u);
    }
    EXPECT_FALSE(fs::exists(TasksPath()));
    // The config folder is empty: neither a partial Tasks.xml nor a temporary remains.
    EXPECT_EQ(std::distance(fs::directory_iterator(TasksPath().parent_path()), fs::directory_iterator()), 0);
    EXPECT_EQ(ReadBytes(EntryPath()), oldEntry);

    // A place that takes no folder: the applications "folder" is a file.
    fs::remove_all(EntryPath().parent_path());
    // A regular file sits where the applications folder should be, so the entry's folder cannot be
    // made.
    WriteBytes(EntryPath().parent_path(), "not a folder");
    std::vector<wxString> messages;
    EXPECT_FALSE(Commit(&messages));
    ASSERT_FALSE(messages.empty());
    EXPECT_NE(messages.back().Find(wxS("could not be written")), wxNOT_FOUND);
    // The file in the way is left untouched.
    EXPECT_EQ(ReadBytes(EntryPath().parent_path()), "not a folder");
}

// The installed entry with one more line than the program's own copy (a
// translation a distribution added): what a user's entry must not lose.
std::string InstalledEntry()
{
    // The packaged entry with a Name[de] line inserted before GenericName, so the test can tell
    // whether a written copy keeps lines the program's own text lacks.
    std::string entry = GetPackagedDesktopEntry();
    entry.insert(entry.find("\nGenericName="), "\nName[de]=Korvel Vantyra (Bildschirm)");
    return entry;
}

// The user's entry hides the installed one: it is left only when the tasks
// differ from the installed actions, as a copy of the installed entry, and
// the program's own earlier entry goes once they match again.
TEST_F(JumpListTest, TheInstalledEntryIsHiddenOnlyByACopyWithOtherTasks)
{
    const fs::path installed = m_dir / "prefix/share/applications/Korvel.Vantyra.x64.desktop";
    WriteBytes(installed, InstalledEntry());
    // The installed entry, in a prefix inside the test tree.
    m_places.installedEntryFile = wxString::FromUTF8(installed.string());

    // The default tasks are the installed actions: nothing to write.
    ASSERT_TRUE(Commit());
    EXPECT_EQ(ReadBytes(TasksPath()), kDefaultTasksFile);
    // The defaults equal the installed actions, so no user entry is written.
    EXPECT_FALSE(fs::exists(EntryPath()));

    // Another task: a copy of the installed entry offers it.
    WriteBytes(TasksPath(), TasksFile({{"Record", "-start"}, {"Stop", "-stop"}}));
    // Two tasks that differ from the installed actions, so an entry has to hide the installed one.
    ASSERT_TRUE(Commit());
    const std::string entry = ReadBytes(EntryPath());
    // The entry starts with the marker. The last step relies on it to tell the program's own entry
    // from a user's.
    EXPECT_EQ(entry.rfind(kDesktopEntryMarker, 0), 0u) << entry;
    EXPECT_NE(entry.find("\nName[de]=Korvel Vantyra (Bildschirm)\n"), std::string::npos) << entry;
    const EntryActions actions = ReadActions(entry);
    EXPECT_EQ(actions.mainExec, "\"" VANTYRA_ARG_RECORD "\"") << "a program outside the prefix starts itself";
    ASSERT_EQ(actions.ids.size(), 2u);
    EXPECT_EQ(LaunchAction(actions.ids[1]), (std::vector<std::string>{"-stop"}));
    std::string output;
    EXPECT_EQ(RunCommand("desktop-file-validate " + ShellQuote(EntryPath().string()), &output), 0) << output;

    // Run from the installed prefix, the program starts itself as the
    // installed entry does.
    m_places.fromInstalledPrefix = TRUE;
    ASSERT_TRUE(Commit());
    const EntryActions prefixed = ReadActions(ReadBytes(EntryPath()));
    EXPECT_EQ(prefixed.mainExec, "vantyra");
    EXPECT_EQ(prefixed.groups.at(prefixed.ids[1]).second, "vantyra \"-stop\"");

    // The tasks match again: the program's own entry goes, a user's stays.
    fs::remove(TasksPath());
    // With Tasks.xml gone the defaults come back, match the installed actions again, and the
    // marked entry is removed.
    ASSERT_TRUE(Commit());
    EXPECT_FALSE(fs::exists(EntryPath()));
    const std::string usersOwn = "[Desktop Entry]\nType=Application\nName=Mine\nExec=vantyra -screen\n";
    WriteBytes(EntryPath(), usersOwn);
    // An entry without the marker is the user's and stays byte for byte.
    ASSERT_TRUE(Commit());
    EXPECT_EQ(ReadBytes(EntryPath()), usersOwn);
}

TEST(DesktopActions, MatchTheTasksOnlyWithTheSameNamesArgumentsAndOrder)
{
    CTaskItemsArray tasks(wxS("Korvel Vantyra"), wxS("3.4.0"));
    tasks.AddDefaultTasks();
    const std::string installed = GetPackagedDesktopEntry();
    // Replaces the first occurrence of from. When it is absent the check fails and the entry comes
    // back unchanged, so a stale case shows up as a test failure.
    const auto edited = [&](const std::string& from, const std::string& to) {
        std::string entry = installed;
        const size_t at = entry.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? entry : entry.replace(at, from.size(), to);
    };
    struct Case {
        const char* what;
        std::string entry;
        bool matches;
    } cases[] = {
        {"the installed entry", installed, true},
        {"quoted otherwise", edited("Exec=vantyra -screen", "Exec=\"vantyra\" \"-screen\""), true},
        {"a field code", edited("Exec=vantyra -screen", "Exec=vantyra -screen %U"), false},
        {"another name", edited("Name=Show Options", "Name=Options"), false},
        {"other arguments", edited("Exec=vantyra -rect", "Exec=vantyra -rect -quiet"), false},
        {"one action fewer", edited("ShowOptions;ShowRecordHistory;", "ShowOptions;"), false},
        {"another order", edited("Record;RecordFullScreen;", "RecordFullScreen;Record;"), false},
    };
    // Other quoting still matches, so the comparison goes by split arguments, not by text. A field
    // code, a renamed action, an extra argument, a dropped action or a changed order each break
    // the match.
    for (const Case& c : cases)
        EXPECT_EQ(DesktopActionsMatchTasks(c.entry, tasks), c.matches) << c.what;
}

// A main window stand-in: Record while idle, the recording commands while
// recording.
class TestTaskbarSupport : public CBaseTaskbarSupport {
public:
    bool recording = false;

protected:
    BOOL GetThumbButtonTip(HWND, UINT command, wxString* tooltip) override
    {
        *tooltip = wxString::Format(wxS("Command %u"), command);
        return TRUE;
    }
    BOOL IsThumbButtonEnabled(HWND, UINT command) override
    {
        // Enabled when the command is Record while idle, or any other command while recording.
        // Example: while recording, ID_RECORD_START gives true != true, so FALSE.
        return (command == ID_RECORD_START) != recording ? TRUE : FALSE;
    }
    BOOL IsThumbButtonVisible(HWND owner, UINT command) override { return IsThumbButtonEnabled(owner, command); }
};

TEST(TaskbarSupport, KeepsTheButtonsAndProgressTheMainWindowSetsWithoutAnyEffect)
{
    TestTaskbarSupport taskbar;
    // Before Attach there is no owner, so adding fails.
    EXPECT_EQ(taskbar.AddThumbButtons(TRUE), E_FAIL) << "nothing before Attach";
    EXPECT_FALSE(taskbar.SetProgressState(CWin7TaskbarSupport::kIndeterminate));
    const HWND owner = reinterpret_cast<HWND>(0x1234);
    int refreshes = 0;
    // The refresh callback adds one task with a bare "start" and succeeds only on its first call,
    // so the second refresh below fails.
    ASSERT_TRUE(taskbar.Attach(owner, kThumbButtonCommands, [&](HWND, CTaskItemsArray& tasks, BOOL) {
        tasks.AddTask(wxS("Record (F10)"), 1, wxS("start"));
        return ++refreshes == 1 ? TRUE : FALSE;
    }));
    EXPECT_FALSE(taskbar.UpdateThumbButtons(TRUE)) << "nothing before the buttons are added";
    ASSERT_EQ(taskbar.AddThumbButtons(TRUE), S_OK);

    const auto shown = [&] {
        std::vector<UINT> commands;
        for (const auto& button : taskbar.GetButtons())
            if (!button.hidden)
                commands.push_back(button.command);
        return commands;
    };
    EXPECT_EQ(shown(), (std::vector<UINT>{ID_RECORD_START}));
    taskbar.recording = true;
    ASSERT_TRUE(taskbar.UpdateThumbButtons(TRUE));
    // While recording, every listed command except Record is enabled and so shown; Resume is among
    // them.
    EXPECT_EQ(shown(), (std::vector<UINT>{ID_RECORD_PAUSE, ID_RECORD_RESUME, ID_RECORD_STOP, ID_RECORD_RESTART,
                                          ID_RECORD_CANCEL}));
    // The tooltip comes from GetThumbButtonTip and reads the button's command id as a number.
    EXPECT_EQ(taskbar.GetButtons()[3].tooltip, wxS("Command 25013"));
    // FALSE hides every button, whatever the enabled state.
    ASSERT_TRUE(taskbar.UpdateThumbButtons(FALSE)) << "a modal window is open";
    EXPECT_TRUE(shown().empty());

    // Returns true only when the state changes, as the repeat below shows.
    EXPECT_TRUE(taskbar.SetProgressState(CWin7TaskbarSupport::kPaused));
    EXPECT_FALSE(taskbar.SetProgressState(CWin7TaskbarSupport::kPaused)) << "the same state again";
    EXPECT_EQ(taskbar.GetProgressState(), CWin7TaskbarSupport::kPaused);
    // Iconic thumbnails are not supported, so the call fails.
    EXPECT_EQ(taskbar.SetIconicThumbnail(200, 120), E_FAIL);

    ASSERT_TRUE(taskbar.RefreshJumpList());
    ASSERT_EQ(taskbar.GetLiveTasks().size(), 1u);
    // The callback's bare "start" is stored with its dash.
    EXPECT_EQ(taskbar.GetLiveTasks()[0].second, wxS("-start"));
    // The second callback call returns FALSE, so this refresh fails.
    EXPECT_FALSE(taskbar.RefreshJumpList());
    EXPECT_TRUE(taskbar.GetLiveTasks().empty()) << "the old list goes before a failed refresh";
}

// The main window's commands as the live list sees them.
class TestCommands : public IJumpListCommands {
public:
    std::set<UINT> enabled;
    // A command is enabled only when the test put its id in the set.
    BOOL IsCommandEnabled(UINT id) override { return enabled.count(id) ? TRUE : FALSE; }
    wxString GetCommandLabel(UINT id, const wxString& prefix) override
    {
        const std::map<UINT, const char*> labels{
            {ID_RECORD_START, "Record (F10)"},       {ID_RECORD_FULL_SCREEN, "Full Screen"},
            {ID_RECORD_RECTANGLE, "Rectangular Area"}, {ID_RECORD_PAUSE, "Pause (F10)"},
            {ID_RECORD_STOP, "Stop (Ctrl+F10)"},     {ID_RECORD_RESTART, "Restart"},
            {ID_RECORD_CANCEL, "Cancel"},            {ID_ZOOM_IN, "Zoom In (Ctrl+Up)"},
            {ID_SHOW_HISTORY, "Show Record History"}, {ID_SHOW_OPTIONS, "Show Options"}};
        // at() throws for an id missing from the map, so an unexpected command fails the test.
        const wxString label = wxString::FromUTF8(labels.at(id));
        // A non-empty prefix is joined with one space. This is how "Full Screen" becomes "Record
        // Full Screen" in the list.
        return prefix.empty() ? label : prefix + wxS(" ") + label;
    }
};

std::vector<std::string> LiveList(TestCommands& commands, BOOL tasksEnabled = TRUE)
{
    CTaskItemsArray tasks{wxString(), wxString()};
    // The last argument is FALSE, the ordinary request. TRUE is the "mere question" case checked
    // at the end of the next test.
    EXPECT_TRUE(BuildJumpListTasks(&commands, tasksEnabled, tasks, FALSE));
    std::vector<std::string> list;
    for (size_t i = 0; i < tasks.GetCount(); ++i)
        list.push_back(tasks.GetAt(i).title.empty() ? std::string("--")
                                                    : text::ToUtf8(tasks.GetAt(i).title + wxS(" ") +
                                                                   tasks.GetAt(i).arguments));
    return list;
}

TEST(LiveJumpList, ListsThePossibleCommandsInTheirGroups)
{
    TestCommands idle;
    idle.enabled = {ID_RECORD_START, ID_RECORD_FULL_SCREEN, ID_RECORD_RECTANGLE, ID_SHOW_HISTORY, ID_SHOW_OPTIONS};
    // Idle: Record, then the two area commands, then History and Options. The two adjacent
    // separators stand for the group of recording commands, which has nothing possible.
    EXPECT_EQ(LiveList(idle), (std::vector<std::string>{"Record (F10) -start", "--", "Record Full Screen -screen",
                                                        "Record Rectangular Area -rect", "--", "--",
                                                        "Show Record History -history", "Show Options -options"}));

    TestCommands recording;
    recording.enabled = {ID_RECORD_PAUSE, ID_RECORD_STOP, ID_RECORD_RESTART, ID_RECORD_CANCEL, ID_ZOOM_IN,
                         ID_SHOW_OPTIONS};
    // While recording there is nothing possible in the first group, so the list opens with a
    // separator.
    EXPECT_EQ(LiveList(recording),
              (std::vector<std::string>{"--", "Pause (F10) -pause", "Stop (Ctrl+F10) -stop", "Restart -restart",
                                        "Cancel -cancel", "--", "Zoom In (Ctrl+Up) -zoomin", "--",
                                        "Show Options -options"}))
        << "one separator before Options when History is not possible";

    // A modal window withdraws every task; a mere question gets no list.
    EXPECT_TRUE(LiveList(idle, FALSE).empty());
    CTaskItemsArray tasks{wxString(), wxString()};
    // The question flag gives FALSE and no list.
    EXPECT_FALSE(BuildJumpListTasks(&idle, TRUE, tasks, TRUE));
    // No command source gives FALSE as well, and the array stays empty.
    EXPECT_FALSE(BuildJumpListTasks(nullptr, TRUE, tasks, FALSE));
    EXPECT_TRUE(tasks.IsEmpty());
}

}  // namespace
