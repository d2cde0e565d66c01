/*
 * Folds the calling thread's CPU clock into one nanosecond count.
 */
#include "platform/core/step_times.h"

#include <time.h>

std::uint64_t ThreadCpuNanoseconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return std::uint64_t(t.tv_sec) * 1000000000u + std::uint64_t(t.tv_nsec);
}
