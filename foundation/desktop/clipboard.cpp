#include "foundation/desktop/clipboard.h"

#include "platform/core/text.h"
#include "platform/gtk/clipboard.h"
#include "platform/messages/message_loop.h"

BOOL CopyTextToClipboard(const wxString& text)
{
    msgloop::CheckUiThread("CopyTextToClipboard");
    if (text.empty())
        return FALSE;
    return gtk::SetClipboardText(text::ToUtf8(text)) ? TRUE : FALSE;
}
