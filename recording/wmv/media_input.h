#pragma once
// The two uncompressed inputs a recording declares to the writer: video
// from the frame buffers and PCM sound. Each description owns its format
// block. Built and used under the engine's writer lock.

#include <vector>

#include <wx/string.h>

#include "platform/media/media_types.h"

struct CMediaInput {
    media::MediaGuid streamType{};  // the major type
    DWORD inputNumber = 0;          // first the stream number, then the writer's input index
    media::WM_MEDIA_TYPE mediaType{};
    media::WAVEFORMATEX* audioFormat = nullptr;  // audio only; points into the format block
    wxString connectionName;

    CMediaInput() = default;
    CMediaInput(const CMediaInput&) = delete;
    CMediaInput& operator=(const CMediaInput&) = delete;

    // Stores a format block and points the media type at it.
    void SetFormat(const void* bytes, size_t size);

private:
    std::vector<BYTE> m_format;
};

// Video input from a frame buffer's description: RGB24 for the engine's
// buffers. E_INVALIDARG without a description or with a zero interval.
HRESULT BuildVideoMediaType(CMediaInput* d, const media::BITMAPINFOHEADER* header, DWORD frameIntervalMs);
// PCM input: bits per sample, samples per second, channels. The PCM media
// type plus the stream type and the audio format pointer.
HRESULT BuildAudioMediaType(CMediaInput* d, WORD bits, DWORD rate, WORD channels);
// The PCM media type with its format block, as both the audio input and the
// uncompressed audio stream declare it.
HRESULT BuildPcmMediaType(CMediaInput* d, WORD bits, DWORD rate, WORD channels);

// The PCM format block of that media type.
media::WAVEFORMATEX BuildPcmFormat(WORD bits, DWORD rate, WORD channels);
