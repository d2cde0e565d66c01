/*
 * Tests the 24-bit frame buffer that captured frames are written into, its pool and the media
 * types built from it. Create rounds each row up to four bytes and sizes the buffer as stride
 * times height; the length can shrink but never pass that maximum. Pointer checks differ by
 * accessor, returning E_INVALIDARG or E_POINTER. The pool hands out a buffer only while it alone
 * holds a reference, drops its buffers when the size changes, and gives nothing once kMaxBuffers
 * are all held elsewhere.
 */
#include <gtest/gtest.h>

#include "recording/wmv/capture_buffer.h"
#include "recording/wmv/media_input.h"

using namespace media;

TEST(CaptureBuffer, StrideAndLengthFollowTheRowRounding)
{
    struct Row {
        LONG width, height;
        DWORD stride, maxLength;
    } rows[] = {{1366, 768, 4100, 3148800}, {1, 1, 4, 4}, {2, 3, 8, 24}, {3, 2, 12, 24}, {1920, 1080, 5760, 6220800}};
    // Each row is three bytes a pixel rounded up to four: 1366 gives 4098, rounded to 4100, and
    // 4100 x 768 = 3148800; a single pixel's 3 bytes become 4.
    for (const auto& r : rows) {
        CCaptureBuffer* b = nullptr;
        ASSERT_EQ(CCaptureBuffer::Create(r.width, r.height, &b), S_OK);
        DWORD max = 0, len = 0;
        BYTE* bits = nullptr;
        EXPECT_EQ(b->GetStride(), r.stride) << r.width;
        EXPECT_EQ(b->GetMaxLength(&max), S_OK);
        EXPECT_EQ(max, r.maxLength) << r.width;
        EXPECT_EQ(b->GetBufferAndLength(&bits, &len), S_OK);
        EXPECT_EQ(len, r.maxLength);
        EXPECT_NE(bits, nullptr);
        EXPECT_EQ(b->GetHeader()->biBitCount, 24);
        EXPECT_GT(b->GetHeader()->biHeight, 0);  // bottom-up rows
        EXPECT_EQ(b->GetHeader()->biSizeImage, r.maxLength);
        b->Release();
    }
}

TEST(CaptureBuffer, RejectsBadArgumentsAndKeepsLengthOnOversize)
{
    CCaptureBuffer* b = nullptr;
    EXPECT_EQ(CCaptureBuffer::Create(0, 10, &b), E_INVALIDARG);
    EXPECT_EQ(CCaptureBuffer::Create(10, 0, &b), E_INVALIDARG);
    EXPECT_EQ(CCaptureBuffer::Create(10, 10, nullptr), E_INVALIDARG);
    ASSERT_EQ(CCaptureBuffer::Create(10, 10, &b), S_OK);
    DWORD len = 0;
    // With width 10 the stride is 30 rounded to 32, so the maximum is 320; asking for 321 fails
    // and the length set before, 17, remains.
    EXPECT_EQ(b->SetLength(17), S_OK);
    EXPECT_EQ(b->SetLength(b->GetStride() * 10 + 1), E_INVALIDARG);
    b->GetLength(&len);
    EXPECT_EQ(len, 17u);
    BYTE* bits = nullptr;
    // A null length pointer is refused here, while GetLength with a null pointer answers E_POINTER
    // instead.
    EXPECT_EQ(b->GetBufferAndLength(&bits, nullptr), E_INVALIDARG);
    EXPECT_EQ(b->GetMaxLength(nullptr), E_INVALIDARG);
    EXPECT_EQ(b->GetLength(nullptr), E_POINTER);
    b->Release();
}

