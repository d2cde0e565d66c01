#pragma once
// Texts of the network-transfer library's result codes. Any thread.

#include <wx/string.h>

namespace net {

// The library's English text for a result code; a code it does not know
// gives its "unknown error" text.
wxString TransferResultText(int code);

}  // namespace net
