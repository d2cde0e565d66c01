/*
 * Implements the heap sample that AllocateSample hands out. Create allocates the bytes and then
 * the object, each without throwing, and returns null if either fails. A new sample holds one
 * reference, owned by the caller, and its used length equals its size. SetLength may shrink the
 * used length or grow it back, but never past the size given to Create. Release deletes the sample
 * when the count reaches zero.
 */
#include "platform/media/ns_buffer.h"

#include <new>

namespace media {

CHeapSample* CHeapSample::Create(DWORD size)
{
    // A size of 0 still allocates one byte, so GetBuffer gives a non-null pointer, while both
    // lengths stay 0.
    std::unique_ptr<BYTE[]> bytes(new (std::nothrow) BYTE[size ? size : 1]);
    if (!bytes)
        return nullptr;
    return new (std::nothrow) CHeapSample(std::move(bytes), size);
}

CHeapSample::CHeapSample(std::unique_ptr<BYTE[]> bytes, DWORD size)
    : m_bytes(std::move(bytes)), m_maxLength(size), m_length(size)
{
}

HRESULT CHeapSample::QueryInterface(const MediaGuid& iid, void** out)
{
    if (!out)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_INSSBuffer) {
        *out = static_cast<INSSBuffer*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

LONG CHeapSample::AddRef() { return m_refCount.fetch_add(1, std::memory_order_relaxed) + 1; }

LONG CHeapSample::Release()
{
    // Acquire-release ordering makes writes made through other references visible before the
    // delete.
    LONG now = m_refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (now == 0)
        delete this;
    return now;
}

HRESULT CHeapSample::GetLength(DWORD* length)
{
    if (!length)
        return E_POINTER;
    *length = m_length;
    return S_OK;
}

HRESULT CHeapSample::SetLength(DWORD length)
{
    if (length > m_maxLength)
        return E_INVALIDARG;
    m_length = length;
    return S_OK;
}

HRESULT CHeapSample::GetMaxLength(DWORD* length)
{
    if (!length)
        return E_INVALIDARG;
    *length = m_maxLength;
    return S_OK;
}

HRESULT CHeapSample::GetBuffer(BYTE** buffer)
{
    if (!buffer)
        return E_POINTER;
    *buffer = m_bytes.get();
    return S_OK;
}

HRESULT CHeapSample::GetBufferAndLength(BYTE** buffer, DWORD* length)
{
    if (!buffer || !length)
        return E_INVALIDARG;
    *buffer = m_bytes.get();
    *length = m_length;
    return S_OK;
}

}  // namespace media
