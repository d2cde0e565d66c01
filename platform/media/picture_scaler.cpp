/*
 * Scales a tightly packed BGRA picture to another size with bilinear filtering. The source is
 * taken by value so it can be padded without touching the caller's copy. On any failure the target
 * is emptied. On success it holds exactly targetWidth*targetHeight*4 bytes.
 */
#include "platform/media/picture_scaler.h"

#include <climits>
#include <new>

extern "C" {
#include <libswscale/swscale.h>
}

#include "platform/media/av_handles.h"

namespace media {

namespace {

// Room past a picture's end for the converter's whole-vector reads and writes.
constexpr size_t kVectorSlack = 64;
// Keeps width*4 within int, the type of the strides passed to sws_scale.
constexpr LONG kMaxRowPixels = INT_MAX / 4;

bool IsUsableSize(LONG width, LONG height) { return width > 0 && height > 0 && width <= kMaxRowPixels; }

}  // namespace

HRESULT ScaleBgraPicture(std::vector<BYTE> source, LONG sourceWidth, LONG sourceHeight, LONG targetWidth,
                         LONG targetHeight, std::vector<BYTE>* target)
{
    if (!target || !IsUsableSize(sourceWidth, sourceHeight) || !IsUsableSize(targetWidth, targetHeight))
        return E_INVALIDARG;
    // 1920x1080 gives 8,294,400 bytes.
    const size_t sourceBytes = size_t(sourceWidth) * size_t(sourceHeight) * 4;
    const size_t targetBytes = size_t(targetWidth) * size_t(targetHeight) * 4;
    if (source.size() < sourceBytes)
        return E_INVALIDARG;
    try {
        // Both buffers get kVectorSlack spare bytes, so whole-vector accesses past the last pixel
        // stay inside the allocations.
        source.resize(sourceBytes + kVectorSlack);
        target->assign(targetBytes + kVectorSlack, 0xFF);
    } catch (const std::bad_alloc&) {
        target->clear();
        return E_OUTOFMEMORY;
    }
    av::ScalerPtr scaler(sws_getContext(sourceWidth, sourceHeight, AV_PIX_FMT_BGRA, targetWidth, targetHeight,
                                        AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr));
    // A context that cannot be made is reported as E_OUTOFMEMORY, with the target left empty.
    if (!scaler) {
        target->clear();
        return E_OUTOFMEMORY;
    }
    const uint8_t* sourcePlanes[1] = {source.data()};
    const int sourceStrides[1] = {int(sourceWidth) * 4};
    uint8_t* targetPlanes[1] = {target->data()};
    const int targetStrides[1] = {int(targetWidth) * 4};
    sws_scale(scaler.get(), sourcePlanes, sourceStrides, 0, int(sourceHeight), targetPlanes, targetStrides);
    // Drops the slack, so the target's size is exactly the picture's bytes.
    target->resize(targetBytes);
    return S_OK;
}

}  // namespace media
