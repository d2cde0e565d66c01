/*
 * Buffers a CFile in one direction, storing or loading, and turns numbers, texts, times, counts
 * and object graphs into little-endian bytes and back. Fixed-size reads go through ReadLE and
 * ReadExact, which check the bytes left before copying. Text lengths and counts are checked
 * against GetRemainingLength before anything is allocated. Classes and objects share one index
 * counter, m_mapCount, advanced in the same order when storing and loading, so a later tag can
 * name a class or object by its index. Storing keeps pointer-to-index maps; loading keeps
 * m_loaded, whose positions are those indices.
 */
#include "platform/object/archive.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "platform/core/text.h"

namespace {

// In object tags, 0 is the null object and 0xFFFF introduces a new class. The 0x8000 bit marks a
// class index. 0x7FFF announces a 32-bit tag whose top bit plays the same role. For example, class
// index 3 is written as 0x8003, and object index 40000 as 0x7FFF followed by 0x00009C40.
constexpr WORD kNullTag = 0;
constexpr WORD kNewClassTag = 0xFFFF;
constexpr WORD kClassTag = 0x8000;
constexpr WORD kBigObjectTag = 0x7FFF;
constexpr DWORD kBigClassTag = 0x80000000u;
// Indices beyond this would collide with the class bit of the big tag.
constexpr DWORD kMaxMapCount = 0x3FFFFFFEu;

// In a text length, 0xFF escapes to a longer length, and 0xFFFE after it marks UTF-16. A time that
// begins with 0x8000000A carries 64-bit seconds.
constexpr BYTE kLengthEscape = 0xFF;
constexpr WORD kUnicodeMark = 0xFFFE;
constexpr DWORD kTime64Marker = 0x8000000Au;

[[noreturn]] void Fail(CArchiveException::Cause cause, const char* what)
{
    throw CArchiveException(cause, what);
}

}  // namespace

// Any mode with the load bit set loads. The buffer holds at least 128 bytes whatever size is asked
// for.
CArchive::CArchive(CFile* file, UINT mode, UINT bufferSize)
    : m_file(file), m_loading((mode & load) != 0), m_buffer(std::max<UINT>(bufferSize, 128))
{
    if (!file)
        Fail(CArchiveException::generic, "archive without a file");
    // Entry 0 stands for the null object, so entries line up with the indices NextIndex hands out
    // from 1.
    m_loaded.push_back(LoadEntry{});  // index 0: the null object
}

CArchive::~CArchive()
{
    // Only a still-attached archive is closed; after Close or Abort m_file is null and nothing is
    // written.
    if (m_file) {
        try {
            Close();
        } catch (...) {
            // A destructor cannot report a failed write; callers that care call Close().
        }
    }
}

void CArchive::RequireOpen() const
{
    if (!m_file)
        Fail(CArchiveException::generic, "archive is closed");
}

void CArchive::RequireStoring() const
{
    RequireOpen();
    if (m_loading)
        Fail(CArchiveException::readOnly, "write to a loading archive");
}

void CArchive::RequireLoading() const
{
    RequireOpen();
    if (!m_loading)
        Fail(CArchiveException::writeOnly, "read from a storing archive");
}

// --- raw bytes ----------------------------------------------------------------

void CArchive::FillBuffer()
{
    // A return of 0 leaves m_bufferEnd at 0, which Read takes as the end of the file.
    m_bufferPos = 0;
    m_bufferEnd = m_file->Read(m_buffer.data(), static_cast<UINT>(m_buffer.size()));
}

// Copies from the buffer and refills it when it is empty. With a 4096-byte buffer, a 100-byte
// request fills the buffer and copies 100 bytes. A 10000-byte request on an empty buffer is read
// straight into the caller's memory.
UINT CArchive::Read(void* buffer, UINT count)
{
    RequireLoading();
    auto* out = static_cast<BYTE*>(buffer);
    UINT done = 0;
    while (done < count) {
        if (m_bufferPos == m_bufferEnd) {
            UINT left = count - done;
            if (left >= m_buffer.size()) {
                // Large blocks go straight from the file.
                UINT n = m_file->Read(out + done, left);
                done += n;
                // A short direct read ends the call, so the caller sees fewer bytes than it asked
                // for.
                break;
            }
            FillBuffer();
            if (m_bufferEnd == 0)
                break;
        }
        size_t n = std::min<size_t>(count - done, m_bufferEnd - m_bufferPos);
        std::memcpy(out + done, m_buffer.data() + m_bufferPos, n);
        m_bufferPos += n;
        done += static_cast<UINT>(n);
    }
    return done;
}

