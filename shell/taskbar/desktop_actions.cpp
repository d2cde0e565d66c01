#include "shell/taskbar/desktop_actions.h"

#include <sstream>

#include "platform/core/text.h"
#include "settings/model/desktop_entry_text.h"
#include "shell/app/cmd_line.h"
#include "shell/taskbar/task_items.h"

namespace {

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

bool HasKey(const std::string& line, const char* key)
{
    const std::string prefix = std::string(key);
    if (line.compare(0, prefix.size(), prefix) != 0)
        return false;
    const size_t equals = line.find_first_not_of(' ', prefix.size());
    return equals != std::string::npos && line[equals] == '=';
}

std::string ExecLine(const wxString& programPath, const wxString& arguments)
{
    std::string exec = QuoteExecArgument(text::ToUtf8(programPath));
    const CCommandLine line(arguments);
    for (int i = 0; i < line.GetCount(); ++i)
        exec += " " + QuoteExecArgument(text::ToUtf8(line.GetArg(i)));
    return "Exec=" + EscapeDesktopString(exec) + "\n";
}

}  // namespace

bool HasControlCharacter(const wxString& text)
{
    for (wxUniChar c : text)
        if (IsControl(c))
            return true;
    return false;
}

std::string BuildDesktopEntry(const std::string& packagedEntry, const wxString& programPath,
                              const CTaskItemsArray& tasks, std::vector<wxString>* refusals)
{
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
        const std::string id = "Task" + std::to_string(++number);
        actionList += id + ";";
        actionGroups += "\n[Desktop Action " + id + "]\n";
        actionGroups += "Name=" + EscapeDesktopString(text::ToUtf8(task.title)) + "\n";
        actionGroups += ExecLine(programPath, task.arguments);
    }

    // The packaged group, its Exec and Actions replaced; its own actions go.
    std::string entry;
    bool inGroup = false;
    bool actionsPlaced = false;
    std::istringstream lines(packagedEntry);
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
            entry += ExecLine(programPath, wxString());
        } else if (HasKey(line, "Actions")) {
            if (!actionList.empty())
                entry += "Actions=" + actionList + "\n";
            actionsPlaced = true;
        } else {
            entry += line + "\n";
        }
    }
    while (entry.size() >= 2 && entry[entry.size() - 1] == '\n' && entry[entry.size() - 2] == '\n')
        entry.pop_back();
    if (!actionsPlaced && !actionList.empty())
        entry += "Actions=" + actionList + "\n";
    return entry + actionGroups;
}
