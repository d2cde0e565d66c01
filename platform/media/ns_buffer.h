#pragma once
// The sample-buffer protocol between the program's frame buffers and the
// writer: a reference-counted block of bytes with a used length. The writer
// reads a buffer only during the WriteSample call that hands it over and
// keeps no reference afterwards. Counts may be changed from any thread.

#include <atomic>
#include <memory>

#include "platform/core/types.h"
#include "platform/media/media_types.h"

namespace media {

// {00000000-0000-0000-C000-000000000046}
inline constexpr MediaGuid IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// {E1CD3524-03D7-11D2-9EED-006097D2D7CF}
inline constexpr MediaGuid IID_INSSBuffer = {0xE1CD3524, 0x03D7, 0x11D2, {0x9E, 0xED, 0x00, 0x60, 0x97, 0xD2, 0xD7, 0xCF}};

class INSSBuffer {
public:
    // IID_IUnknown and IID_INSSBuffer give this object with a reference
    // added; anything else E_NOINTERFACE and a null result.
    virtual HRESULT QueryInterface(const MediaGuid& iid, void** out) = 0;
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

    HRESULT QueryInterface(const MediaGuid& iid, void** out) override;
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
