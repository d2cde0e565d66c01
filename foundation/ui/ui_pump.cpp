/*
 * Handles the waiting wx events, through a temporary activated loop when none is running, then
 * dispatches the message layer's pending messages.
 */
#include "foundation/ui/ui_pump.h"

#include <wx/evtloop.h>

#include "platform/messages/message_loop.h"

void PumpPendingEvents()
{
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) {
        loop->YieldFor(wxEVT_CATEGORY_ALL);
    } else {
        wxGUIEventLoop temporary;
        wxEventLoopActivator activate(&temporary);
        temporary.YieldFor(wxEVT_CATEGORY_ALL);
    }
    if (msgloop::IsUiThread())
        msgloop::DispatchPending();
}
