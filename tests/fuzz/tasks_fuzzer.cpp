// Fuzz target: Tasks.xml and the desktop entry the program builds from it
// at exit. The input is the file.
//
// Properties:
//   - load, write, load again gives the same tasks, and a second write the
//     same bytes;
//   - every task that is not a separator becomes exactly one action of the
//     entry, or one refusal; the action's Name, read back as a desktop
//     launcher reads a string value, is the task's title, and its Exec,
//     split as a launcher splits it, is the program followed by exactly the
//     arguments the program's own command line gives for the task.

#include <cstddef>
#include <cstdint>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/text.h"
#include "shell/app/cmd_line.h"
#include "shell/taskbar/desktop_actions.h"
#include "shell/taskbar/task_items.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/settings_fuzz_env.h"

namespace {

constexpr const char* kFile = "Tasks.xml";
// A program path with every character the Exec line must escape.
constexpr const char* kProgram = "/opt/My \"Apps\"/$HOME/`x`/back\\slash/100%/vantyra";

bool SameTasks(const CTaskItemsArray& a, const CTaskItemsArray& b)
{
    if (a.GetCount() != b.GetCount())
        return false;
    for (size_t i = 0; i < a.GetCount(); ++i) {
        const CTaskItemDesc& x = a.GetAt(i);
        const CTaskItemDesc& y = b.GetAt(i);
        if (x.title != y.title || x.iconIndex != y.iconIndex || x.arguments != y.arguments)
            return false;
    }
    return true;
}

// A value of the "string" type as the desktop-entry specification reads it:
// blanks after '=' skipped, then \s \n \t \r \\ undone.
std::string ReadStringValue(const std::string& raw)
{
    size_t start = 0;
    while (start < raw.size() && raw[start] == ' ')
        ++start;
    std::string value;
    for (size_t i = start; i < raw.size(); ++i) {
        if (raw[i] != '\\' || i + 1 >= raw.size()) {
            value += raw[i];
            continue;
        }
        const char next = raw[++i];
        switch (next) {
        case 's': value += ' '; break;
        case 'n': value += '\n'; break;
        case 't': value += '\t'; break;
        case 'r': value += '\r'; break;
        case '\\': value += '\\'; break;
        default: value += '\\'; value += next;
        }
    }
    return value;
}

// An Exec value (already read as a string) split into arguments: blanks
// between them, double-quoted arguments with \" \` \$ \\ escaped inside,
// then "%%" as '%'. Any other field code, or a reserved character outside
// the quotes, makes the line unusable (false).
bool SplitExec(const std::string& exec, std::vector<std::string>* arguments)
{
    arguments->clear();
    size_t i = 0;
    while (i < exec.size()) {
        if (exec[i] == ' ') {
            ++i;
            continue;
        }
        std::string argument;
        if (exec[i] == '"') {
            for (++i;; ++i) {
                if (i >= exec.size())
                    return false;  // never closed
                if (exec[i] == '"')
                    break;
                if (exec[i] == '\\' && i + 1 < exec.size() &&
                    (exec[i + 1] == '"' || exec[i + 1] == '`' || exec[i + 1] == '$' || exec[i + 1] == '\\'))
                    ++i;
                else if (exec[i] == '"' || exec[i] == '`' || exec[i] == '$' || exec[i] == '\\')
                    return false;
                argument += exec[i];
            }
            ++i;
            if (i < exec.size() && exec[i] != ' ')
                return false;
        } else {
            for (; i < exec.size() && exec[i] != ' '; ++i) {
                if (std::string("\"'\\><~|&;$*?#()`").find(exec[i]) != std::string::npos)
                    return false;
                argument += exec[i];
            }
        }
        std::string plain;
        for (size_t k = 0; k < argument.size(); ++k) {
            if (argument[k] != '%') {
                plain += argument[k];
                continue;
            }
            if (k + 1 >= argument.size() || argument[k + 1] != '%')
                return false;  // a field code the program never writes
            plain += '%';
            ++k;
        }
        arguments->push_back(plain);
    }
    return true;
}

struct Action {
    std::string name;
    std::string exec;
};

// The [Desktop Action ...] groups in file order, and the main group's Exec.
std::vector<Action> ReadActions(const std::string& entry, std::string* mainExec)
{
    std::vector<Action> actions;
    std::istringstream lines(entry);
    bool inMain = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("[Desktop Action ", 0) == 0) {
            actions.emplace_back();
            inMain = false;
            continue;
        }
        if (line == "[Desktop Entry]") {
            inMain = true;
            continue;
        }
        const size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        std::string key = line.substr(0, equals);
        while (!key.empty() && key.back() == ' ')
            key.pop_back();
        const std::string value = ReadStringValue(line.substr(equals + 1));
        if (inMain && key == "Exec")
            *mainExec = value;
        else if (!actions.empty() && key == "Name")
            actions.back().name = value;
        else if (!actions.empty() && key == "Exec")
            actions.back().exec = value;
    }
    return actions;
}

