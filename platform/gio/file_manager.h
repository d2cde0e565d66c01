#pragma once
// Showing files in the desktop's file manager.
//
// UI thread only; the file manager's answer arrives through the toolkit's
// main loop.

#include <vector>

#include <wx/string.h>

#include "platform/core/types.h"

namespace gio {

// Asks the file manager on the session bus (org.freedesktop.FileManager1,
// ShowItems) to open the files' folders with the files selected. When no
// file manager answers, the first file's folder is opened with the
// desktop's default handler instead. The request goes out at once and is
// answered later; FALSE when no path gives a file URI.
BOOL ShowItemsInFileManager(const std::vector<wxString>& paths);

}  // namespace gio
