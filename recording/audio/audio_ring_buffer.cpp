/*
 * Byte ring whose capacity is a power of two and whose read and write indices run modulo twice
 * that capacity. The low bits of an index give the storage position. Write and Read move only
 * whole elements and split a copy in two where it runs past the end of the storage. Skip moves the
 * read index on without copying.
 */
#include "recording/audio/audio_ring_buffer.h"

#include <cstring>
#include <new>

BOOL CAudioRingBuffer::Init(DWORD size, DWORD elementSize)
{
    m_writeIndex = m_readIndex = 0;
    m_elementSize = elementSize > 0 ? elementSize : 1;
    m_storage.clear();
    DWORD capacity = 1;
    // Rounds the size up, e.g. a size of 5000 gives capacity 8192, an index mask of 16383 and a
    // position mask of 8191.
    while (capacity < size) {
        if (capacity > 0x40000000u) {  // no power of two above it fits the indices
            m_capacity = m_indexMask = m_positionMask = 0;
            return FALSE;
        }
        capacity <<= 1;
    }
    try {
        m_storage.assign(capacity, 0);
    } catch (const std::bad_alloc&) {
        m_capacity = m_indexMask = m_positionMask = 0;
        return FALSE;
    }
    m_capacity = capacity;
    m_indexMask = 2 * capacity - 1;
    m_positionMask = capacity - 1;
    return TRUE;
}

DWORD CAudioRingBuffer::Write(const void* data, DWORD bytes)
{
    if (m_storage.empty())
        return 0;
    DWORD space = GetFreeSpace();
    if (bytes > space)
        bytes = space;
    // Trims to whole elements: with 8-byte frames and 20 bytes free, 16 bytes are written.
    bytes -= bytes % m_elementSize;
    DWORD position = m_writeIndex & m_positionMask;
    DWORD first = m_capacity - position;
    const BYTE* source = static_cast<const BYTE*>(data);
    // With capacity 8, position 6 and 4 bytes, 2 bytes go at the end of the storage and 2 at its
    // start.
    if (bytes > first) {
        std::memcpy(&m_storage[position], source, first);
        std::memcpy(&m_storage[0], source + first, bytes - first);
    } else if (bytes > 0) {
        std::memcpy(&m_storage[position], source, bytes);
    }
    m_writeIndex = (m_writeIndex + bytes) & m_indexMask;
    return bytes;
}

DWORD CAudioRingBuffer::Read(void* destination, DWORD bytes)
{
    if (m_storage.empty())
        return 0;
    DWORD waiting = GetBytesWaiting();
    if (bytes > waiting)
        bytes = waiting;
    bytes -= bytes % m_elementSize;
    DWORD position = m_readIndex & m_positionMask;
    DWORD first = m_capacity - position;
    BYTE* target = static_cast<BYTE*>(destination);
    if (bytes > first) {
        std::memcpy(target, &m_storage[position], first);
        std::memcpy(target + first, &m_storage[0], bytes - first);
    } else if (bytes > 0) {
        std::memcpy(target, &m_storage[position], bytes);
    }
    m_readIndex = (m_readIndex + bytes) & m_indexMask;
    return bytes;
}

DWORD CAudioRingBuffer::Skip(DWORD bytes)
{
    DWORD waiting = GetBytesWaiting();
    if (bytes > waiting)
        bytes = waiting;
    bytes -= bytes % m_elementSize;
    // With no storage, the index mask is 0, so nothing counts as waiting and nothing is passed
    // over.
    m_readIndex = (m_readIndex + bytes) & m_indexMask;
    return bytes;
}
