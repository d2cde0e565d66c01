#pragma once
// The program's log: one small text file for what a user or a developer may
// want to read after the fact — errors reported by any thread during a
// recording, toolkit assertions in a release build, the sound libraries'
// device-probe messages. Each line starts with the local time. The file is
// kept small: once it passes its size limit it becomes "<name>.1" (replacing
// the older one) and a new file is started.
//
// Thread-safe: every function may be called from any thread. Before
// OpenProgramLog (and when the file cannot be opened) lines go to standard
// error, so nothing reported early is lost silently.

#include <cstddef>

#include <wx/string.h>

constexpr std::size_t kProgramLogSizeLimit = 1024 * 1024;

// Opens (creating it 0600, never through a symbolic link) the log file at
// path and its folder (0700) when missing. FALSE when it cannot be opened;
// lines then keep going to standard error.
bool OpenProgramLog(const wxString& path, std::size_t sizeLimit = kProgramLogSizeLimit);

// Closes the file; later lines go to standard error again.
void CloseProgramLog();

// The open log's path; empty when none is open.
wxString GetProgramLogPath();

// Appends one line (a trailing line break is added; line breaks inside the
// text are kept as they are, so a multi-line message stays readable).
void WriteProgramLog(const wxString& text);
