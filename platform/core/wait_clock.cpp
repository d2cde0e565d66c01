#include "platform/core/wait_clock.h"

namespace {

class CSystemWaitClock final : public IWaitClock {
public:
    DWORD WaitForAnyEvent(std::initializer_list<CEvent*> events, DWORD timeoutMs) override
    {
        return ::WaitForAnyEvent(events, timeoutMs);
    }
};

// Constant-initialised: no code runs before main, nothing runs at exit.
constinit CSystemWaitClock g_systemClock;

}  // namespace

IWaitClock& SystemWaitClock() { return g_systemClock; }
