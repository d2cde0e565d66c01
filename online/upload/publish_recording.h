#pragma once
// The one way into the upload: runs the upload wizard for a recording,
// modally, over the parent (or centred on the screen without one). Called by
// the history's Publish command and after a recording when the
// after-recording setting asks for it. Needs the online context
// (online/common/online_context.h) to be installed.
//
// Returns 1 when the recording was uploaded, else 0 (cancelled, failed, or
// the wizard could not open: then, unless in quiet mode, an error box said
// so). UI thread only.

#include <wx/string.h>

class wxWindow;

int PublishToYouTube(const wxString& path, wxWindow* parent = nullptr);
