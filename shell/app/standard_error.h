#pragma once
// What the terminal that started the program is told (a refused command
// line, a start that cannot go on); the program's windows show their own
// texts. Thread-safe.

#include <wx/string.h>

// Writes the text as UTF-8 lines (CR LF become LF, a line end is added).
void PrintToStandardError(const wxString& text);
