#pragma once
// Intrusive reference counting: the base of the settings properties and of
// the audio objects. Counts are atomic because audio objects are released on
// the audio threads; an object is deleted exactly once, by the release that
// takes its count from 1 to 0.

#include <atomic>
#include <cstring>

#include "platform/core/types.h"

// A 128-bit interface id.
struct GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
    friend bool operator==(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }
};

namespace Common {

// {02A180F2-F36F-4FF7-877D-ECED1CF7ACEB}
inline constexpr GUID IID_IRefCount = {0x02A180F2, 0xF36F, 0x4FF7, {0x87, 0x7D, 0xEC, 0xED, 0x1C, 0xF7, 0xAC, 0xEB}};
// {42DCBBCB-A607-4F64-A9F8-463A2705D34C}
inline constexpr GUID IID_IQueryGuid = {0x42DCBBCB, 0xA607, 0x4F64, {0xA9, 0xF8, 0x46, 0x3A, 0x27, 0x05, 0xD3, 0x4C}};

class IRefCount {
public:
    virtual LONG AddRef() = 0;
    virtual LONG Release() = 0;

protected:
    virtual ~IRefCount() = default;
};

class IQueryGuid {
public:
    virtual BOOL QueryGuid(const GUID& iid, void** out) = 0;

protected:
    virtual ~IQueryGuid() = default;
};

class CRefCountObj : public IRefCount, public IQueryGuid {
public:
    CRefCountObj() = default;
    CRefCountObj(const CRefCountObj&) = delete;
    CRefCountObj& operator=(const CRefCountObj&) = delete;

    LONG AddRef() override { return m_refCount.fetch_add(1, std::memory_order_relaxed) + 1; }

    LONG Release() override
    {
        LONG now = m_refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (now == 0)
            delete this;
        return now;
    }

    BOOL QueryGuid(const GUID& iid, void** out) override
    {
        if (iid == IID_IQueryGuid) {
            *out = static_cast<IQueryGuid*>(this);
            return TRUE;
        }
        if (iid == IID_IRefCount) {
            *out = static_cast<IRefCount*>(this);
            return TRUE;
        }
        return FALSE;
    }

    // Acquire: an owner that finds the count back at one may reuse what the
    // object holds once the last other holder has let go of it.
    LONG GetRefCount() const { return m_refCount.load(std::memory_order_acquire); }

protected:
    ~CRefCountObj() override = default;

private:
    std::atomic<LONG> m_refCount{1};  // the creator's reference
};

// Releases a pointer and clears it (null allowed).
template <class T>
void SafeRelease(T*& p)
{
    if (p) {
        p->Release();
        p = nullptr;
    }
}

}  // namespace Common
