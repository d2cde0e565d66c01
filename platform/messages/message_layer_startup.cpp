/*
 * Ties the message layer's running time to one object: UWM_THREAD_ERROR is registered after Start
 * succeeds and unregistered before Stop.
 */
#include "platform/messages/message_layer_startup.h"

#include <stdexcept>

#include "platform/messages/message_layer_lifetime.h"
#include "platform/messages/thread_error.h"

CMessageLayerStartup::CMessageLayerStartup()
{
    if (!msglayer::Start())
        throw std::logic_error("the message layer is running already");
    UWM_THREAD_ERROR.Register();
}

CMessageLayerStartup::~CMessageLayerStartup()
{
    UWM_THREAD_ERROR.Unregister();
    msglayer::Stop();
}
