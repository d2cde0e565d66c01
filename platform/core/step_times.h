#pragma once
// CPU time spent in the named steps of a repeated job (the steps of making a
// recorded frame), added up by the thread that does them and read from any
// thread, for the benchmarks' per-step figures. Thread-safe; adding a step's
// time costs a clock read of the calling thread at each end of the step.

#include <atomic>
#include <cstdint>

// Nanoseconds of CPU time the calling thread has used so far.
std::uint64_t ThreadCpuNanoseconds();

// Times one step: from construction to destruction, the calling thread's
// CPU time goes to the total.
class CStepTimer {
public:
    explicit CStepTimer(std::atomic<std::uint64_t>* total) : m_total(total), m_start(ThreadCpuNanoseconds()) {}
    ~CStepTimer() { m_total->fetch_add(ThreadCpuNanoseconds() - m_start, std::memory_order_relaxed); }
    CStepTimer(const CStepTimer&) = delete;
    CStepTimer& operator=(const CStepTimer&) = delete;

private:
    std::atomic<std::uint64_t>* m_total;
    std::uint64_t m_start;
};
