/*
 * Opens a recorded file with the ASF reader, copies its duration and frame size into the object's
 * fields, and keeps the open status for GetStatus; Release deletes the object once its count
 * reaches zero.
 */
#include "recording/wmv/wmv_properties_reader.h"

#include "platform/media/asf_reader.h"

LONG CWMVPropertiesReader::Release()
{
    LONG now = m_refCount.fetch_sub(1) - 1;
    if (now == 0)
        delete this;
    return now;
}

BOOL CWMVPropertiesReader::ReadProperties(const wxString& path)
{
    m_duration = 0;
    m_width = m_height = 0;
    media::CAsfReader reader;
    m_status = reader.Open(path);
    HRESULT hr = m_status;
    if (SUCCEEDED(hr)) {
        ULONGLONG duration = 0;
        hr = reader.GetAttributeByName("Duration", &duration);
        if (SUCCEEDED(hr)) {
            m_duration = duration;
            ULONGLONG v = 0;
            if (SUCCEEDED(reader.GetAttributeByName("WM/VideoWidth", &v)) && v <= 0xFFFFFFFFull)
                m_width = DWORD(v);
            v = 0;
            hr = reader.GetAttributeByName("WM/VideoHeight", &v);
            if (SUCCEEDED(hr) && v > 0xFFFFFFFFull)
                hr = media::NS_E_INVALID_DATA;
            if (SUCCEEDED(hr))
                m_height = DWORD(v);
        }
    }
    reader.Close();
    // Only an exact S_OK returns TRUE, so another success code from the height lookup gives FALSE
    // even though the height was stored.
    return hr == S_OK;
}
