#include "platform/messages/message_layer_startup.h"

#include "platform/messages/message_loop.h"
#include "platform/messages/thread_error.h"

CMessageLayerStartup::CMessageLayerStartup()
{
    msgloop::BindCurrentThreadAsUiThread();
    UWM_THREAD_ERROR.Register();
}

CMessageLayerStartup::~CMessageLayerStartup()
{
    UWM_THREAD_ERROR.Unregister();
}
