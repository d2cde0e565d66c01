#pragma once
// Putting text on the desktop's clipboard. UI thread only (the toolkit's
// thread; debug builds check it), after the toolkit has been initialised.

#include <wx/string.h>

#include "platform/core/types.h"

// Replaces the clipboard's whole content with the text and marks it for a
// clipboard manager, when one runs, to keep after the program ends (the
// toolkit hands it over at exit; the call itself never waits). FALSE for an
// empty text (the clipboard is left as it was) and when there is no display
// to hold a clipboard.
BOOL CopyTextToClipboard(const wxString& text);
