/*
 * Stops the program with a message when a thread rule is broken; in debug builds it also binds an
 * object's owner thread and checks it.
 */
#include "platform/core/thread_check.h"

#include <cstdio>
#include <cstdlib>

namespace threadcheck {

void Fail(const char* operation, const char* rule)
{
    std::fprintf(stderr, "thread rule broken: %s %s\n", operation, rule);
    std::fflush(stderr);
    std::abort();
}

}  // namespace threadcheck

#ifndef NDEBUG
void COwnerThreadCheck::Verify(const char* operation) const
{
    const std::thread::id self = std::this_thread::get_id();
    std::thread::id owner = m_owner.load(std::memory_order_relaxed);
    // The caller claims an unset owner. If another thread claims it first, the failed exchange
    // loads that thread's id and the comparison below fails.
    if (owner == std::thread::id() && m_owner.compare_exchange_strong(owner, self, std::memory_order_relaxed))
        return;
    if (owner != self)
        threadcheck::Fail(operation, "is for the owner's thread only");
}
#endif
