/*
 * Turns a task list into a desktop entry and checks an entry against a task list. ParseEntry reads
 * the [Desktop Entry] group's Exec and Actions and each action group's Name and Exec as written.
 * BuildDesktopEntry uses it to pick the program word, then copies the model's main group line by
 * line while swapping Exec and Actions, and appends one group per written task.
 * DesktopActionsMatchTasks unescapes and splits each action again and compares it with the task,
 * which is how the caller decides whether an entry is needed at all.
 */
#include "shell/taskbar/desktop_actions.h"

#include <map>
#include <sstream>

#include "platform/core/text.h"
#include "settings/model/desktop_entry_text.h"
#include "shell/app/cmd_line.h"
#include "shell/taskbar/task_items.h"

namespace {

// C0 controls below 0x20, DEL 0x7F and the C1 range 0x80 to 0x9F.
bool IsControl(wxUniChar c)
{
    const auto value = c.GetValue();
    return value < 0x20 || (value >= 0x7F && value <= 0x9F);
}

// The text as it can be shown in one line of a message.
wxString Printable(const wxString& text)
{
    wxString out;
    for (wxUniChar c : text)
        out += IsControl(c) ? wxUniChar('?') : c;
    return out;
}

// True only when the key is followed by optional blanks and then '=': "Exec =x" matches, but
// "Execute=x" does not, because 'u' follows the four matched letters.
bool HasKey(const std::string& line, const char* key)
{
    const std::string prefix = std::string(key);
    if (line.compare(0, prefix.size(), prefix) != 0)
        return false;
    const size_t equals = line.find_first_not_of(' ', prefix.size());
    return equals != std::string::npos && line[equals] == '=';
}

// Splits the arguments as the program's command line does and quotes each piece, with a blank
// before each one, so the result can follow the program word directly.
std::string QuotedArguments(const wxString& arguments)
{
    std::string out;
    const CCommandLine line(arguments);
    for (int i = 0; i < line.GetCount(); ++i)
        out += " " + QuoteExecArgument(text::ToUtf8(line.GetArg(i)));
    return out;
}

// The value of a key of a group's line ("Exec=..."), as written.
std::string ValueOf(const std::string& line)
{
    // Everything after the first '=', with leading blanks removed; a line without '=' gives an
    // empty value.
    const size_t equals = line.find('=');
    std::string value = equals == std::string::npos ? std::string() : line.substr(equals + 1);
    const size_t first = value.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : value.substr(first);
}

// The program word of an Exec value as written (up to the first blank
// outside quotes).
std::string ProgramWord(const std::string& exec)
{
    // Inside quotes a backslash skips the next character, so an escaped quote does not end the
    // quoting; for `"/opt/a b/x" %U` the word is `"/opt/a b/x"`.
    bool quoted = false;
    for (size_t i = 0; i < exec.size(); ++i) {
        if (exec[i] == '\\' && quoted)
            ++i;
        else if (exec[i] == '"')
            quoted = !quoted;
        else if (exec[i] == ' ' && !quoted)
            return exec.substr(0, i);
    }
    return exec;
}

struct ParsedEntry {
    std::string mainExec;
    std::vector<std::string> actionIds;
    // id -> (Name, Exec) as written.
    std::map<std::string, std::pair<std::string, std::string>> actions;
};

// Only lines under [Desktop Entry] or a [Desktop Action ...] group are read; a repeated key
// overwrites the earlier value.
ParsedEntry ParseEntry(const std::string& entry)
{
    ParsedEntry parsed;
    std::string group;
    std::istringstream lines(entry);
    const std::string actionPrefix = "[Desktop Action ";
    for (std::string line; std::getline(lines, line);) {
        // Strips the CR of CRLF line ends, so that group headers compare exactly.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line[0] == '[') {
            group = line;
            continue;
        }
        if (group == "[Desktop Entry]") {
            if (HasKey(line, "Exec"))
                parsed.mainExec = ValueOf(line);
            else if (HasKey(line, "Actions")) {
                std::istringstream list(ValueOf(line));
                // Empty pieces, such as the one after a trailing ';', are skipped.
                for (std::string id; std::getline(list, id, ';');)
                    if (!id.empty())
                        parsed.actionIds.push_back(id);
            }
        } else if (group.rfind(actionPrefix, 0) == 0 && group.back() == ']') {
            // The id sits between the 16-character prefix and the closing bracket: "[Desktop
            // Action Task2]" has 22 characters, giving 22 - 16 - 1 = 5 characters, "Task2".
            const std::string id = group.substr(actionPrefix.size(), group.size() - actionPrefix.size() - 1);
            if (HasKey(line, "Name"))
                parsed.actions[id].first = ValueOf(line);
            else if (HasKey(line, "Exec"))
                parsed.actions[id].second = ValueOf(line);
        }
    }
    return parsed;
}

}  // namespace

bool HasControlCharacter(const wxString& text)
{
    for (wxUniChar c : text)
        if (IsControl(c))
            return true;
    return false;
}

