#pragma once
// The media vocabulary of the writer protocol: media-type ids, the video and
// audio format blocks, the media-type record, sample flags and the result
// codes with which the writer and reader report failures. Plain data; no
// thread concerns.

#include <cstring>

#include "platform/core/types.h"

namespace media {

// A 128-bit media-type id, laid out like the system's GUID.
struct MediaGuid {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
    friend bool operator==(const MediaGuid& a, const MediaGuid& b) { return std::memcmp(&a, &b, sizeof(MediaGuid)) == 0; }
};

// {xxxxxxxx-0000-0010-8000-00AA00389B71}: the FourCC / format-tag family.
constexpr MediaGuid FourCCGuid(DWORD code)
{
    return MediaGuid{code, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
}
constexpr DWORD MakeFourCC(char a, char b, char c, char d)
{
    return static_cast<DWORD>(static_cast<BYTE>(a)) | (static_cast<DWORD>(static_cast<BYTE>(b)) << 8) |
           (static_cast<DWORD>(static_cast<BYTE>(c)) << 16) | (static_cast<DWORD>(static_cast<BYTE>(d)) << 24);
}

inline constexpr MediaGuid GUID_NULL_MEDIA = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
inline constexpr MediaGuid WMMEDIATYPE_Video = FourCCGuid(MakeFourCC('v', 'i', 'd', 's'));
inline constexpr MediaGuid WMMEDIATYPE_Audio = FourCCGuid(MakeFourCC('a', 'u', 'd', 's'));
// Uncompressed RGB subtypes {e436eb78..7e-524f-11ce-9f53-0020af0ba770}.
constexpr MediaGuid RgbSubtype(BYTE last)
{
    return MediaGuid{0xE436EB00u | last, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
}
inline constexpr MediaGuid WMMEDIASUBTYPE_RGB1 = RgbSubtype(0x78);
inline constexpr MediaGuid WMMEDIASUBTYPE_RGB4 = RgbSubtype(0x79);
inline constexpr MediaGuid WMMEDIASUBTYPE_RGB8 = RgbSubtype(0x7A);
inline constexpr MediaGuid WMMEDIASUBTYPE_RGB565 = RgbSubtype(0x7B);
inline constexpr MediaGuid WMMEDIASUBTYPE_RGB555 = RgbSubtype(0x7C);
inline constexpr MediaGuid WMMEDIASUBTYPE_RGB24 = RgbSubtype(0x7D);
inline constexpr MediaGuid WMMEDIASUBTYPE_RGB32 = RgbSubtype(0x7E);
inline constexpr MediaGuid WMMEDIASUBTYPE_PCM = FourCCGuid(0x0001);
inline constexpr MediaGuid WMMEDIASUBTYPE_WMAudioV8 = FourCCGuid(0x0161);
inline constexpr MediaGuid WMMEDIASUBTYPE_WMV2 = FourCCGuid(MakeFourCC('W', 'M', 'V', '2'));
// Format-block types {05589f80/81-c356-11ce-bf01-00aa0055595a}.
inline constexpr MediaGuid WMFORMAT_VideoInfo = {0x05589F80, 0xC356, 0x11CE, {0xBF, 0x01, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A}};
inline constexpr MediaGuid WMFORMAT_WaveFormatEx = {0x05589F81, 0xC356, 0x11CE, {0xBF, 0x01, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A}};

constexpr DWORD BI_RGB = 0;
constexpr WORD WAVE_FORMAT_PCM = 1;
constexpr WORD WAVE_FORMAT_WMAUDIO2 = 0x0161;

struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);

struct VIDEOINFOHEADER {
    RECT rcSource;
    RECT rcTarget;
    DWORD dwBitRate;
    DWORD dwBitErrorRate;
    LONGLONG AvgTimePerFrame;
    BITMAPINFOHEADER bmiHeader;
};
static_assert(sizeof(VIDEOINFOHEADER) == 88);

#pragma pack(push, 2)
struct WAVEFORMATEX {
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign;
    WORD wBitsPerSample;
    WORD cbSize;
};
#pragma pack(pop)
static_assert(sizeof(WAVEFORMATEX) == 18);

// A media type: major type, subtype and a format block the record points to
// (the owner of the record owns the block).
struct WM_MEDIA_TYPE {
    MediaGuid majortype;
    MediaGuid subtype;
    BOOL bFixedSizeSamples;
    BOOL bTemporalCompression;
    ULONG lSampleSize;
    MediaGuid formattype;
    void* pUnk;
    ULONG cbFormat;
    BYTE* pbFormat;
};

// Sample flags.
constexpr DWORD WM_SF_CLEANPOINT = 1;
constexpr DWORD WM_SF_DISCONTINUITY = 2;

// Status codes delivered to a status callback.
constexpr DWORD WMT_ERROR = 0;
constexpr DWORD WMT_OPENED = 1;
constexpr DWORD WMT_EOF = 4;

constexpr HRESULT MakeNsError(DWORD code) { return static_cast<HRESULT>(0xC00D0000u | code); }
constexpr HRESULT NS_E_FILE_WRITE = MakeNsError(0x0018);
constexpr HRESULT NS_E_FILE_OPEN_FAILED = MakeNsError(0x001D);
constexpr HRESULT NS_E_RESOURCE_IN_USE = MakeNsError(0x0025);
constexpr HRESULT NS_E_INVALID_REQUEST = MakeNsError(0x002B);
constexpr HRESULT NS_E_INVALID_DATA = MakeNsError(0x002F);
constexpr HRESULT NS_E_INVALID_OUTPUT_FORMAT = MakeNsError(0x0BBB);
constexpr HRESULT NS_E_AUDIO_CODEC_NOT_INSTALLED = MakeNsError(0x0BC2);
constexpr HRESULT NS_E_AUDIO_CODEC_ERROR = MakeNsError(0x0BC3);
constexpr HRESULT NS_E_VIDEO_CODEC_NOT_INSTALLED = MakeNsError(0x0BC4);
constexpr HRESULT NS_E_VIDEO_CODEC_ERROR = MakeNsError(0x0BC5);
constexpr HRESULT NS_E_INVALID_PROFILE = MakeNsError(0x0BC6);
constexpr HRESULT NS_E_NO_MORE_SAMPLES = MakeNsError(0x0BCF);
constexpr HRESULT NS_E_NOMATCHING_ELEMENT = MakeNsError(0x1B5E);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
// A name that was to be taken exclusively is taken already.
constexpr HRESULT E_FILE_EXISTS = static_cast<HRESULT>(0x80070050u);
// A call of the writer ended by an exception inside it rather than by a
// failure it found.
constexpr HRESULT E_UNEXPECTED_EXCEPTION = static_cast<HRESULT>(0x80040205u);

// Row length in bytes of an uncompressed bitmap: rounded up to 4 bytes.
constexpr DWORD DibStride(LONG width, WORD bitCount)
{
    return static_cast<DWORD>(((static_cast<ULONGLONG>(width) * bitCount + 31) / 32) * 4);
}

}  // namespace media
