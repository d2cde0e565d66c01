#pragma once
// CVideoSampleQueue: hands grabbed frames to the writer on a thread of its
// own (the engine's frame-writer thread), so that encoding a frame never
// delays the next grab. Each frame keeps the time it was grabbed at.
//
// The queue is bounded. When it is full, a frame that can wait (the extra
// frame at a pause or at the end) waits for room; any other frame is not
// queued: the grab skips that pass, as when no frame buffer is free, and the
// next frame that is queued is simply later. Memory therefore stays bounded
// however slow the encoder is.
//
// Threads: Start, Push, IsFull and Finish are called by one producer (the
// engine's work thread); the writer callback runs on the queue's thread.
// A failure of that thread (an exception) is reported through the given
// report and to the failure callback; nothing more is written after it.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/messages/thread_error.h"
#include "recording/wmv/capture_buffer.h"

class CVideoSampleQueue {
public:
    // Half a second of frames at the engine's 20 frames per second.
    static constexpr size_t kDefaultCapacity = 10;

    using WriteSample = std::function<void(CCaptureBuffer* frame, ULONGLONG time, DWORD flags)>;
    using OnFailure = std::function<void()>;
    enum class WhenFull { Skip, Wait };

    explicit CVideoSampleQueue(size_t capacity = kDefaultCapacity) : m_capacity(capacity ? capacity : 1) {}
    ~CVideoSampleQueue() { Finish(); }
    CVideoSampleQueue(const CVideoSampleQueue&) = delete;
    CVideoSampleQueue& operator=(const CVideoSampleQueue&) = delete;

    // Starts the writer thread; FALSE when it cannot be created.
    BOOL Start(WriteSample write, CThreadErrorReport* errors, OnFailure onFailure);
    // Queues the frame (with a reference of its own, released once written).
    // FALSE when it was not queued: full with Skip, or the thread has failed.
    BOOL Push(CCaptureBuffer* frame, ULONGLONG time, DWORD flags, WhenFull whenFull);
    bool IsFull() const;
    // Writes what is still queued, then ends the thread. Safe to call again.
    void Finish();

    size_t GetCapacity() const { return m_capacity; }
    // Frames refused because the queue was full.
    size_t GetSkippedCount() const;
    // The most frames that were waiting at one time.
    size_t GetHighWater() const;

private:
    struct Item {
        CCaptureBuffer* frame;
        ULONGLONG time;
        DWORD flags;
    };
    void Run();
    void DropAll();

    const size_t m_capacity;
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<Item> m_items;  // guarded by m_lock
    bool m_closing = false;    // guarded by m_lock
    bool m_failed = false;     // guarded by m_lock
    size_t m_skipped = 0;      // guarded by m_lock
    size_t m_highWater = 0;    // guarded by m_lock
    WriteSample m_write;
    OnFailure m_onFailure;
    CThreadErrorReport* m_pErrors = nullptr;
    std::thread m_thread;
};
