#pragma once
// CWMVPropertiesReader: the duration and frame size of a recorded file,
// read from its header. Reference-counted (count 1 at construction); a
// caller may also keep it on its stack and never call Release.
// Synchronous, on the caller's thread (the UI thread).

#include <atomic>

#include <wx/string.h>

#include "platform/core/types.h"

class CWMVPropertiesReader {
public:
    CWMVPropertiesReader() = default;
    virtual ~CWMVPropertiesReader() = default;
    CWMVPropertiesReader(const CWMVPropertiesReader&) = delete;
    CWMVPropertiesReader& operator=(const CWMVPropertiesReader&) = delete;

    LONG AddRef() { return m_refCount.fetch_add(1) + 1; }
    LONG Release();

    // TRUE when the header gave the duration and the frame height; the width
    // is read too (0 when absent). Values that could not be read stay 0.
    BOOL ReadProperties(const wxString& path);

    HRESULT GetStatus() const { return m_status; }
    ULONGLONG GetDuration() const { return m_duration; }  // 100 ns
    DWORD GetWidth() const { return m_width; }
    DWORD GetHeight() const { return m_height; }

private:
    HRESULT m_status = S_OK;
    std::atomic<LONG> m_refCount{1};
    ULONGLONG m_duration = 0;
    DWORD m_width = 0;
    DWORD m_height = 0;
};
