#pragma once
// CRegisteredMessage: the id of one of the program's registered messages,
// named by a fixed GUID text.
//
// The object is constant-initialised (no code runs before main); its id is
// taken from the message layer by Register(), which the startup object of the
// library that declares the message calls in the application's stated
// start-up order. Until then, and after Unregister(), the id reads 0, which
// matches no delivered message; debug builds stop on such a read.
//
// Threads: Register and Unregister on the UI thread (debug builds check it)
// during start-up and shutdown, while the message layer runs; the id may be
// read from any thread in between.

#include <atomic>

#include "platform/core/types.h"

class CRegisteredMessage {
public:
    explicit constexpr CRegisteredMessage(const char* guid) : m_guid(guid) {}
    CRegisteredMessage(const CRegisteredMessage&) = delete;
    CRegisteredMessage& operator=(const CRegisteredMessage&) = delete;

    // Takes the id of the GUID text from the message layer (idempotent).
    void Register();
    void Unregister();
    bool IsRegistered() const { return m_id.load(std::memory_order_relaxed) != 0; }

    const char* Guid() const { return m_guid; }
    UINT Id() const;
    operator UINT() const { return Id(); }

private:
    const char* m_guid;
    std::atomic<UINT> m_id{0};
};
