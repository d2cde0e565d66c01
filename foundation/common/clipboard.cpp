#include "foundation/common/clipboard.h"

#include <gtk/gtk.h>

#include "platform/core/text.h"

BOOL CopyTextToClipboard(const wxString& text)
{
    if (text.empty())
        return FALSE;
    if (!gdk_display_get_default())
        return FALSE;
    GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    if (!clipboard)
        return FALSE;
    const std::string utf8 = text::ToUtf8(text);
    gtk_clipboard_set_text(clipboard, utf8.c_str(), static_cast<gint>(utf8.size()));
    // Storing now would wait on the clipboard manager in a nested main loop
    // (up to 10 s, re-entering the program's handlers); marking the text as
    // storable lets the toolkit hand it over once, when the program exits.
    gtk_clipboard_set_can_store(clipboard, nullptr, 0);
    return TRUE;
}
