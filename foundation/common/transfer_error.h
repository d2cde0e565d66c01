#pragma once
// Readable texts for network-transfer result codes. Any thread.

#include <wx/string.h>

// The transfer library's English text for a result code; a code it does not
// know gives its "unknown error" text.
wxString GetTransferErrorText(int code);
