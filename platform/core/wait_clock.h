#pragma once
// The clock that a worker's timed waits run on. The program uses the system's
// steady clock; a test hands a worker a clock that it advances itself, so a
// test that proves "nothing happened for ten periods" neither sleeps nor
// depends on the machine's speed. Implementations are thread-safe.

#include <initializer_list>

#include "platform/core/sync.h"
#include "platform/core/types.h"

class IWaitClock {
public:
    virtual ~IWaitClock() = default;
    // WaitForAnyEvent (sync.h) with the time-out measured on this clock.
    virtual DWORD WaitForAnyEvent(std::initializer_list<CEvent*> events, DWORD timeoutMs) = 0;
};

// The system's steady clock. Stateless; lives for the whole process.
IWaitClock& SystemWaitClock();
