/*
 * Turns CR LF into LF, ends the text with a line break and writes it to stderr as UTF-8, flushing
 * at once.
 */
#include "shell/app/standard_error.h"

#include <cstdio>
#include <string>

#include "platform/core/text.h"

void PrintToStandardError(const wxString& text)
{
    wxString lines = text;
    lines.Replace(wxS("\r\n"), wxS("\n"));
    if (!lines.EndsWith(wxS("\n")))
        lines += wxS("\n");
    const std::string bytes = text::ToUtf8(lines);
    std::fwrite(bytes.data(), 1, bytes.size(), stderr);
    std::fflush(stderr);
}
