#include "foundation/desktop/clipboard.h"

#include "platform/core/text.h"
#include "platform/gtk/clipboard.h"

BOOL CopyTextToClipboard(const wxString& text)
{
    if (text.empty())
        return FALSE;
    return gtk::SetClipboardText(text::ToUtf8(text)) ? TRUE : FALSE;
}