const char* const kDesktopEntryMarker =
    "# Left by the program when it ended: the tasks of its Tasks.xml as actions.";

std::string BuildDesktopEntry(const std::string& modelEntry, const wxString& programPath, EntryProgram how,
                              const CTaskItemsArray& tasks, std::vector<wxString>* refusals)
{
    const ParsedEntry model = ParseEntry(modelEntry);
    // Falls back to the absolute path when the model has no Exec line to take the program word
    // from.
    const bool asModel = how == EntryProgram::kAsTheModel && !model.mainExec.empty();
    const std::string program =
        asModel ? ProgramWord(model.mainExec) : QuoteExecArgument(text::ToUtf8(programPath));

    std::string actionList;
    std::string actionGroups;
    int number = 0;
    for (size_t i = 0; i < tasks.GetCount(); ++i) {
        const CTaskItemDesc& task = tasks.GetAt(i);
        if (task.title.empty())
            continue;  // a separator: launchers list actions without them
        const bool badTitle = HasControlCharacter(task.title);
        if (badTitle || HasControlCharacter(task.arguments)) {
            if (refusals)
                refusals->push_back(wxString::Format(
                    wxS("The task \"%s\" was left out of the desktop entry: its %s a control character."),
                    Printable(task.title), badTitle ? wxS("title holds") : wxS("arguments hold")));
            continue;
        }
        // Numbers count only written tasks, so a refused task leaves no gap (Task1, Task2, ...),
        // which is the order DesktopActionsMatchTasks walks.
        const std::string id = "Task" + std::to_string(++number);
        actionList += id + ";";
        actionGroups += "\n[Desktop Action " + id + "]\n";
        actionGroups += "Name=" + EscapeDesktopString(text::ToUtf8(task.title)) + "\n";
        actionGroups += "Exec=" + EscapeDesktopString(program + QuotedArguments(task.arguments)) + "\n";
    }

    // The model's group, its Exec and Actions replaced; its own actions go.
    std::string entry = std::string(kDesktopEntryMarker) + "\n";
    // This second pass copies only the first [Desktop Entry] group and stops at the next header,
    // so the model's own action groups are dropped.
    bool inGroup = false;
    bool actionsPlaced = false;
    std::istringstream lines(modelEntry);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line[0] == '[') {
            if (inGroup)
                break;
            inGroup = line == "[Desktop Entry]";
            if (inGroup)
                entry += line + "\n";
            continue;
        }
        if (!inGroup)
            continue;
        if (HasKey(line, "Exec")) {
            entry += asModel ? line + "\n" : "Exec=" + EscapeDesktopString(program) + "\n";
        } else if (HasKey(line, "Actions")) {
            // With no task written, the model's Actions line is dropped, but it still counts as
            // placed so it is not appended again below.
            if (!actionList.empty())
                entry += "Actions=" + actionList + "\n";
            actionsPlaced = true;
        } else {
            entry += line + "\n";
        }
    }
    // Trims trailing blank lines to a single line end; each appended action group begins with
    // "\n", which leaves exactly one blank line before it.
    while (entry.size() >= 2 && entry[entry.size() - 1] == '\n' && entry[entry.size() - 2] == '\n')
        entry.pop_back();
    // A model without an Actions line gets one at the end of its group.
    if (!actionsPlaced && !actionList.empty())
        entry += "Actions=" + actionList + "\n";
    return entry + actionGroups;
}

// Walks the non-separator tasks against the Actions list in order, stopping at the first
// difference.
bool DesktopActionsMatchTasks(const std::string& entry, const CTaskItemsArray& tasks)
{
    const ParsedEntry parsed = ParseEntry(entry);
    size_t next = 0;
    for (size_t i = 0; i < tasks.GetCount(); ++i) {
        const CTaskItemDesc& task = tasks.GetAt(i);
        if (task.title.empty())
            continue;
        if (next >= parsed.actionIds.size())
            return false;
        const auto found = parsed.actions.find(parsed.actionIds[next++]);
        if (found == parsed.actions.end())
            return false;
        if (UnescapeDesktopString(found->second.first) != text::ToUtf8(task.title))
            return false;
        std::vector<std::string> arguments;
        // The first split piece is the program word and is not compared; only the pieces after it
        // must equal the task's arguments as the command line splits them.
        if (!SplitExecValue(UnescapeDesktopString(found->second.second), &arguments) || arguments.empty())
            return false;
        const CCommandLine line(task.arguments);
        if (arguments.size() != static_cast<size_t>(line.GetCount()) + 1)
            return false;
        for (int a = 0; a < line.GetCount(); ++a)
            if (arguments[static_cast<size_t>(a) + 1] != text::ToUtf8(line.GetArg(a)))
                return false;
    }
    // An entry that lists more actions than there are tasks does not match.
    return next == parsed.actionIds.size();
}

bool IsProgramsOwnEntry(const std::string& entry) { return entry.rfind(kDesktopEntryMarker, 0) == 0; }
