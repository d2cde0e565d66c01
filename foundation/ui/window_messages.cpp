/*
 * Walks a window's children from the topmost down, sending a message-layer message to each shown
 * message target. When asked, it also recurses into that child's own shown children.
 */
#include "foundation/ui/window_messages.h"

#include <vector>

#include <wx/weakref.h>
#include <wx/window.h>

#include "platform/messages/msg_wnd.h"

void SendMessageToVisibleChildren(wxWindow* parent, UINT message, WPARAM wParam, LPARAM lParam, BOOL recursive)
{
    if (!parent)
        return;
    // The children list runs bottom to top; a handler may change it, even
    // destroy a child.
    std::vector<wxWeakRef<wxWindow>> children;
    for (wxWindow* child : parent->GetChildren())
        children.emplace_back(child);
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        wxWindow* child = it->get();
        if (!child || child->IsTopLevel() || !child->IsShown())
            continue;
        if (auto* target = dynamic_cast<CMsgWnd*>(child); target && target->GetSafeHwnd())
            SendMessage(target->GetSafeHwnd(), message, wParam, lParam);
        // The weak reference is checked again because the handler may have destroyed the child,
        // which would leave child dangling.
        if (recursive && *it && !child->GetChildren().empty())
            SendMessageToVisibleChildren(child, message, wParam, lParam, recursive);
    }
}
