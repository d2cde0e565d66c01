#pragma once
// COwnerThread: remembers the thread that created the object it is a member
// of, so that debug builds stop where an operation that belongs to the
// owner's thread is called from another one. Release builds keep nothing and
// check nothing.
//
// The sound classes and the audio library carry one wherever their header
// says "owner's thread only".

#include <cassert>
#include <thread>

class COwnerThread {
public:
#ifdef NDEBUG
    bool IsCurrent() const { return true; }
    void Check() const {}
#else
    bool IsCurrent() const { return std::this_thread::get_id() == m_owner; }
    void Check() const { assert(IsCurrent() && "an owner-thread-only operation was called from another thread"); }

private:
    std::thread::id m_owner = std::this_thread::get_id();
#endif
};