// Counts the unread bytes in the file plus the bytes already buffered but not yet consumed, since
// FillBuffer moved the file position past them. A position past the end counts as 0.
ULONGLONG CArchive::GetRemainingLength() const
{
    RequireLoading();
    ULONGLONG length = m_file->GetLength();
    ULONGLONG position = m_file->GetPosition();
    ULONGLONG inFile = length > position ? length - position : 0;
    return inFile + (m_bufferEnd - m_bufferPos);
}

void CArchive::CheckAvailable(ULONGLONG count) const
{
    // Fast path: the buffer alone holds enough. The mode and file tests send a storing or closed
    // archive on to GetRemainingLength, which throws for it.
    if (count <= m_bufferEnd - m_bufferPos && m_loading && m_file)
        return;
    if (count > GetRemainingLength())
        Fail(CArchiveException::endOfFile, "archive ends before the data it announces");
}

void CArchive::ReadExact(void* buffer, size_t count)
{
    CheckAvailable(count);
    auto* out = static_cast<BYTE*>(buffer);
    while (count > 0) {
        // Read takes a UINT count, so large reads go in pieces of at most 1 GiB.
        UINT chunk = static_cast<UINT>(std::min<size_t>(count, 0x40000000u));
        if (Read(out, chunk) != chunk)
            Fail(CArchiveException::endOfFile, "archive ends early");
        out += chunk;
        count -= chunk;
    }
}

void CArchive::Write(const void* buffer, UINT count)
{
    RequireStoring();
    auto* in = static_cast<const BYTE*>(buffer);
    // When the bytes do not fit the free space, the buffered bytes are written first, keeping the
    // file's byte order. A block at least the buffer's size then goes straight to the file. For
    // example, with a 4096-byte buffer, 5000 bytes go direct, while 200 bytes with 100 free are
    // buffered after the flush.
    if (count > m_buffer.size() - m_bufferPos) {
        Flush();
        if (count >= m_buffer.size()) {
            m_file->Write(in, count);
            return;
        }
    }
    std::memcpy(m_buffer.data() + m_bufferPos, in, count);
    m_bufferPos += count;
}

void CArchive::Flush()
{
    RequireOpen();
    if (m_loading) {
        // When loading, the file is ahead of the reader by the unread buffered bytes. It is moved
        // back by that many; 30 unread bytes seek by -30.
        size_t unread = m_bufferEnd - m_bufferPos;
        if (unread > 0)
            m_file->Seek(-static_cast<LONGLONG>(unread), CFile::current);
        m_bufferPos = m_bufferEnd = 0;
    } else if (m_bufferPos > 0) {
        size_t n = m_bufferPos;
        // Cleared before writing, so a write that throws is not written again by a later Flush or
        // Close.
        m_bufferPos = 0;
        m_file->Write(m_buffer.data(), static_cast<UINT>(n));
    }
}

void CArchive::Close()
{
    if (!m_file)
        return;
    // The archive is detached even when the flush fails, so the destructor does not try it again;
    // the error still reaches the caller.
    try {
        Flush();
    } catch (...) {
        m_file = nullptr;
        throw;
    }
    m_file = nullptr;
}

void CArchive::Abort()
{
    // Buffered bytes are dropped; in a storing archive they never reach the file.
    m_file = nullptr;
    m_bufferPos = m_bufferEnd = 0;
}

// --- values -------------------------------------------------------------------

CArchive& CArchive::operator<<(float v)
{
    // Floats and doubles travel as their raw bit patterns in little-endian order.
    DWORD bits;
    std::memcpy(&bits, &v, sizeof bits);
    return WriteLE(bits);
}

CArchive& CArchive::operator<<(double v)
{
    ULONGLONG bits;
    std::memcpy(&bits, &v, sizeof bits);
    return WriteLE(bits);
}

CArchive& CArchive::operator>>(float& v)
{
    DWORD bits;
    ReadLE(bits);
    std::memcpy(&v, &bits, sizeof v);
    return *this;
}

