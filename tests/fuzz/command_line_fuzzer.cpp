// Fuzz target: the command line on its way from a second start to the
// running program: argv as the system gives it (any bytes), joined into the
// parser's line, carried in the hand-over frame or the parameters file, and
// read by the program's switch table. The input is argv, its elements
// separated by NUL bytes.
//
// Properties:
//   - argv joined and split again gives argv (with the two '=' forms a user
//     types applied), or the join refuses an argument that has no form, and
//     only then;
//   - the frame and the file give back exactly the line they carry, and an
//     input read as a frame or a file gives a line that does so too;
//   - the switch table takes or refuses the line the same way whether asked
//     beforehand or when it acts on it, and never fails otherwise.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "platform/core/text.h"
#include "platform/messages/message_layer_startup.h"
#include "shell/app/cmd_line.h"
#include "shell/app/cmd_line_join.h"
#include "shell/app/handoff_format.h"
#include "shell/app/rec_app_cmd_line.h"
#include "shell/app/shell_messages.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

std::vector<wxString> Tokens(const wxString& line)
{
    const CCommandLine commandLine(line);
    std::vector<wxString> tokens;
    for (int i = 0; i < commandLine.GetCount(); ++i)
        tokens.push_back(commandLine.GetArg(i));
    if (commandLine.GetArg(commandLine.GetCount()) != CCommandLine::kEndMarker)
        fuzz::Fail("the token list does not end with the end marker");
    return tokens;
}

// A frame carries the line it was made for, whole.
void CheckFrame(const wxString& line)
{
    const std::string frame = EncodeHandOverFrame(line);
    if (frame.empty()) {
        if (text::ToUtf8(line).size() <= kMaxHandOverBytes)
            fuzz::Fail("a line within the limit has no frame");
        return;
    }
    char header[kHandOverHeaderSize];
    std::memcpy(header, frame.data(), sizeof(header));
    uint32_t length = 0;
    wxString back;
    if (!DecodeHandOverHeader(header, &length) || length != frame.size() - kHandOverHeaderSize)
        fuzz::Fail("a frame's header does not read back");
    if (!DecodeHandOverPayload(frame.substr(kHandOverHeaderSize), &back) && !line.empty())
        fuzz::Fail("a frame's payload does not read back");
    if (!line.empty() && back != line)
        fuzz::Fail("a frame gives back another line");
}

void CheckFile(const wxString& line)
{
    wxString back;
    if (!DecodeHandOverFile(EncodeHandOverFile(line), &back) || back != line)
        fuzz::Fail("the parameters file gives back another line");
}

// What a line the program may receive holds: text only, no NUL.
bool IsReceivable(const wxString& line)
{
    return text::ToValidText(line) == line && line.find(wxUniChar(0)) == wxString::npos;
}

void CheckSwitchTable(const wxString& line)
{
    wxString refusal;
    const bool accepted = IsCommandLineAccepted(line, &refusal);
    if (!accepted && refusal.empty())
        fuzz::Fail("a refusal has no text");
    CRecAppCmdLineOptions options;
    bool warned = false;
    const BOOL processed = ProcessCommandLine(
        options, line, [&](const wxString& warning) { warned = !warning.empty() && warning.length() <= 255; },
        nullptr);
    if ((processed != FALSE) != accepted || warned == accepted)
        fuzz::Fail("the table takes a line once and refuses it another time");
    for (const char* name : {"initdelay", "dir", "quiet", "profile"})
        SwitchValueAsNumber(options.GetOptionValue(name));
}

}  // namespace

extern "C" void FuzzTargetInitialize()
{
    // The frame's tag is the command-line message's text.
    static CMessageLayerStartup* layer = new CMessageLayerStartup();
    static CShellStartup* shell = new CShellStartup();
    (void)layer;
    (void)shell;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const BYTE> input(data, size);

    // argv: NUL-separated, as the system hands it over (any bytes).
    std::vector<std::string> elements(1, "vantyra");
    std::string current;
    for (BYTE byte : input) {
        if (byte == 0) {
            elements.push_back(current);
            current.clear();
        } else {
            current += static_cast<char>(byte);
        }
    }
    elements.push_back(current);
    std::vector<const char*> argv;
    for (const std::string& element : elements)
        argv.push_back(element.c_str());
    const std::vector<wxString> arguments = ArgumentsFromArgv(static_cast<int>(argv.size()), argv.data());
    for (size_t i = 0; i < arguments.size(); ++i)
        if (text::ToUtf8(arguments[i]) != elements[i + 1] && text::IsWellFormedUtf8(elements[i + 1]))
            fuzz::Fail("a UTF-8 argument did not come through unchanged");

    wxString line, unusable;
    if (JoinArgumentsForParser(arguments, &line, &unusable)) {
        if (Tokens(line) != TokensForArguments(arguments))
            fuzz::Fail("argv joined and split is not argv");
        CheckFrame(line);
        CheckFile(line);
        CheckSwitchTable(line);
    } else {
        bool hasNoForm = false;
        for (const wxString& argument : arguments)
            hasNoForm = hasNoForm || argument == unusable;
        if (!hasNoForm || HasParserForm(unusable))
            fuzz::Fail("the join refused an argument that has a form");
    }

    // The same bytes as a frame and as a parameters file from any sender.
    if (size >= kHandOverHeaderSize) {
        char header[kHandOverHeaderSize];
        std::memcpy(header, data, sizeof(header));
        uint32_t length = 0;
        wxString received;
        if (DecodeHandOverHeader(header, &length) && length == size - kHandOverHeaderSize &&
            DecodeHandOverPayload(std::string(reinterpret_cast<const char*>(data) + kHandOverHeaderSize, length),
                                  &received)) {
            if (!IsReceivable(received))
                fuzz::Fail("a frame gave a line with a NUL or a character that is no text");
            CheckFrame(received);
            CheckSwitchTable(received);
        }
    }
    wxString fromFile;
    if (DecodeHandOverFile(std::string(reinterpret_cast<const char*>(data), size), &fromFile)) {
        if (!IsReceivable(fromFile))
            fuzz::Fail("a parameters file gave a line with a NUL or a character that is no text");
        CheckFile(fromFile);
        CheckSwitchTable(fromFile);
    }
    return 0;
}
