/*
 * Provides INSSBuffer objects over a 24-bit BI_RGB frame, plus a pool that reuses them. Create
 * sizes the pixels from the row stride and height, and the accessors report the pixels and their
 * length. Acquire returns a buffer that only the pool references, or creates a new one while fewer
 * than kMaxBuffers exist. A change of frame size releases every buffer first.
 */
#include "recording/wmv/capture_buffer.h"

#include <new>

HRESULT CCaptureBuffer::Create(LONG width, LONG height, CCaptureBuffer** out)
{
    if (!out || width <= 0 || height <= 0)
        return E_INVALIDARG;
    *out = nullptr;
    ULONGLONG size = ULONGLONG(media::DibStride(width, 24)) * ULONGLONG(height);
    // A frame whose size does not fit the DWORD biSizeImage is refused.
    if (size > 0xFFFFFFFFull)
        return E_OUTOFMEMORY;
    CCaptureBuffer* buffer = new (std::nothrow) CCaptureBuffer;
    if (!buffer)
        return E_OUTOFMEMORY;
    // Slack past the last row: vectorised colour conversion may read a few
    // bytes beyond the end of a row.
    buffer->m_pixels.reset(new (std::nothrow) BYTE[size_t(size) + 64]);
    if (!buffer->m_pixels) {
        buffer->Release();
        return E_OUTOFMEMORY;
    }
    // A positive biHeight describes a bottom-up DIB.
    media::BITMAPINFOHEADER& h = buffer->m_header;
    h.biSize = sizeof(media::BITMAPINFOHEADER);
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = 24;
    h.biCompression = media::BI_RGB;
    h.biSizeImage = DWORD(size);
    buffer->m_pHeader = &buffer->m_header;
    buffer->m_pBits = buffer->m_pixels.get();
    // The length starts at the full frame; SetLength may lower it, but never above the maximum.
    buffer->m_maxLength = buffer->m_length = h.biSizeImage;
    *out = buffer;
    return S_OK;
}

HRESULT CCaptureBuffer::QueryInterface(const media::MediaGuid& iid, void** out)
{
    if (!out)
        return E_POINTER;
    // Only IUnknown and INSSBuffer are answered; every other interface gets a null pointer.
    if (iid == media::IID_IUnknown || iid == media::IID_INSSBuffer) {
        *out = static_cast<media::INSSBuffer*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return media::E_NOINTERFACE;
}

HRESULT CCaptureBuffer::GetLength(DWORD* length)
{
    if (!length || !m_pBits)
        return E_POINTER;
    *length = m_length;
    return S_OK;
}

HRESULT CCaptureBuffer::SetLength(DWORD length)
{
    // A length above the frame size is refused before the pixels are checked.
    if (length > m_maxLength)
        return E_INVALIDARG;
    if (!m_pBits)
        return E_POINTER;
    m_length = length;
    return S_OK;
}

HRESULT CCaptureBuffer::GetMaxLength(DWORD* length)
{
    if (!length)
        return E_INVALIDARG;
    if (!m_pBits)
        return E_POINTER;
    *length = m_maxLength;
    return S_OK;
}

HRESULT CCaptureBuffer::GetBuffer(BYTE** buffer)
{
    if (!buffer || !m_pBits)
        return E_POINTER;
    *buffer = m_pBits;
    return S_OK;
}

HRESULT CCaptureBuffer::GetBufferAndLength(BYTE** buffer, DWORD* length)
{
    if (!length || !buffer)
        return E_INVALIDARG;
    if (!m_pBits)
        return E_POINTER;
    *buffer = m_pBits;
    *length = m_length;
    return S_OK;
}

CCaptureBuffer* CaptureBufferPool::Acquire(LONG width, LONG height)
{
    // Buffers of the old size cannot be reused, so all of them are released and the pool refills
    // at the new size.
    if (width != m_width || height != m_height) {
        Clear();
        m_width = width;
        m_height = height;
    }
    // Free: nobody but the pool holds it. The count must be read with acquire
    // ordering, so that a holder's last read of the pixels (before its
    // Release on another thread) happens before the next draw into them.
    for (short i = 0; i < m_count; ++i)
        if (m_buffers[i]->GetRefCount() == 1) {
            // m_current records the slot that was handed out.
            m_current = i;
            return m_buffers[i];
        }
    if (m_count < kMaxBuffers) {
        CCaptureBuffer* buffer = nullptr;
        if (FAILED(CCaptureBuffer::Create(width, height, &buffer)))
            return nullptr;
        m_buffers[m_count] = buffer;
        m_current = m_count++;
        return buffer;
    }
    // Every slot is held elsewhere and the pool is full, so no buffer is available.
    return nullptr;
}

void CaptureBufferPool::Clear()
{
    for (auto& b : m_buffers)
        Common::SafeRelease(b);
    // Zeroing the size makes the next Acquire treat any width and height as new.
    m_width = m_height = 0;
    m_count = m_current = 0;
}
