/*
 * Turns a result code into the library's UTF-8 message text, or empty text when it gives none.
 */
#include "platform/net/transfer_result.h"

#include <curl/curl.h>

namespace net {

wxString TransferResultText(int code)
{
    const char* message = curl_easy_strerror(static_cast<CURLcode>(code));
    return message ? wxString::FromUTF8(message) : wxString();
}

}  // namespace net
