#pragma once
// Debug-build checks of the thread rules that headers state ("owner thread
// only"). A broken rule stops the program at once with a message naming the
// operation, where otherwise it would be a data race found much later. In
// builds with NDEBUG the checks compile to nothing.

#include <atomic>
#include <thread>

class COwnerThreadCheck {
public:
    // Who owns the object: the thread that constructs it, or the first
    // thread that passes a check (for objects made on one thread and used
    // on another, such as a capture source handed to its capturing thread).
    enum class Owner { Constructor, FirstUse };

    explicit COwnerThreadCheck(Owner owner = Owner::Constructor)
    {
#ifndef NDEBUG
        if (owner == Owner::Constructor)
            m_owner.store(std::this_thread::get_id(), std::memory_order_relaxed);
#else
        (void)owner;
#endif
    }

    // Stops the program when the calling thread is not the owner.
    void Check([[maybe_unused]] const char* operation) const
    {
#ifndef NDEBUG
        Verify(operation);
#endif
    }

    // The next check binds the owner anew (the object changed hands while no
    // other thread used it).
    void Release()
    {
#ifndef NDEBUG
        m_owner.store(std::thread::id(), std::memory_order_relaxed);
#endif
    }

private:
#ifndef NDEBUG
    void Verify(const char* operation) const;
    mutable std::atomic<std::thread::id> m_owner{};
#endif
};

namespace threadcheck {

// Stops the program: the thread rule of `operation` (text `rule`) is broken.
[[noreturn]] void Fail(const char* operation, const char* rule);

}  // namespace threadcheck