// IUnknown and INSSBuffer give the buffer with a reference for the caller;
// anything else gives no object and takes no reference.
TEST(CaptureBuffer, QueryInterfaceAnswersItsTwoInterfaces)
{
    CCaptureBuffer* b = nullptr;
    ASSERT_EQ(CCaptureBuffer::Create(4, 4, &b), S_OK);
    struct Row {
        MediaGuid iid;
        HRESULT hr;
    } rows[] = {{IID_IUnknown, S_OK}, {IID_INSSBuffer, S_OK}, {WMMEDIATYPE_Video, E_NOINTERFACE}};
    for (const auto& r : rows) {
        // Preset to the buffer, so a failing call must be seen to clear it to null.
        void* out = b;
        EXPECT_EQ(b->QueryInterface(r.iid, &out), r.hr);
        if (r.hr == S_OK) {
            EXPECT_EQ(out, static_cast<INSSBuffer*>(b));
            EXPECT_EQ(b->GetRefCount(), 2);
            static_cast<INSSBuffer*>(out)->Release();
        } else {
            EXPECT_EQ(out, nullptr);
        }
        EXPECT_EQ(b->GetRefCount(), 1);
    }
    EXPECT_EQ(b->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
    b->Release();
}

TEST(CaptureBufferPool, ReusesFreeBuffersAndNeverHandsOutAHeldOne)
{
    CaptureBufferPool pool;
    CCaptureBuffer* a = pool.Acquire(64, 32);
    ASSERT_NE(a, nullptr);
    // Asking again for the same size gives the same buffer back, since only the pool's own
    // reference is on it.
    EXPECT_EQ(pool.Acquire(64, 32), a);  // nobody else holds it
    a->AddRef();                          // the writer holds it now
    CCaptureBuffer* b = pool.Acquire(64, 32);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(b, a);
    EXPECT_EQ(pool.GetCount(), 2);

    // A new size empties the pool; the held buffer stays alive for its holder.
    CCaptureBuffer* c = pool.Acquire(32, 16);
    ASSERT_NE(c, nullptr);
    // The pool now holds only the new 32x16 buffer, and the 64x32 buffer keeps the single
    // reference its holder added.
    EXPECT_EQ(pool.GetCount(), 1);
    EXPECT_EQ(a->GetRefCount(), 1);
    EXPECT_EQ(a->GetWidth(), 64);
    a->Release();

    // Every buffer held elsewhere: none is handed out.
    std::vector<CCaptureBuffer*> held;
    // Each buffer gets an extra reference at once, so every acquisition after the first must
    // create or find another free one.
    for (int i = 0; i < CaptureBufferPool::kMaxBuffers; ++i) {
        CCaptureBuffer* x = pool.Acquire(32, 16);
        ASSERT_NE(x, nullptr) << i;
        x->AddRef();
        held.push_back(x);
    }
    EXPECT_EQ(pool.Acquire(32, 16), nullptr);
    // Dropping the extra reference on one buffer makes exactly that buffer free again.
    held[5]->Release();
    EXPECT_EQ(pool.Acquire(32, 16), held[5]);
    for (int i = 0; i < int(held.size()); ++i)
        if (i != 5)
            held[size_t(i)]->Release();
}

TEST(MediaTypes, VideoTypeFromAFrameBuffer)
{
    CCaptureBuffer* b = nullptr;
    ASSERT_EQ(CCaptureBuffer::Create(1920, 1080, &b), S_OK);
    CMediaInput d;
    // The 50 is the frame time in milliseconds: AvgTimePerFrame is 500000 units of 100 ns, and the
    // bit rate counts 1000 / 50 = 20 frames a second.
    ASSERT_EQ(BuildVideoMediaType(&d, b->GetHeader(), 50), S_OK);
    EXPECT_TRUE(d.mediaType.majortype == WMMEDIATYPE_Video);
    EXPECT_TRUE(d.mediaType.subtype == WMMEDIASUBTYPE_RGB24);
    EXPECT_TRUE(d.mediaType.formattype == WMFORMAT_VideoInfo);
    // 88 bytes is the size of a VIDEOINFOHEADER, which the format block is read as below.
    ASSERT_EQ(d.mediaType.cbFormat, 88u);
    const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(d.mediaType.pbFormat);
    EXPECT_EQ(vih->dwBitRate, 995328000u);  // 24 x 1920 x 1080 x 1000 / 50: wider than 32 bits midway
    EXPECT_EQ(vih->AvgTimePerFrame, 500000);
    EXPECT_EQ(vih->rcSource, (RECT{0, 0, 1920, 1080}));
    EXPECT_EQ(vih->bmiHeader.biWidth, 1920);
    EXPECT_EQ(BuildVideoMediaType(&d, nullptr, 50), E_INVALIDARG);
    EXPECT_EQ(BuildVideoMediaType(&d, b->GetHeader(), 0), E_INVALIDARG);
    b->Release();
}

TEST(MediaTypes, PcmType)
{
    struct Row {
        WORD bits, channels;
        DWORD rate, avg;
        WORD align;
    } rows[] = {{16, 1, 44100, 88200, 2}, {16, 2, 44100, 176400, 4}, {8, 2, 22050, 44100, 2}};
    for (const auto& r : rows) {
        CMediaInput d;
        ASSERT_EQ(BuildAudioMediaType(&d, r.bits, r.rate, r.channels), S_OK);
        ASSERT_NE(d.audioFormat, nullptr);
        EXPECT_EQ(d.audioFormat->wFormatTag, WAVE_FORMAT_PCM);
        EXPECT_EQ(d.audioFormat->nAvgBytesPerSec, r.avg);
        EXPECT_EQ(d.audioFormat->nBlockAlign, r.align);
        EXPECT_EQ(d.mediaType.lSampleSize, r.align);
        // 18 bytes is a WAVEFORMATEX alone, with no extra format data behind it.
        EXPECT_EQ(d.mediaType.cbFormat, 18u);
        EXPECT_EQ(d.audioFormat->cbSize, 0);  // nothing follows the block
        EXPECT_TRUE(d.mediaType.subtype == WMMEDIASUBTYPE_PCM);
    }
}
