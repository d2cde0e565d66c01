#pragma once
// A byte ring between one writer and one reader. It takes no lock itself:
// the writer (an input's capture callback) and the reader (the recorder's
// mixer thread) share their owner's lock. Owned by the recorder's input that
// created it.
//
// The indices run modulo twice the capacity, so a full ring (everything
// waiting) and an empty one differ without a spare byte.

#include <vector>

#include "platform/core/types.h"

class CAudioRingBuffer {
public:
    CAudioRingBuffer() = default;
    CAudioRingBuffer(const CAudioRingBuffer&) = delete;
    CAudioRingBuffer& operator=(const CAudioRingBuffer&) = delete;

    // Capacity = size rounded up to a power of two; FALSE when it cannot be
    // allocated (the ring then holds nothing). Data moves in whole elements
    // (an audio frame), so a full ring never keeps part of a frame and every
    // later frame stays aligned, whatever the channel count.
    BOOL Init(DWORD size, DWORD elementSize = 1);
    // Copies the whole elements that fit; the rest is dropped. Returns bytes written.
    DWORD Write(const void* data, DWORD bytes);
    // Copies up to the whole elements waiting. Returns bytes read.
    DWORD Read(void* destination, DWORD bytes);
    // Passes over up to the whole elements waiting. Returns bytes passed over.
    DWORD Skip(DWORD bytes);
    // Forgets everything waiting.
    void Flush() { m_writeIndex = m_readIndex = 0; }

    DWORD GetCapacity() const { return m_capacity; }
    DWORD GetBytesWaiting() const { return (m_writeIndex - m_readIndex) & m_indexMask; }
    DWORD GetFreeSpace() const { return m_capacity - GetBytesWaiting(); }
    BOOL HasStorage() const { return !m_storage.empty(); }

private:
    DWORD m_capacity = 0;
    DWORD m_writeIndex = 0;
    DWORD m_readIndex = 0;
    DWORD m_indexMask = 0;
    DWORD m_positionMask = 0;
    DWORD m_elementSize = 1;
    std::vector<BYTE> m_storage;
};
