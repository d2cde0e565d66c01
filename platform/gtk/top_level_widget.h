#pragma once

// Internal to platform/gtk: the GTK top-level widget that holds a wx window.
// UI thread only.

#include <gtk/gtk.h>

#include <wx/window.h>

namespace gtkwin {

inline GtkWidget* TopLevelWidget(wxWindow* window)
{
    if (!window)
        return nullptr;
    GtkWidget* widget = static_cast<GtkWidget*>(window->GetHandle());
    return widget ? gtk_widget_get_toplevel(widget) : nullptr;
}

}  // namespace gtkwin
