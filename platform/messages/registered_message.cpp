/*
 * Keeps the layer's id for the GUID text in an atomic with relaxed ordering: Register and
 * Unregister write it on the UI thread, and Id reads it from any thread, asserting in debug builds
 * that it is not 0.
 */
#include "platform/messages/registered_message.h"

#include <cassert>

#include "platform/messages/message_loop.h"
#include "platform/messages/messages.h"

void CRegisteredMessage::Register()
{
    msgloop::CheckUiThread("CRegisteredMessage::Register");
    m_id.store(RegisterWindowMessage(wxString::FromUTF8(m_guid)), std::memory_order_relaxed);
}

UINT CRegisteredMessage::Id() const
{
    const UINT id = m_id.load(std::memory_order_relaxed);
    assert(id != 0 && "registered message read before its library was started");
    return id;
}

void CRegisteredMessage::Unregister()
{
    msgloop::CheckUiThread("CRegisteredMessage::Unregister");
    m_id.store(0, std::memory_order_relaxed);
}
