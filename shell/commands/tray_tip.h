#pragma once
// The tray icon's tip: the program's state with the hot keys of the
// recording commands that can be used now, or, while one of the program's
// modal windows is open, that the program waits for the user.
//
// Plain functions; thread-safe.

#include <vector>

#include <wx/string.h>

// The longest tip the tray shows; longer ones are cut.
constexpr size_t kMaxTrayTipLength = 126;

struct HotKeyHint {
    wxString label;    // "Record"
    wxString keyText;  // "F10"
};

// text, then a line per hint ("\nRecord - (F10)") in a block that starts
// with an empty line and ends with a line holding one blank; the text alone
// when there is no hint.
wxString AppendHotKeyHints(const wxString& text, const std::vector<HotKeyHint>& hints);

// The tip while a modal window is open: the title, an empty line, the
// waiting text and a line holding one blank.
wxString FormatWaitingTip(const wxString& title);

// The tip cut to kMaxTrayTipLength characters.
wxString LimitTrayTip(const wxString& tip);
