#include "foundation/common/transfer_error.h"

#include <curl/curl.h>

wxString GetTransferErrorText(int code)
{
    const char* message = curl_easy_strerror(static_cast<CURLcode>(code));
    return message ? wxString::FromUTF8(message) : wxString();
}
