#pragma once
// Profiles: the description of the streams a file will hold (number, name,
// connection name, bit rate, media type, encoder settings), and the codec
// catalogue from which stream configurations are taken. Built and read on
// one thread (the caller's); no locking.

#include <map>
#include <memory>
#include <vector>

#include <wx/string.h>

#include "platform/media/media_types.h"

namespace media {

// One stream's configuration. Holds its own copy of the media type's format block.
class CWMStreamConfig {
public:
    CWMStreamConfig() = default;
    CWMStreamConfig(const CWMStreamConfig& other);
    CWMStreamConfig& operator=(const CWMStreamConfig& other);

    const MediaGuid& GetStreamType() const { return m_type.majortype; }
    WORD GetStreamNumber() const { return m_streamNumber; }
    HRESULT SetStreamNumber(WORD number);
    const wxString& GetStreamName() const { return m_name; }
    HRESULT SetStreamName(const wxString& name);
    const wxString& GetConnectionName() const { return m_connectionName; }
    HRESULT SetConnectionName(const wxString& name);
    DWORD GetBitrate() const { return m_bitrate; }
    HRESULT SetBitrate(DWORD bitsPerSecond);
    DWORD GetBufferWindow() const { return m_bufferWindowMs; }
    HRESULT SetBufferWindow(DWORD ms);

    // The media type; the format block stays owned by the configuration.
    HRESULT GetMediaType(const WM_MEDIA_TYPE** type) const;
    HRESULT SetMediaType(const WM_MEDIA_TYPE* type);

    // Video encoder settings: quality 0 (smooth motion) to 100 (sharp frames);
    // the longest time between key frames in 100-ns units.
    DWORD GetQuality() const { return m_quality; }
    HRESULT SetQuality(DWORD quality);
    LONGLONG GetMaxKeyFrameSpacing() const { return m_maxKeyFrameSpacing; }
    HRESULT SetMaxKeyFrameSpacing(LONGLONG spacing);

    // Named encoder properties ("_COMPLEXITYEX", "_VBRENABLED").
    HRESULT SetProperty(const wxString& name, DWORD value);
    BOOL GetProperty(const wxString& name, DWORD* value) const;

private:
    void CopyFrom(const CWMStreamConfig& other);

    WORD m_streamNumber = 0;
    wxString m_name;
    wxString m_connectionName;
    DWORD m_bitrate = 0;
    DWORD m_bufferWindowMs = 0;
    WM_MEDIA_TYPE m_type{};
    std::vector<BYTE> m_format;
    DWORD m_quality = 0;
    LONGLONG m_maxKeyFrameSpacing = 0;
    std::map<wxString, DWORD> m_properties;
};

// The streams of one file, numbered 1 to 127.
class CWMProfile {
public:
    // A configuration of the given major type with the next free stream number
    // (the configuration is not part of the profile until AddStream).
    HRESULT CreateNewStream(const MediaGuid& majorType, CWMStreamConfig* config) const;
    // Adds a copy; the number must be free and in 1..127.
    HRESULT AddStream(const CWMStreamConfig& config);
    // Replaces the stream with the configuration's number.
    HRESULT ReconfigStream(const CWMStreamConfig& config);
    DWORD GetStreamCount() const { return static_cast<DWORD>(m_streams.size()); }
    const CWMStreamConfig* GetStream(DWORD index) const;

private:
    std::vector<CWMStreamConfig> m_streams;
};

// The encoders on offer and the formats each produces.
class CWMCodecInfo {
public:
    DWORD GetCodecInfoCount(const MediaGuid& majorType) const;
    DWORD GetCodecFormatCount(const MediaGuid& majorType, DWORD codec) const;
    HRESULT GetCodecFormat(const MediaGuid& majorType, DWORD codec, DWORD format, CWMStreamConfig* config) const;
    // A codec property; E_INVALIDARG for an unknown codec or name.
    HRESULT GetCodecProp(const MediaGuid& majorType, DWORD codec, const wxString& name, DWORD* value) const;
    // Whether the audio codec's encoder can be fed PCM samples of this size
    // (the writer converts no other size for it).
    BOOL TakesPcmInput(DWORD codec, WORD bitsPerSample) const;
};

}  // namespace media