CArchive& CArchive::operator>>(double& v)
{
    ULONGLONG bits;
    ReadLE(bits);
    std::memcpy(&v, &bits, sizeof v);
    return *this;
}

CArchive& CArchive::operator<<(const wxString& s)
{
    RequireStoring();
    // Texts are always stored in the UTF-16 form: 0xFF, the 0xFFFE mark, the length, then each
    // unit low byte first. For example, 300 units give FF FE FF FF 2C 01 followed by 600 bytes.
    std::u16string units = text::ToUtf16(s);
    size_t n = units.size();
    WriteLE(kLengthEscape);
    WriteLE(kUnicodeMark);
    if (n < 0xFF) {
        WriteLE(static_cast<BYTE>(n));
    } else if (n < 0xFFFE) {
        WriteLE(kLengthEscape);
        WriteLE(static_cast<WORD>(n));
    } else if (n < 0xFFFFFFFFu) {
        WriteLE(kLengthEscape);
        WriteLE(static_cast<WORD>(0xFFFF));
        WriteLE(static_cast<DWORD>(n));
    } else {
        Fail(CArchiveException::generic, "text too long for an archive");
    }
    std::vector<BYTE> bytes(n * 2);
    for (size_t i = 0; i < n; ++i) {
        bytes[2 * i] = static_cast<BYTE>(units[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<BYTE>(units[i] >> 8);
    }
    // Written in pieces so that a length near 4 GiB never overflows a UINT count.
    for (size_t done = 0; done < bytes.size();) {
        UINT chunk = static_cast<UINT>(std::min<size_t>(bytes.size() - done, 0x40000000u));
        Write(bytes.data() + done, chunk);
        done += chunk;
    }
    return *this;
}

ULONGLONG CArchive::ReadStringLength(bool* utf16)
{
    // One byte below 0xFF; else a 16-bit length, where 0xFFFE marks UTF-16 and
    // starts the length over; 0xFFFF escapes to 32 bits, 0xFFFFFFFF to 64.
    *utf16 = false;
    BYTE b;
    ReadLE(b);
    if (b < 0xFF)
        return b;
    WORD w;
    ReadLE(w);
    // For example, FF FE FF 05 reads b = 0xFF, w = 0xFFFE, then b = 5, giving a UTF-16 text of 5
    // units; a lone 05 is 5 Latin-1 bytes.
    if (w == kUnicodeMark) {
        *utf16 = true;
        ReadLE(b);
        if (b < 0xFF)
            return b;
        ReadLE(w);
    }
    if (w < 0xFFFF)
        return w;
    DWORD d;
    ReadLE(d);
    if (d < 0xFFFFFFFFu)
        return d;
    ULONGLONG q;
    ReadLE(q);
    return q;
}

CArchive& CArchive::operator>>(wxString& s)
{
    RequireLoading();
    bool utf16 = false;
    ULONGLONG length = ReadStringLength(&utf16);
    ULONGLONG remaining = GetRemainingLength();
    // A UTF-16 length counts two-byte units, so it is compared with half the remaining bytes. 1000
    // units with 1500 bytes left fail before a 2000-byte vector is made.
    if (length > (utf16 ? remaining / 2 : remaining))
        Fail(CArchiveException::endOfFile, "text length beyond the end of the archive");
    if (utf16) {
        std::vector<BYTE> bytes(static_cast<size_t>(length) * 2);
        ReadExact(bytes.data(), bytes.size());
        std::u16string units(static_cast<size_t>(length), u'\0');
        for (size_t i = 0; i < units.size(); ++i)
            units[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
        s = text::FromUtf16(units);
    } else {
        std::string bytes(static_cast<size_t>(length), '\0');
        ReadExact(bytes.data(), bytes.size());
        s = text::FromLatin1(bytes);
    }
    return *this;
}

CArchive& CArchive::operator<<(const CTime& t)
{
    // The marker lets loading tell 64-bit times from 32-bit values, which it reads as signed
    // seconds.
    WriteLE(kTime64Marker);
    return WriteLE(t.GetTime());
}

CArchive& CArchive::operator>>(CTime& t)
{
    DWORD first;
    ReadLE(first);
    if (first == kTime64Marker) {
        LONGLONG value;
        ReadLE(value);
        t = CTime(value);
    } else {
        // Older archives hold the time as signed 32-bit seconds.
        t = CTime(static_cast<LONGLONG>(static_cast<LONG>(first)));
    }
    return *this;
}

CArchive& CArchive::operator>>(CTimeSpan& s)
{
    LONGLONG value;
    ReadLE(value);
    s = CTimeSpan(value);
    return *this;
}

void CArchive::WriteCount(ULONGLONG count)
{
    // 70000 is written as FFFF followed by 70000 as a DWORD. 0xFFFF itself also takes the escape,
    // because ReadCount reads a WORD of 0xFFFF as the escape.
    if (count < 0xFFFF) {
        WriteLE(static_cast<WORD>(count));
        return;
    }
    WriteLE(static_cast<WORD>(0xFFFF));
    if (count < 0xFFFFFFFFu) {
        WriteLE(static_cast<DWORD>(count));
        return;
    }
    WriteLE(static_cast<DWORD>(0xFFFFFFFFu));
    WriteLE(count);
}

ULONGLONG CArchive::ReadCount(ULONGLONG elementBytes)
{
    // A count of 1000 DWORDs (elementBytes 4) with 3000 bytes left fails, since 3000 / 4 = 750.
    ULONGLONG count;
    WORD w;
    ReadLE(w);
    if (w != 0xFFFF) {
        count = w;
    } else {
        DWORD d;
        ReadLE(d);
        if (d != 0xFFFFFFFFu) {
            count = d;
        } else {
            ReadLE(count);
        }
    }
    // Divided rather than multiplied: a huge count cannot wrap round.
    if (count > GetRemainingLength() / std::max<ULONGLONG>(elementBytes, 1))
        Fail(CArchiveException::endOfFile, "count beyond the end of the archive");
    return count;
}

// --- objects --------------------------------------------------------------------

UINT CArchive::GetObjectSchema()
{
    UINT schema = m_objectSchema;
    m_objectSchema = static_cast<UINT>(-1);
    return schema;
}

// Classes and objects draw from this one counter in both modes. Storing and loading must advance
// it in the same order for references to resolve.
DWORD CArchive::NextIndex()
{
    if (m_mapCount > kMaxMapCount)
        Fail(CArchiveException::badIndex, "too many objects in one archive");
    return m_mapCount++;
}

void CArchive::WriteTag(DWORD index, bool isClass)
{
    if (index < kBigObjectTag) {
        WriteLE(static_cast<WORD>(isClass ? (kClassTag | index) : index));
    } else {
        WriteLE(kBigObjectTag);
        WriteLE(isClass ? (kBigClassTag | index) : index);
    }
}

// A class written before is referred to by its index. The first time, WriteClass writes 0xFFFF,
// the stored schema, a WORD name length and the name bytes, so a name is limited to 0xFFFF bytes.
void CArchive::WriteClass(const CRuntimeClass* cls)
{
    auto it = m_storedClasses.find(cls);
    if (it != m_storedClasses.end()) {
        WriteTag(it->second, true);
        return;
    }
    std::string_view name = cls->m_lpszClassName;
    if (name.size() > 0xFFFF)
        Fail(CArchiveException::badClass, "class name too long");
    WriteLE(kNewClassTag);
    WriteLE(cls->GetStoredSchema());
    WriteLE(static_cast<WORD>(name.size()));
    Write(name.data(), static_cast<UINT>(name.size()));
    // The index is taken after the name is written, at the same point where ReadClass takes it.
    m_storedClasses.emplace(cls, NextIndex());
}

void CArchive::WriteObject(const CObject* object)
{
    RequireStoring();
    if (!object) {
        WriteLE(kNullTag);
        return;
    }
    auto it = m_storedObjects.find(object);
    if (it != m_storedObjects.end()) {
        WriteTag(it->second, false);
        return;
    }
    const CRuntimeClass* cls = object->GetRuntimeClass();
    // A class without a create function could not be rebuilt by ReadObject, so it is refused when
    // storing.
    if (!cls->IsSerializable() || !cls->m_pfnCreateObject)
        Fail(CArchiveException::badClass, "object of a class that cannot be archived");
    // The class comes first and takes its index, when it is new, before the object does, matching
    // the order of ReadClass and ReadObject.
    WriteClass(cls);
    // Entered before its fields so that the object may refer to itself.
    m_storedObjects.emplace(object, NextIndex());
    const_cast<CObject*>(object)->Serialize(*this);
}

const CRuntimeClass* CArchive::ReadClass(const CRuntimeClass* requested, UINT* schema, DWORD* objectIndex)
{
    WORD tag;
    ReadLE(tag);
    DWORD bigTag;
    // Tags other than 0x7FFF are widened to the 32-bit form by moving the class bit to the top:
    // 0x8003 becomes 0x80000003, and 0x0005 stays 5.
    if (tag == kBigObjectTag)
        ReadLE(bigTag);
    else
        bigTag = (static_cast<DWORD>(tag & kClassTag) << 16) | (tag & ~kClassTag);

    const CRuntimeClass* cls = nullptr;
    // 0xFFFF is tested on the raw tag, because its widened value, 0x80007FFF, would look like a
    // class reference.
    if (tag == kNewClassTag) {
        WORD storedSchema, nameLength;
        ReadLE(storedSchema);
        ReadLE(nameLength);
        CheckAvailable(nameLength);
        std::string name(nameLength, '\0');
        ReadExact(name.data(), name.size());
        cls = CRuntimeClass::FromName(name);
        if (!cls)
            Fail(CArchiveException::badClass, "archive names a class that is not registered");
        // A differing stored schema is accepted only by a class marked VERSIONABLE_SCHEMA, which
        // can learn it through GetObjectSchema.
        if (cls->GetStoredSchema() != storedSchema && !(cls->m_wSchema & VERSIONABLE_SCHEMA))
            Fail(CArchiveException::badSchema, "archive holds a schema the class does not read");
        if (requested && !cls->IsDerivedFrom(requested))
            Fail(CArchiveException::badClass, "archive holds an object of another class");
        // The index is taken here, as in WriteClass, and the entry is pushed so that m_loaded
        // stays aligned with the counter.
        NextIndex();
        m_loaded.push_back(LoadEntry{cls, nullptr, storedSchema, true});
        *schema = storedSchema;
        return cls;
    }
    if (bigTag & kBigClassTag) {
        DWORD index = bigTag & ~kBigClassTag;
        // Index 0 is the null object and never a class. An index past m_loaded, or one naming an
        // object, is refused.
        if (index == 0 || index >= m_loaded.size() || !m_loaded[index].isClass)
            Fail(CArchiveException::badIndex, "archive refers to a class it has not named");
        cls = m_loaded[index].cls;
        if (requested && !cls->IsDerivedFrom(requested))
            Fail(CArchiveException::badClass, "archive holds an object of another class");
        *schema = m_loaded[index].schema;
        return cls;
    }
    *objectIndex = bigTag;
    return nullptr;
}

CObject* CArchive::ReadObject(const CRuntimeClass* requested)
{
    RequireLoading();
    UINT schema = 0;
    DWORD objectIndex = 0;
    const CRuntimeClass* cls = ReadClass(requested, &schema, &objectIndex);
    if (!cls) {
        if (objectIndex == 0)
            return nullptr;
        // A null object pointer in a non-class entry marks an object whose Serialize failed.
        if (objectIndex >= m_loaded.size() || m_loaded[objectIndex].isClass || !m_loaded[objectIndex].object)
            Fail(CArchiveException::badIndex, "archive refers to an object it has not held");
        CObject* object = m_loaded[objectIndex].object;
        if (requested && !object->IsKindOf(requested))
            Fail(CArchiveException::badClass, "archive holds an object of another class");
        return object;
    }

    // Held in a unique_ptr so that an exception from NextIndex, the push or Serialize deletes the
    // object.
    std::unique_ptr<CObject> object(cls->CreateObject());
    if (!object)
        throw CMemoryException();
    DWORD index = NextIndex();
    // Registered before Serialize, so fields that refer back to this object resolve to it.
    m_loaded.push_back(LoadEntry{cls, object.get(), schema, false});
    m_objectSchema = schema;
    try {
        object->Serialize(*this);
    } catch (...) {
        m_loaded[index].object = nullptr;  // no later reference may reach the deleted object
        m_objectSchema = static_cast<UINT>(-1);
        throw;
    }
    // Reset so that a GetObjectSchema call after this object's Serialize gets (UINT)-1.
    m_objectSchema = static_cast<UINT>(-1);
    // Ownership passes to the caller; the archive keeps only a raw pointer for later references.
    return object.release();
}
