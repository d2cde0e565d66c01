#pragma once
// CAsfStreamEncoder: what the writer asks of each of its streams while the
// file is written: take one uncompressed sample, and at the end put out what
// is still held. Made by BeginWriting, dropped by EndWriting or a failed
// start; called on the writer's caller's thread only.

#include <cstdint>

#include "platform/core/types.h"

namespace media {

class CAsfStreamEncoder {
public:
    virtual ~CAsfStreamEncoder() = default;

    // data: the sample's bytes as the input's media type describes them;
    // time in 100 ns; flags WM_SF_CLEANPOINT and WM_SF_DISCONTINUITY.
    virtual HRESULT Write(const BYTE* data, DWORD length, ULONGLONG time, DWORD flags) = 0;
    // Everything still held goes to the file.
    virtual HRESULT Finish() = 0;
    // How long before its first sample's time the stream's first packet may
    // be dated (ms, rounded up): a compressed sound's priming samples.
    virtual int64_t LeadMs() const { return 0; }
};

}  // namespace media
