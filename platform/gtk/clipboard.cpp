#include "platform/gtk/clipboard.h"

#include <gtk/gtk.h>

#include "platform/messages/message_loop.h"

namespace gtk {

bool SetClipboardText(std::string_view utf8)
{
    msgloop::CheckUiThread("gtk::SetClipboardText");
    if (!gdk_display_get_default())
        return false;
    GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    if (!clipboard)
        return false;
    gtk_clipboard_set_text(clipboard, utf8.data(), static_cast<gint>(utf8.size()));
    // Storing now would wait on the clipboard manager in a nested main loop
    // (up to 10 s, re-entering the program's handlers); marking the text as
    // storable lets the toolkit hand it over once, when the program exits.
    gtk_clipboard_set_can_store(clipboard, nullptr, 0);
    return true;
}

}  // namespace gtk
