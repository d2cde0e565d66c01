/*
 * Builds the descriptions of the writer's uncompressed inputs: video from a bitmap header wrapped
 * in a VIDEOINFOHEADER, and PCM from bits, rate and channels. Each builder fills the WM_MEDIA_TYPE
 * fields and then calls SetFormat, which copies the format block into the description's own vector
 * and points pbFormat at that copy. The media type therefore stays valid for as long as the
 * description lives. BuildAudioMediaType layers the stream type and the audioFormat pointer over
 * BuildPcmMediaType, which the profile code also calls on its own for a PCM stream.
 */
#include "recording/wmv/media_input.h"

#include <cstring>

using namespace media;

void CMediaInput::SetFormat(const void* bytes, size_t size)
{
    // The bytes are copied, so callers can pass a local block (as vih and wfx are below); a zero
    // size leaves the vector empty.
    m_format.assign(static_cast<const BYTE*>(bytes), static_cast<const BYTE*>(bytes) + size);
    mediaType.cbFormat = static_cast<ULONG>(size);
    mediaType.pbFormat = m_format.empty() ? nullptr : m_format.data();
}

namespace {

// BI_RGB headers map by bit depth, with 16 bits taken as RGB565; any other compression maps only
// when it is one of the listed FourCC codes. An unknown depth or code gives GUID_NULL_MEDIA.
MediaGuid VideoSubtype(const BITMAPINFOHEADER& h)
{
    if (h.biCompression == BI_RGB) {
        switch (h.biBitCount) {
        case 1: return WMMEDIASUBTYPE_RGB1;
        case 4: return WMMEDIASUBTYPE_RGB4;
        case 8: return WMMEDIASUBTYPE_RGB8;
        case 16: return WMMEDIASUBTYPE_RGB565;
        case 24: return WMMEDIASUBTYPE_RGB24;
        case 32: return WMMEDIASUBTYPE_RGB32;
        default: return GUID_NULL_MEDIA;
        }
    }
    static const DWORD fourCCs[] = {MakeFourCC('I', '4', '2', '0'), MakeFourCC('Y', 'V', '1', '2'),
                                    MakeFourCC('Y', 'U', 'Y', '2'), MakeFourCC('Y', 'V', 'U', '9'),
                                    MakeFourCC('Y', 'V', 'Y', 'U'), MakeFourCC('I', 'Y', 'U', 'V'),
                                    MakeFourCC('U', 'Y', 'V', 'Y')};
    for (DWORD code : fourCCs)
        if (h.biCompression == code)
            return FourCCGuid(code);
    return GUID_NULL_MEDIA;
}

}  // namespace

HRESULT BuildVideoMediaType(CMediaInput* d, const BITMAPINFOHEADER* header, DWORD frameIntervalMs)
{
    if (!d || !header || frameIntervalMs == 0)
        return E_INVALIDARG;
    VIDEOINFOHEADER vih{};
    // Top-down headers carry a negative height, and the rectangles and the rate need the positive
    // row count.
    LONG height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
    vih.rcSource = vih.rcTarget = RECT{0, 0, header->biWidth, height};
    // Computed wide: 24 bits x 1920 x 1080 x 1000 does not fit 32 bits.
    ULONGLONG rate = ULONGLONG(header->biBitCount) * ULONGLONG(header->biWidth > 0 ? header->biWidth : 0) *
                     ULONGLONG(height) * 1000u / frameIntervalMs;
    // Example: 24 bits at 1920 x 1080 and 40 ms gives 49,766,400,000 / 40 = 1,244,160,000, under
    // the cap; a width of zero or less gives 0.
    vih.dwBitRate = rate > 0xFFFFFFFFull ? 0xFFFFFFFFu : DWORD(rate);
    vih.dwBitErrorRate = 0;
    // Milliseconds to 100 ns units: 40 ms becomes 400,000.
    vih.AvgTimePerFrame = LONGLONG(frameIntervalMs) * 10000;
    vih.bmiHeader = *header;
    d->streamType = WMMEDIATYPE_Video;
    d->mediaType.majortype = WMMEDIATYPE_Video;
    d->mediaType.subtype = VideoSubtype(*header);
    d->mediaType.bFixedSizeSamples = TRUE;
    d->mediaType.bTemporalCompression = FALSE;
    d->mediaType.lSampleSize = 0;
    d->mediaType.formattype = WMFORMAT_VideoInfo;
    d->mediaType.pUnk = nullptr;
    d->SetFormat(&vih, sizeof vih);
    // A video description never keeps an audio format pointer.
    d->audioFormat = nullptr;
    return S_OK;
}

WAVEFORMATEX BuildPcmFormat(WORD bits, DWORD rate, WORD channels)
{
    WAVEFORMATEX wfx{};
    wfx.wFormatTag = WAVE_FORMAT_PCM;
    wfx.nChannels = channels;
    wfx.nSamplesPerSec = rate;
    // Example: 16 bits, 2 channels, 44100 Hz gives 16 * 2 / 8 = 4 bytes per frame, so 176,400
    // bytes per second and a block align of 4.
    wfx.nAvgBytesPerSec = DWORD(bits) * channels / 8 * rate;
    wfx.nBlockAlign = WORD(bits / 8 * channels);
    wfx.wBitsPerSample = bits;
    // No extra bytes follow the 18-byte block.
    wfx.cbSize = 0;
    return wfx;
}

HRESULT BuildPcmMediaType(CMediaInput* d, WORD bits, DWORD rate, WORD channels)
{
    if (!d || bits == 0 || rate == 0 || channels == 0)
        return E_INVALIDARG;
    WAVEFORMATEX wfx = BuildPcmFormat(bits, rate, channels);
    d->mediaType.majortype = WMMEDIATYPE_Audio;
    d->mediaType.subtype = WMMEDIASUBTYPE_PCM;
    d->mediaType.bFixedSizeSamples = TRUE;
    d->mediaType.bTemporalCompression = FALSE;
    // One sample is one block, covering every channel.
    d->mediaType.lSampleSize = wfx.nBlockAlign;
    d->mediaType.formattype = WMFORMAT_WaveFormatEx;
    d->mediaType.pUnk = nullptr;
    d->SetFormat(&wfx, sizeof wfx);
    return S_OK;
}

HRESULT BuildAudioMediaType(CMediaInput* d, WORD bits, DWORD rate, WORD channels)
{
    HRESULT hr = BuildPcmMediaType(d, bits, rate, channels);
    if (FAILED(hr))
        return hr;
    d->streamType = WMMEDIATYPE_Audio;
    // Points into the vector that SetFormat filled, so it stays valid until the next SetFormat or
    // the description's destruction.
    d->audioFormat = reinterpret_cast<WAVEFORMATEX*>(d->mediaType.pbFormat);
    return S_OK;
}
