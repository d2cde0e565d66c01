/*
 * Keeps stream configurations that each own a copy of their media type's format block, collects
 * them into a profile keyed by stream numbers 1 to 127, and describes a fixed codec catalogue from
 * which configurations are built. CopyFrom and SetMediaType both copy the format bytes into
 * m_format and point the type's pbFormat at that copy, so a configuration keeps no pointer into
 * the caller's buffer. CreateNewStream and GetCodecFormat both reset the output configuration,
 * then set the media type and then a number or bit rate. AddStream and ReconfigStream find streams
 * by number, not by position.
 */
#include "platform/media/wm_profile.h"

#include <algorithm>

namespace media {

namespace {

// Valid stream numbers are 1 to this value; 0 marks a configuration that has no number yet.
constexpr WORD kMaxStreamNumber = 127;

// One catalogue row: sample rate in Hz, channel count and bits per second.
struct AudioFormatRow {
    DWORD rate;
    WORD channels;
    // Bits per second; GetCodecFormat divides it by 8 for nAvgBytesPerSec, so 192000 becomes
    // 24000.
    DWORD bitrate;
};

// The sample size the compressed-audio encoder is fed.
constexpr WORD kWmaInputBits = 16;

// The compressed audio formats offered, in the order a search meets them.
constexpr AudioFormatRow kWmaFormats[] = {
    {48000, 2, 192000}, {48000, 1, 96000}, {44100, 2, 128000}, {44100, 1, 64000},
    {32000, 2, 96000},  {32000, 1, 48000}, {22050, 2, 64000},  {22050, 1, 32000},
};

}  // namespace

// Copying goes through CopyFrom because a plain member copy would leave m_type.pbFormat pointing
// at the other object's m_format.
CWMStreamConfig::CWMStreamConfig(const CWMStreamConfig& other) { CopyFrom(other); }

CWMStreamConfig& CWMStreamConfig::operator=(const CWMStreamConfig& other)
{
    if (this != &other)
        CopyFrom(other);
    return *this;
}

void CWMStreamConfig::CopyFrom(const CWMStreamConfig& other)
{
    m_streamNumber = other.m_streamNumber;
    m_name = other.m_name;
    m_connectionName = other.m_connectionName;
    m_bitrate = other.m_bitrate;
    m_bufferWindowMs = other.m_bufferWindowMs;
    m_type = other.m_type;
    m_format = other.m_format;
    // m_type was copied with the other object's pointer, so it is pointed at this object's own
    // copy; an empty block gives nullptr.
    m_type.pbFormat = m_format.empty() ? nullptr : m_format.data();
    m_type.cbFormat = static_cast<ULONG>(m_format.size());
    m_quality = other.m_quality;
    m_maxKeyFrameSpacing = other.m_maxKeyFrameSpacing;
    m_properties = other.m_properties;
}

HRESULT CWMStreamConfig::SetStreamNumber(WORD number)
{
    // Rejects 0 as well as numbers above 127.
    if (number == 0 || number > kMaxStreamNumber)
        return E_INVALIDARG;
    m_streamNumber = number;
    return S_OK;
}

HRESULT CWMStreamConfig::SetStreamName(const wxString& name)
{
    m_name = name;
    return S_OK;
}

HRESULT CWMStreamConfig::SetConnectionName(const wxString& name)
{
    m_connectionName = name;
    return S_OK;
}

HRESULT CWMStreamConfig::SetBitrate(DWORD bitsPerSecond)
{
    m_bitrate = bitsPerSecond;
    return S_OK;
}

HRESULT CWMStreamConfig::SetBufferWindow(DWORD ms)
{
    m_bufferWindowMs = ms;
    return S_OK;
}

HRESULT CWMStreamConfig::GetMediaType(const WM_MEDIA_TYPE** type) const
{
    if (!type)
        return E_POINTER;
    *type = &m_type;
    return S_OK;
}

HRESULT CWMStreamConfig::SetMediaType(const WM_MEDIA_TYPE* type)
{
    // A non-zero cbFormat needs a buffer; a cbFormat of 0 with a null pbFormat is accepted.
    if (!type || (type->cbFormat && !type->pbFormat))
        return E_INVALIDARG;
    // Once a number is set and a major type other than GUID_NULL_MEDIA is held, the major type is
    // fixed, so an audio stream cannot take a video type.
    if (m_streamNumber && !(m_type.majortype == GUID_NULL_MEDIA) && !(type->majortype == m_type.majortype))
        return E_INVALIDARG;
    // The bytes are copied before m_type and m_format are overwritten, so the type passed in may
    // be this object's own type from GetMediaType.
    std::vector<BYTE> format(type->pbFormat, type->pbFormat + type->cbFormat);
    m_type = *type;
    // The configuration keeps no pUnk from the type it copied.
    m_type.pUnk = nullptr;
    m_format = std::move(format);
    m_type.pbFormat = m_format.empty() ? nullptr : m_format.data();
    return S_OK;
}

HRESULT CWMStreamConfig::SetQuality(DWORD quality)
{
    // Quality runs from 0 to 100 inclusive.
    if (quality > 100)
        return E_INVALIDARG;
    m_quality = quality;
    return S_OK;
}

HRESULT CWMStreamConfig::SetMaxKeyFrameSpacing(LONGLONG spacing)
{
    // A spacing of 0 is accepted; only negative values are rejected.
    if (spacing < 0)
        return E_INVALIDARG;
    m_maxKeyFrameSpacing = spacing;
    return S_OK;
}

HRESULT CWMStreamConfig::SetProperty(const wxString& name, DWORD value)
{
    // Setting a name again overwrites its earlier value.
    m_properties[name] = value;
    return S_OK;
}

BOOL CWMStreamConfig::GetProperty(const wxString& name, DWORD* value) const
{
    auto it = m_properties.find(name);
    // When the name is absent, *value is left untouched.
    if (it == m_properties.end())
        return FALSE;
    *value = it->second;
    return TRUE;
}

HRESULT CWMProfile::CreateNewStream(const MediaGuid& majorType, CWMStreamConfig* config) const
{
    if (!config)
        return E_POINTER;
    if (!(majorType == WMMEDIATYPE_Video) && !(majorType == WMMEDIATYPE_Audio))
        return E_INVALIDARG;
    // Takes the lowest free number: with streams 1 and 3 in the profile, the result is 2.
    WORD number = 1;
    while (number <= kMaxStreamNumber &&
           std::any_of(m_streams.begin(), m_streams.end(), [&](const CWMStreamConfig& s) { return s.GetStreamNumber() == number; }))
        ++number;
    // Every number from 1 to 127 is in use.
    if (number > kMaxStreamNumber)
        return NS_E_INVALID_PROFILE;
    *config = CWMStreamConfig();
    WM_MEDIA_TYPE type{};
    type.majortype = majorType;
    // The type is set while m_streamNumber is still 0, so the major-type check in SetMediaType
    // does not apply; the number set next is in range.
    config->SetMediaType(&type);
    config->SetStreamNumber(number);
    return S_OK;
}

HRESULT CWMProfile::AddStream(const CWMStreamConfig& config)
{
    WORD number = config.GetStreamNumber();
    if (number == 0 || number > kMaxStreamNumber)
        return E_INVALIDARG;
    // A number already in the profile is refused.
    for (const auto& s : m_streams)
        if (s.GetStreamNumber() == number)
            return E_INVALIDARG;
    m_streams.push_back(config);
    return S_OK;
}

HRESULT CWMProfile::ReconfigStream(const CWMStreamConfig& config)
{
    for (auto& s : m_streams)
        if (s.GetStreamNumber() == config.GetStreamNumber()) {
            // Replaces every setting of the stream, including its name and media type.
            s = config;
            return S_OK;
        }
    return NS_E_NOMATCHING_ELEMENT;
}

const CWMStreamConfig* CWMProfile::GetStream(DWORD index) const
{
    // The index is a position in the order streams were added, not a stream number.
    return index < m_streams.size() ? &m_streams[index] : nullptr;
}

DWORD CWMCodecInfo::GetCodecInfoCount(const MediaGuid& majorType) const
{
    // Video and audio each have one codec, index 0.
    return (majorType == WMMEDIATYPE_Video || majorType == WMMEDIATYPE_Audio) ? 1 : 0;
}

DWORD CWMCodecInfo::GetCodecFormatCount(const MediaGuid& majorType, DWORD codec) const
{
    if (codec != 0)
        return 0;
    if (majorType == WMMEDIATYPE_Video)
        return 1;
    if (majorType == WMMEDIATYPE_Audio)
        return static_cast<DWORD>(std::size(kWmaFormats));
    return 0;
}

HRESULT CWMCodecInfo::GetCodecFormat(const MediaGuid& majorType, DWORD codec, DWORD format, CWMStreamConfig* config) const
{
    if (!config)
        return E_POINTER;
    // Also rejects an unknown major type or a codec other than 0, because their format count is 0.
    if (format >= GetCodecFormatCount(majorType, codec))
        return E_INVALIDARG;
    *config = CWMStreamConfig();
    WM_MEDIA_TYPE type{};
    type.majortype = majorType;
    if (majorType == WMMEDIATYPE_Video) {
        VIDEOINFOHEADER vih{};
        vih.rcSource = vih.rcTarget = RECT{0, 0, 320, 240};
        vih.dwBitRate = 300000;
        // The value is in 100-ns units: 10000000 / 20 = 500000, which is 20 frames a second.
        vih.AvgTimePerFrame = 10000000 / 20;
        vih.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        vih.bmiHeader.biWidth = 320;
        vih.bmiHeader.biHeight = 240;
        vih.bmiHeader.biPlanes = 1;
        vih.bmiHeader.biBitCount = 24;
        vih.bmiHeader.biCompression = MakeFourCC('W', 'M', 'V', '2');
        type.subtype = WMMEDIASUBTYPE_WMV2;
        type.bFixedSizeSamples = FALSE;
        type.bTemporalCompression = TRUE;
        type.formattype = WMFORMAT_VideoInfo;
        type.cbFormat = sizeof vih;
        // SetMediaType copies the bytes, so the local header may go out of scope after this call.
        type.pbFormat = reinterpret_cast<BYTE*>(&vih);
        config->SetMediaType(&type);
        config->SetBitrate(vih.dwBitRate);
        return S_OK;
    }
    // The check above keeps format below the 8 catalogue rows.
    const AudioFormatRow& row = kWmaFormats[format];
    WAVEFORMATEX wfx{};
    wfx.wFormatTag = WAVE_FORMAT_WMAUDIO2;
    wfx.nChannels = row.channels;
    wfx.nSamplesPerSec = row.rate;
    // For example, 128000 bits per second gives 16000 bytes per second.
    wfx.nAvgBytesPerSec = row.bitrate / 8;
    wfx.nBlockAlign = 1;
    // Records the 16-bit PCM input size, the same value TakesPcmInput checks.
    wfx.wBitsPerSample = kWmaInputBits;
    type.subtype = WMMEDIASUBTYPE_WMAudioV8;
    type.bFixedSizeSamples = TRUE;
    type.bTemporalCompression = FALSE;
    type.lSampleSize = 1;
    type.formattype = WMFORMAT_WaveFormatEx;
    type.cbFormat = sizeof wfx;
    type.pbFormat = reinterpret_cast<BYTE*>(&wfx);
    config->SetMediaType(&type);
    config->SetBitrate(row.bitrate);
    return S_OK;
}

HRESULT CWMCodecInfo::GetCodecProp(const MediaGuid&, DWORD, const wxString&, DWORD*) const
{
    // The encoders publish no named properties.
    return E_INVALIDARG;
}

BOOL CWMCodecInfo::TakesPcmInput(DWORD codec, WORD bitsPerSample) const
{
    // True only for codec 0 with 16-bit samples; 24-bit samples give FALSE.
    return codec < GetCodecInfoCount(WMMEDIATYPE_Audio) && bitsPerSample == kWmaInputBits;
}

}  // namespace media
