#pragma once
// PublishRecording: the history's way to the upload of one recording to the
// video service, run modally. The program installs the online services'
// upload as the handler when it starts (the history cannot reach them
// itself); while none is installed the history shows its Publish command
// disabled and publishing does nothing.
//
// UI thread only.

#include <functional>

#include <wx/string.h>

#include "platform/core/types.h"

// Runs the upload for the recording; its result is the upload's.
using PublishHandler = std::function<BOOL(const wxString& path)>;

// Installs the handler (an empty one removes it).
void SetPublishHandler(PublishHandler handler);
bool IsPublishAvailable();
// FALSE at once for an empty path or while no handler is installed.
BOOL PublishRecording(const wxString& path);
