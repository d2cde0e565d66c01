/*
 * Runs a bounded queue of captured frames between one producer and one writer thread. Push takes
 * its own reference on each frame and appends it, and the thread that Start creates passes the
 * frames in order to the write callback, releasing each one after it is written. One mutex guards
 * the deque, the closing and failed flags and the counters, and one condition variable wakes both
 * sides on every change. Start must come before Push, because Push refuses frames while no thread
 * runs. Finish sets closing, lets the thread write everything still queued and joins it.
 */
#include "recording/engine/video_sample_queue.h"

#include "platform/core/thread_name.h"

BOOL CVideoSampleQueue::Start(WriteSample write, CThreadErrorReport* errors, OnFailure onFailure)
{
    // Joins any earlier writer thread before the callbacks are replaced, because that thread reads
    // them without the lock.
    Finish();
    m_write = std::move(write);
    m_onFailure = std::move(onFailure);
    m_pErrors = errors;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_closing = false;
        m_failed = false;
        m_skipped = 0;
        // The counters start again from zero on each Start.
        m_highWater = 0;
    }
    try {
        // The callbacks are set before the thread exists, so Run can read them without taking the
        // lock.
        m_thread = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        // The callbacks stay set, but with no joinable thread every Push is refused.
        return FALSE;
    }
    return TRUE;
}

BOOL CVideoSampleQueue::Push(CCaptureBuffer* frame, ULONGLONG time, DWORD flags, WhenFull whenFull)
{
    if (!frame)
        return FALSE;
    std::unique_lock<std::mutex> lock(m_lock);
    // Refused before Start, after Finish, after a writer failure, or while closing.
    if (!m_thread.joinable() || m_failed || m_closing)
        return FALSE;
    // The frame being written stays at the front of the deque until its write is done, so it
    // counts against the capacity. With capacity 10, nine waiting frames plus the one in the
    // writer make the queue full.
    if (m_items.size() >= m_capacity) {
        if (whenFull == WhenFull::Skip) {
            ++m_skipped;
            return FALSE;
        }
        // Woken by the writer after each pop, or by Run when the thread fails.
        m_changed.wait(lock, [this] { return m_items.size() < m_capacity || m_failed; });
        if (m_failed)
            return FALSE;
    }
    // This reference belongs to the queue. Run releases it after the write, or DropAll releases it
    // if the frame was never written.
    frame->AddRef();
    m_items.push_back(Item{frame, time, flags});
    m_highWater = std::max(m_highWater, m_items.size());
    m_changed.notify_all();
    return TRUE;
}

bool CVideoSampleQueue::IsFull() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_items.size() >= m_capacity;
}

size_t CVideoSampleQueue::GetSkippedCount() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_skipped;
}

size_t CVideoSampleQueue::GetHighWater() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_highWater;
}

void CVideoSampleQueue::Finish()
{
    // With no thread (never started, already finished, or failed to start) there is nothing to
    // write, so a repeated call returns here.
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_closing = true;
    }
    // The writer's wait predicate sees m_closing once it wakes.
    m_changed.notify_all();
    m_thread.join();
    DropAll();  // left only when the thread failed
}

void CVideoSampleQueue::DropAll()
{
    std::deque<Item> items;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // The deque is swapped out under the lock, and the frames are released outside it.
        items.swap(m_items);
    }
    for (Item& item : items)
        item.frame->Release();
}

void CVideoSampleQueue::Run()
{
    SetCurrentThreadName("vantyra-frames");
    auto loop = [this] {
        for (;;) {
            Item item;
            {
                std::unique_lock<std::mutex> lock(m_lock);
                m_changed.wait(lock, [this] { return !m_items.empty() || m_closing; });
                // With closing set, the loop still writes every queued item and ends only when the
                // deque is empty.
                if (m_items.empty())
                    return;  // closing, and everything is written
                // The item is copied but left in the deque until it is written, so Push still
                // counts it.
                item = m_items.front();
            }
            try {
                m_write(item.frame, item.time, item.flags);
            } catch (...) {
                item.frame->Release();
                {
                    std::lock_guard<std::mutex> lock(m_lock);
                    m_items.pop_front();
                }
                // Rethrown so that RunReportingErrors reports it and returns failure.
                throw;
            }
            item.frame->Release();
            {
                std::lock_guard<std::mutex> lock(m_lock);
                m_items.pop_front();
            }
            // Wakes a producer that is waiting for room in Push.
            m_changed.notify_all();
        }
    };
    CThreadErrorReport unreported;
    // When Start was given no report, errors go to a local one that nobody reads.
    BOOL ok = RunReportingErrors(m_pErrors ? *m_pErrors : unreported, "Frame-writer thread", loop);
    if (!ok) {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            // Once failed, Push refuses frames, and any Push waiting for room wakes up and returns
            // FALSE.
            m_failed = true;
        }
        m_changed.notify_all();
        if (m_onFailure)
            m_onFailure();
    }
}
