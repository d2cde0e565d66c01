#pragma once
// The desktop's clipboard through the toolkit. UI thread only (the toolkit's
// thread; debug builds check it), after the toolkit has been initialised.

#include <string_view>

namespace gtk {

// Replaces the clipboard's content with the UTF-8 text and marks it for a
// clipboard manager, when one runs, to keep after the program ends (the
// toolkit hands it over at exit; the call itself never waits). FALSE when
// there is no display to hold a clipboard.
bool SetClipboardText(std::string_view utf8);

}  // namespace gtk
