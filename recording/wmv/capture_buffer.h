#pragma once
// Frame buffers of a recording: 24-bit bottom-up pixel blocks (rows rounded
// up to 4 bytes) that the frame grab draws into and that are handed to the
// writer as samples without a copy, and the pool that reuses them.
//
// Threads: the pool is used by the engine's work thread only; a buffer's
// reference count is atomic because the writer may hold and release
// references on its own threads.

#include <memory>

#include "foundation/common/ref_count.h"
#include "platform/media/media_types.h"
#include "platform/media/ns_buffer.h"

class CCaptureBuffer final : public Common::CRefCountObj, public media::INSSBuffer {
public:
    // E_INVALIDARG for a missing out pointer or a zero or negative size,
    // E_OUTOFMEMORY when the object or its pixels cannot be allocated; on
    // S_OK the caller holds the one reference.
    static HRESULT Create(LONG width, LONG height, CCaptureBuffer** out);

    // IUnknown and INSSBuffer: this buffer, with a reference added.
    HRESULT QueryInterface(const media::MediaGuid& iid, void** out) override;
    LONG AddRef() override { return CRefCountObj::AddRef(); }
    LONG Release() override { return CRefCountObj::Release(); }

    HRESULT GetLength(DWORD* length) override;
    HRESULT SetLength(DWORD length) override;
    HRESULT GetMaxLength(DWORD* length) override;
    HRESULT GetBuffer(BYTE** buffer) override;
    HRESULT GetBufferAndLength(BYTE** buffer, DWORD* length) override;

    // The description of the pixels (biHeight positive: rows run bottom-up).
    const media::BITMAPINFOHEADER* GetHeader() const { return m_pHeader; }
    LONG GetWidth() const { return m_header.biWidth; }
    LONG GetHeight() const { return m_header.biHeight; }
    DWORD GetStride() const { return media::DibStride(m_header.biWidth, 24); }

private:
    CCaptureBuffer() = default;
    ~CCaptureBuffer() override = default;

    BYTE* m_pBits = nullptr;
    DWORD m_maxLength = 0;
    DWORD m_length = 0;
    std::unique_ptr<BYTE[]> m_pixels;
    media::BITMAPINFOHEADER m_header{};
    media::BITMAPINFOHEADER* m_pHeader = nullptr;
};

class CaptureBufferPool {
public:
    static constexpr int kMaxBuffers = 64;

    CaptureBufferPool() = default;
    ~CaptureBufferPool() { Clear(); }
    CaptureBufferPool(const CaptureBufferPool&) = delete;
    CaptureBufferPool& operator=(const CaptureBufferPool&) = delete;

    // A buffer of (width, height) that nobody but the pool holds, made when
    // none is free and fewer than 64 exist. No reference is added for the
    // caller. None when every buffer is still held elsewhere (the frame is
    // then skipped rather than drawn into a buffer someone still reads) or
    // when a new one cannot be made.
    CCaptureBuffer* Acquire(LONG width, LONG height);
    // Releases the pool's reference on every buffer; holders elsewhere keep theirs.
    void Clear();

    LONG GetWidth() const { return m_width; }
    LONG GetHeight() const { return m_height; }
    int GetCount() const { return m_count; }

private:
    CCaptureBuffer* m_buffers[kMaxBuffers] = {};
    LONG m_width = 0;
    LONG m_height = 0;
    short m_count = 0;
    short m_current = 0;
};
