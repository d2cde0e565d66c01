#pragma once
// CArchive: the class library's little-endian serialisation stream over a
// CFile, in either store or load mode, with object tags that record each
// class and object once and refer back to them by index afterwards.
//
// Everything read is bounds-checked against what the stream still holds: a
// length or count that promises more bytes than remain raises
// CArchiveException(endOfFile) before any memory is allocated for it.
// One archive is used by one thread.

#include <concepts>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include <wx/string.h>

#include "platform/core/exceptions.h"
#include "platform/core/types.h"
#include "platform/object/file.h"
#include "platform/object/object.h"
#include "platform/object/time_value.h"

class CArchive {
public:
    enum Mode : UINT { store = 0, load = 1 };

    // The file must stay open for the archive's life. Closing or destroying a
    // storing archive writes its buffer to the file.
    CArchive(CFile* file, UINT mode, UINT bufferSize = 4096);
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;
    ~CArchive();

    BOOL IsLoading() const { return m_loading ? TRUE : FALSE; }
    BOOL IsStoring() const { return m_loading ? FALSE : TRUE; }
    CFile* GetFile() const { return m_file; }

    // Reads up to count bytes; fewer only at the end of the stream.
    UINT Read(void* buffer, UINT count);
    // Reads exactly count bytes, or raises endOfFile without reading any when
    // the stream holds fewer.
    void ReadExact(void* buffer, size_t count);
    void Write(const void* buffer, UINT count);
    // Bytes the stream still holds after the read position (loading only).
    ULONGLONG GetRemainingLength() const;
    // Raises endOfFile unless at least count bytes remain.
    void CheckAvailable(ULONGLONG count) const;

    // Writes buffered bytes to the file (storing); puts the file position back
    // at the first unread byte (loading).
    void Flush();
    // Flush, then detach from the file; the archive can no longer be used.
    void Close();
    // Detach without flushing.
    void Abort();

    CArchive& operator<<(BYTE v) { return WriteLE(v); }
    CArchive& operator<<(WORD v) { return WriteLE(v); }
    CArchive& operator<<(short v) { return WriteLE(v); }
    CArchive& operator<<(DWORD v) { return WriteLE(v); }  // also UINT
    CArchive& operator<<(LONG v) { return WriteLE(v); }   // also int
    CArchive& operator<<(LONGLONG v) { return WriteLE(v); }
    CArchive& operator<<(ULONGLONG v) { return WriteLE(v); }
    CArchive& operator<<(float v);
    CArchive& operator<<(double v);
    CArchive& operator<<(const wxString& s);
    CArchive& operator<<(const CTime& t);
    CArchive& operator<<(const CTimeSpan& s) { return WriteLE(s.GetTotalSeconds()); }

    CArchive& operator>>(BYTE& v) { return ReadLE(v); }
    CArchive& operator>>(WORD& v) { return ReadLE(v); }
    CArchive& operator>>(short& v) { return ReadLE(v); }
    CArchive& operator>>(DWORD& v) { return ReadLE(v); }
    CArchive& operator>>(LONG& v) { return ReadLE(v); }
    CArchive& operator>>(LONGLONG& v) { return ReadLE(v); }
    CArchive& operator>>(ULONGLONG& v) { return ReadLE(v); }
    CArchive& operator>>(float& v);
    CArchive& operator>>(double& v);
    CArchive& operator>>(wxString& s);
    CArchive& operator>>(CTime& t);
    CArchive& operator>>(CTimeSpan& s);

    // An object with its class: the null tag, a new class (0xFFFF, schema,
    // name) or a reference to a class seen before, then the object's fields;
    // an object written before is written as its index alone.
    void WriteObject(const CObject* object);
    // Reads what WriteObject wrote. A new object belongs to the caller; an
    // object read before is returned again. Raises badClass for a class name
    // that is not registered or a class that is not derived from requested
    // (when given), badSchema for a schema the class does not read, badIndex
    // for a reference to nothing read before.
    CObject* ReadObject(const CRuntimeClass* requested);

    // The schema of the object being read, for classes with VERSIONABLE_SCHEMA;
    // answers once per object, then (UINT)-1.
    UINT GetObjectSchema();
    void SetObjectSchema(UINT schema) { m_objectSchema = schema; }

    // Element counts of the library's arrays: 16 bits, else 0xFFFF and 32 bits,
    // else also 0xFFFFFFFF and 64 bits.
    void WriteCount(ULONGLONG count);
    // Reads a count and raises endOfFile unless the stream still holds count
    // elements of elementBytes each: the least one element takes in the
    // archive (a DWORD 4, an object tag 2, a text 1; less than 1 counts as 1).
    // Memory for the elements can then be allocated safely.
    ULONGLONG ReadCount(ULONGLONG elementBytes = 1);

private:
    template <class T>
    CArchive& WriteLE(T v)
    {
        BYTE bytes[sizeof(T)];
        auto u = static_cast<std::make_unsigned_t<T>>(v);
        for (size_t i = 0; i < sizeof(T); ++i)
            bytes[i] = static_cast<BYTE>(u >> (8 * i));
        Write(bytes, sizeof(T));
        return *this;
    }
    template <class T>
    CArchive& ReadLE(T& v)
    {
        BYTE bytes[sizeof(T)];
        ReadExact(bytes, sizeof(T));
        std::make_unsigned_t<T> u = 0;
        for (size_t i = 0; i < sizeof(T); ++i)
            u |= static_cast<std::make_unsigned_t<T>>(static_cast<std::make_unsigned_t<T>>(bytes[i]) << (8 * i));
        v = static_cast<T>(u);
        return *this;
    }

    void RequireStoring() const;
    void RequireLoading() const;
    void RequireOpen() const;
    void FillBuffer();
    ULONGLONG ReadStringLength(bool* utf16);
    void WriteTag(DWORD index, bool isClass);
    void WriteClass(const CRuntimeClass* cls);
    // Reads a tag; returns the class of a new object, or null with *objectIndex
    // set for the null object (0) or an object read before.
    const CRuntimeClass* ReadClass(const CRuntimeClass* requested, UINT* schema, DWORD* objectIndex);
    DWORD NextIndex();

    struct LoadEntry {
        const CRuntimeClass* cls = nullptr;  // the class, or the object's class
        CObject* object = nullptr;           // null for a class entry
        UINT schema = 0;
        bool isClass = false;
    };

    CFile* m_file;
    bool m_loading;
    std::vector<BYTE> m_buffer;
    size_t m_bufferPos = 0;  // loading: next unread byte; storing: bytes waiting
    size_t m_bufferEnd = 0;  // loading: end of the valid bytes
    UINT m_objectSchema = static_cast<UINT>(-1);

    DWORD m_mapCount = 1;  // next index: 0 is the null object
    std::unordered_map<const CRuntimeClass*, DWORD> m_storedClasses;
    std::unordered_map<const CObject*, DWORD> m_storedObjects;
    std::vector<LoadEntry> m_loaded;
};

inline CArchive& operator<<(CArchive& ar, const CObject* object)
{
    ar.WriteObject(object);
    return ar;
}

template <class T>
    requires std::derived_from<T, CObject>
CArchive& operator>>(CArchive& ar, T*& object)
{
    object = static_cast<T*>(ar.ReadObject(RUNTIME_CLASS(T)));
    return ar;
}
