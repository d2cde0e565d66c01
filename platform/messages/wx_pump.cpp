/*
 * Hooks the message layer into wx. The layer's wake handler schedules a DispatchPending through
 * CallAfter, and each wx idle event delivers pending messages and runs the layer's idle handlers.
 */
#include "platform/messages/wx_pump.h"

#include <wx/app.h>

#include "platform/messages/message_loop.h"

namespace {

void OnIdle(wxIdleEvent& event)
{
    msgloop::DispatchPending();
    msgloop::RunIdleHandlers();
    // Skip lets other idle handlers see the event too.
    event.Skip();
}

}  // namespace

void InstallWxMessagePump()
{
    msgloop::BindCurrentThreadAsUiThread();
    msgloop::SetWakeHandler([] {
        if (wxAppConsole* app = wxAppConsole::GetInstance())
            app->CallAfter([] { msgloop::DispatchPending(); });
    });
    if (wxAppConsole* app = wxAppConsole::GetInstance())
        app->Bind(wxEVT_IDLE, &OnIdle);
    // Delivers messages queued before the pump was installed.
    msgloop::DispatchPending();
}

void RemoveWxMessagePump()
{
    msgloop::SetWakeHandler({});
    if (wxAppConsole* app = wxAppConsole::GetInstance())
        app->Unbind(wxEVT_IDLE, &OnIdle);
}
