#pragma once
// The sample-buffer protocol between the program's frame buffers and the
// writer: a reference-counted block of bytes with a used length. The writer
// reads a buffer only during the WriteSample call that hands it over and
// keeps no reference afterwards. Counts may be changed from any thread.

#include <atomic>
#include <memory>

#include "platform/core/types.h"

namespace media {

class INSSBuffer {
public:
    virtual LONG AddRef() = 0;
    virtual LONG Release() = 0;
    virtual HRESULT GetLength(DWORD* length) = 0;
    virtual HRESULT SetLength(DWORD length) = 0;
    virtual HRESULT GetMaxLength(DWORD* length) = 0;
    virtual HRESULT GetBuffer(BYTE** buffer) = 0;
    virtual HRESULT GetBufferAndLength(BYTE** buffer, DWORD* length) = 0;

protected:
    virtual ~INSSBuffer() = default;
};

// A heap sample made by the writer's AllocateSample (audio samples).
class CHeapSample final : public INSSBuffer {
public:
    // Null when the bytes cannot be allocated. One reference for the caller.
    static CHeapSample* Create(DWORD size);

    LONG AddRef() override;
    LONG Release() override;
    HRESULT GetLength(DWORD* length) override;
    HRESULT SetLength(DWORD length) override;
    HRESULT GetMaxLength(DWORD* length) override;
    HRESULT GetBuffer(BYTE** buffer) override;
    HRESULT GetBufferAndLength(BYTE** buffer, DWORD* length) override;

private:
    CHeapSample(std::unique_ptr<BYTE[]> bytes, DWORD size);
    ~CHeapSample() override = default;

    std::unique_ptr<BYTE[]> m_bytes;
    DWORD m_maxLength;
    DWORD m_length;
    std::atomic<LONG> m_refCount{1};
};

}  // namespace media
