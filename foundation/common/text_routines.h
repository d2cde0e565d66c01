#pragma once
// Shared text and file-name routines: the recording file-name template, the
// temporary sound-file name, macro and environment expansion, the split of a
// user command into a program and its arguments, and text conversions. None
// shows a message; each reports failure by its result. Any thread: the only
// shared state, MakeTempSoundFileName's random generator, is locked.

#include <ctime>
#include <string>
#include <vector>

#include <wx/string.h>

#include "platform/core/types.h"

// "Screen Recordings (*.wmv)|*.wmv||"
wxString GetRecordingFileFilter();
// "Vantyr"
wxString GetDefaultFileNamePrefix();

// The title of a recording whose name is taken, numbered: "Vantyr 12-05-26"
// and 1 give "Vantyr 12-05-26 001"; from 1000 on the number has as many
// digits as it needs.
wxString NumberedFileTitle(const wxString& title, unsigned number);
// The same for a whole path: its file title (the name without its last
// extension) numbered, folder and extension kept. "/v/Rec.wmv" and 2 give
// "/v/Rec 002.wmv".
wxString NumberedFilePath(const wxString& path, unsigned number);

// The login name of the user running the program and this computer's host
// name; empty when the system cannot tell.
wxString GetLoginUserName();
wxString GetComputerHostName();

// Expands a recording file-name template in place: the first "%user" and the
// first "%comp" (letter case ignored) become the login name and the computer
// name (taken literally, even when they hold '%'), then the text is formatted
// with the current local time by the C library's time codes (%Y, %m, %d, %H,
// ...). A result of more than 127 UTF-16 units gives the empty text. Finally
// every '/', '\', ':' and '%' becomes '-'. A '%' with no time code behind it
// is kept (and so becomes '-'). Always TRUE.
// The time codes follow the C locale ("PM", English day and month names), so
// a template gives the same name under every user locale.
BOOL ExpandFileNameMacros(wxString& text);
// The same at a given local time.
BOOL ExpandFileNameMacros(wxString& text, const std::tm& localTime);

// A free name "~ZKV<number>.SND" in the program's private temporary folder.
// The name was free when tried: the file is created exclusively (never
// through a link) and removed again, so no file remains. Empty when the
// program has no private temporary folder.
wxString MakeTempSoundFileName();

// Replaces the first occurrence of `token`, found without regard to case, by
// `value`. FALSE (text unchanged) when the token is not in the text.
BOOL ReplaceMacro(wxString& text, const wxString& token, const wxString& value);

// The text with its environment references expanded: %NAME%, $NAME and
// ${NAME}. A reference to a variable that is not set stays as written.
// FALSE only when the text cannot be expanded (never for valid input).
BOOL ExpandEnvironmentString(const wxString& text, wxString& result);

// Splits a user command into the program and its arguments, without any
// shell: environment references are expanded first, then the text is cut at
// blanks outside double quotes. Double quotes group and are removed; outside
// quotes '^' makes the next character literal. The program also ends at the
// first shell operator ('&', '<', '>', '|') outside quotes, which then begins
// the first argument. '/' never separates: it starts absolute paths.
// Returns TRUE when the command holds a shell operator outside quotes (it is
// passed on as text, never run). An empty command gives an empty program.
BOOL SplitCommandLine(const wxString& command, wxString& program, std::vector<wxString>& arguments);

// A copy with every space replaced by '_'.
wxString ReplaceSpacesWithUnderscores(const wxString& text);

// The text in UTF-8; empty when the text is empty.
std::string WideToUtf8(const wxString& text);
// The text in the system's multibyte encoding, which is UTF-8 on the desktops
// the program supports.
std::string WideToAnsi(const wxString& text);