std::vector<std::string> ExpectedArguments(const wxString& arguments)
{
    std::vector<std::string> expected{kProgram};
    const CCommandLine line(arguments);
    for (int i = 0; i < line.GetCount(); ++i)
        expected.push_back(text::ToUtf8(line.GetArg(i)));
    return expected;
}

}  // namespace

extern "C" void FuzzTargetInitialize() { fuzz::CSettingsFuzzEnvironment::Start(); }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fuzz::CSettingsFuzzEnvironment& environment = fuzz::CSettingsFuzzEnvironment::Get();
    environment.StartInput(kFile, std::span<const BYTE>(data, size));

    CTaskItemsArray tasks(wxS("Korvel Vantyra"), wxS("3.4.0"));
    if (!tasks.LoadFromFile(environment.PathText(kFile)))
        tasks.AddDefaultTasks();  // what the program leaves then

    const std::string written = tasks.FormatFile();
    environment.Write(kFile, std::span<const BYTE>(reinterpret_cast<const BYTE*>(written.data()), written.size()));
    CTaskItemsArray again(wxS("Korvel Vantyra"), wxS("3.4.0"));
    if (!again.LoadFromFile(environment.PathText(kFile)) || !SameTasks(tasks, again))
        fuzz::Fail("the written Tasks.xml gives other tasks");
    if (again.FormatFile() != written)
        fuzz::Fail("a second write of Tasks.xml gives other bytes");

    std::vector<wxString> refusals;
    const std::string entry = BuildDesktopEntry(GetPackagedDesktopEntry(), wxString::FromUTF8(kProgram),
                                                EntryProgram::kAbsolutePath, tasks, &refusals);
    if (refusals.empty() && !DesktopActionsMatchTasks(entry, tasks))
        fuzz::Fail("the program does not find its own tasks in the entry it wrote");
    std::string mainExec;
    const std::vector<Action> actions = ReadActions(entry, &mainExec);
    std::vector<std::string> arguments;
    if (!SplitExec(mainExec, &arguments) || arguments != std::vector<std::string>{kProgram})
        fuzz::Fail("the entry's own Exec does not start the program alone");

    size_t action = 0, tasksShown = 0;
    for (size_t i = 0; i < tasks.GetCount(); ++i) {
        const CTaskItemDesc& task = tasks.GetAt(i);
        if (task.title.empty())
            continue;
        ++tasksShown;
        if (HasControlCharacter(task.title) || HasControlCharacter(task.arguments))
            continue;  // refused, and named in the refusals
        if (action >= actions.size())
            fuzz::Fail("a task has no action");
        if (actions[action].name != text::ToUtf8(task.title))
            fuzz::Fail("an action's Name reads back as another title");
        if (!SplitExec(actions[action].exec, &arguments))
            fuzz::Fail("an action's Exec cannot be split as a launcher splits it");
        if (arguments != ExpectedArguments(task.arguments))
            fuzz::Fail("an action's Exec gives the program other arguments than its task");
        ++action;
    }
    if (action != actions.size() || action + refusals.size() != tasksShown)
        fuzz::Fail("actions and refusals do not add up to the tasks");
    return 0;
}
