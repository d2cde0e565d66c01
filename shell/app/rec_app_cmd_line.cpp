/*
 * Fills CRecAppCmdLineOptions from a fixed switch table, fixes the order in which command switches
 * run, and reads switch values. IsCommandLineAccepted and CommandLineEndsProgram parse into a
 * throwaway table, so the caller's options stay unchanged. ProcessCommandLine parses into the
 * caller's options and reports a bad line through warn. It then handles "config" itself: a
 * readable regular file is imported, and the option is removed in every case.
 */
#include "shell/app/rec_app_cmd_line.h"

#include <algorithm>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/text.h"
#include "shell/app/cmd_line.h"
#include "shell/app/command_ids.h"

namespace {

// A switch that takes no argument and may be given more than once.
constexpr UINT kFlag = CMDLINE_REPEATABLE;
// One argument, may repeat, the last one's argument wins.
constexpr UINT kLastArgumentWins = CMDLINE_TAKES_ARGUMENT | CMDLINE_REPEATABLE | CMDLINE_NO_PARSER_MEANING;

struct SwitchRow {
    const char* name;
    UINT flags;
    const char* displayText;
};

// Each row is registered with its name twice, as the first and the fourth argument of AddOption;
// displayText is passed as the third.
constexpr SwitchRow kSwitches[] = {
    {"exit", kFlag, "exit"},
    {"justnow", kFlag, "JustNow"},
    {"RegServer", kFlag, "RegServer"},
    {"Unregserver", kFlag, "Unregserver"},
    {"nosplash", kFlag, "nosplash"},
    {"minimized", kFlag, "Run Minimized"},
    {"start", kFlag, "start"},
    {"screen", kFlag, "fullscreen"},
    {"rect", kFlag, "rect"},
    {"cancel", kFlag, "cancel"},
    {"stop", kFlag, "stop"},
    {"restart", kFlag, "restart"},
    {"pause", kFlag, "pause"},
    {"resume", kFlag, "resume"},
    {"zoomin", kFlag, "Zoom In"},
    {"zoomout", kFlag, "Zoom Out"},
    {"options", kFlag, "options"},
    {"panel", kFlag, "panel"},
    {"history", kFlag, "history"},
    {"info", kFlag, "info"},
    {"help", kFlag, "help"},
    {"config", kLastArgumentWins, "config"},
    {"quiet", kLastArgumentWins, "quiet"},
    {"profile", kLastArgumentWins, "profile"},
    {"notaskbar", kLastArgumentWins, "notaskbar"},
    {"initdelay", kLastArgumentWins | CMDLINE_NUMBER, "initdelay"},
    {"showmsg", kLastArgumentWins, "showmsg"},
    {"preview", kLastArgumentWins, "preview"},
    {"cursor", kLastArgumentWins, "cursor"},
    {"askfname", kLastArgumentWins, "askfname"},
    {"file", kLastArgumentWins, "file"},
    {"dir", kLastArgumentWins, "dir"},
    {"open", kLastArgumentWins, "Open"},
};

// Array order is the order of execution, so "exit" runs after every other command on the same
// line.
constexpr CommandSwitch kCommandOrder[] = {
    {"screen", ID_RECORD_FULL_SCREEN}, {"rect", ID_RECORD_RECTANGLE}, {"start", ID_RECORD_START},
    {"cancel", ID_RECORD_CANCEL},      {"stop", ID_RECORD_STOP},      {"restart", ID_RECORD_RESTART},
    {"pause", ID_RECORD_PAUSE},        {"resume", ID_RECORD_RESUME},  {"zoomin", ID_ZOOM_IN},
    {"zoomout", ID_ZOOM_OUT},          {"options", ID_SHOW_OPTIONS},  {"panel", 0},
    {"history", ID_SHOW_HISTORY},      {"info", ID_SHOW_INFO},        {"help", ID_SHOW_HELP},
    {"exit", ID_APP_EXIT},
};

constexpr size_t kWarningLength = 255;

// A settings file is a regular file this process can open for reading.
bool CanReadSettingsFile(const wxString& path)
{
    // O_NONBLOCK keeps a FIFO from blocking the open while it waits for a writer, and O_CLOEXEC
    // keeps the descriptor out of child processes.
    const int fd = ::open(text::ToUtf8(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    // fstat on the open descriptor checks the file that was actually opened, so a directory or
    // device is refused.
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    return regular;
}

}  // namespace

CRecAppCmdLineOptions::CRecAppCmdLineOptions()
{
    for (const SwitchRow& row : kSwitches)
        AddOption(row.name, row.flags, row.displayText, row.name);
}

std::span<const CommandSwitch> GetCommandSwitchOrder() { return kCommandOrder; }

BOOL IsSwitchValueTrue(const wxString& value)
{
    const wxString upper = UpperAscii(value);
    // For example "yes" and "True" are TRUE, while "on" and "2" are FALSE.
    return upper == "YES" || upper == "TRUE" || upper == "1";
}

int SwitchValueAsNumber(const wxString& value)
{
    size_t pos = 0;
    while (pos < value.length() && (value[pos] == ' ' || value[pos] == '\t'))
        ++pos;
    bool negative = false;
    if (pos < value.length() && (value[pos] == '+' || value[pos] == '-'))
        negative = value[pos++] == '-';
    long long number = 0;
    for (; pos < value.length() && value[pos] >= '0' && value[pos] <= '9'; ++pos) {
        number = number * 10 + (value[pos].GetValue() - '0');
        // Capping at INT_MAX+1 keeps the sum from overflowing long long and still lets
        // "-2147483648" reach INT_MIN. The positive cap is reduced to INT_MAX below.
        if (number > static_cast<long long>(INT_MAX) + 1)
            number = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        number = -number;
    // For example, "  -12abc" gives -12, "99999999999" gives INT_MAX and "-" gives 0.
    return static_cast<int>(std::max<long long>(INT_MIN, std::min<long long>(INT_MAX, number)));
}

wxString FormatCommandLineWarning(const CCmdLineException& error)
{
    wxString text;
    error.GetErrorMessage(text, kWarningLength + 1);
    return text;
}

bool IsCommandLineAccepted(const wxString& text, wxString* refusal)
{
    // A table of its own, so this check has no effect on the caller's options.
    CRecAppCmdLineOptions scratch;
    try {
        wxString unused;
        scratch.Parse(CCommandLine(text), unused);
    } catch (const CCmdLineException& error) {
        if (refusal)
            *refusal = error.GetText();
        return false;
    }
    return true;
}

bool CommandLineEndsProgram(const wxString& text)
{
    CRecAppCmdLineOptions scratch;
    try {
        wxString unused;
        scratch.Parse(CCommandLine(text), unused);
    } catch (const CCmdLineException&) {
    }
    return scratch.HasOption("exit") != FALSE;
}

BOOL ProcessCommandLine(CRecAppCmdLineOptions& options, const wxString& text, const CommandLineWarning& warn,
                        const ConfigFileImport& importConfig)
{
    BOOL parsed = TRUE;
    const CCommandLine commandLine(text);
    try {
        wxString unused;
        options.Parse(commandLine, unused);
    } catch (const CCmdLineException& error) {
        if (warn)
            warn(FormatCommandLineWarning(error));
        parsed = FALSE;
    }
    // This runs even when parsing failed, because the switches found before the error stay.
    if (options.HasOption("config")) {
        const wxString path = options.GetOptionValue("config");
        if (!path.empty() && CanReadSettingsFile(path) && importConfig)
            importConfig(path);
        // The option is removed whether or not the file was imported.
        options.RemoveOption("config");
    }
    return parsed;
}
