/*
 * Byte-level ASF tools: object ids, little-endian integers, UTF-16 text, object framing,
 * descriptor parsing and positioned file I/O. ReadHeader uses them to read the header object whole
 * and split it into its top-level objects. The parsers check every length against the bytes they
 * hold. On a bad length they return false or NS_E_INVALID_DATA instead of reading past the buffer.
 */
#include "platform/media/asf_objects.h"

#include <sys/stat.h>
#include <unistd.h>

#include "platform/media/media_types.h"

namespace media::asf {

namespace {

// Ids as the format writes them: the first three fields little-endian.
constexpr ObjectId MakeId(DWORD d1, WORD d2, WORD d3, std::initializer_list<BYTE> d4)
{
    // g{} starts all 16 bytes at zero, so a d4 shorter than 8 bytes leaves the tail zero.
    ObjectId g{};
    // The low byte comes first. For example, a d1 of 0x11223344 is stored as 44 33 22 11.
    g.b[0] = BYTE(d1); g.b[1] = BYTE(d1 >> 8); g.b[2] = BYTE(d1 >> 16); g.b[3] = BYTE(d1 >> 24);
    g.b[4] = BYTE(d2); g.b[5] = BYTE(d2 >> 8);
    g.b[6] = BYTE(d3); g.b[7] = BYTE(d3 >> 8);
    int i = 8;
    for (BYTE v : d4)
        g.b[i++] = v;
    return g;
}

}  // namespace

const ObjectId kHeaderObjectId = MakeId(0x75B22630, 0x668E, 0x11CF, {0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C});
const ObjectId kDataObjectId = MakeId(0x75B22636, 0x668E, 0x11CF, {0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C});
const ObjectId kFilePropertiesId = MakeId(0x8CABDCA1, 0xA947, 0x11CF, {0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65});
const ObjectId kExtContentDescriptionId = MakeId(0xD2D0A440, 0xE307, 0x11D2, {0x97, 0xF0, 0x00, 0xA0, 0xC9, 0x5E, 0xA8, 0x50});
const ObjectId kHeaderExtensionId = MakeId(0x5FBF03B5, 0xA92E, 0x11CF, {0x8E, 0xE3, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65});
const ObjectId kHeaderExtensionReservedId = MakeId(0xABD3D211, 0xA9BA, 0x11CF, {0x8E, 0xE6, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65});
const ObjectId kExtStreamPropertiesId = MakeId(0x14E6A5CB, 0xC672, 0x4332, {0x83, 0x99, 0xA9, 0x69, 0x52, 0x06, 0x5B, 0x5A});
const ObjectId kPaddingId = MakeId(0x1806D474, 0xCADF, 0x4509, {0xA4, 0xBA, 0x9A, 0xAB, 0xCB, 0x96, 0xAA, 0xE8});

// bytes is at most 8. The loop reads from the highest address down, so p[0] ends as the lowest
// byte: {0x34, 0x12} read as 2 bytes gives 0x1234.
ULONGLONG ReadLE(const BYTE* p, int bytes)
{
    ULONGLONG v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

void WriteLE(BYTE* p, ULONGLONG value, int bytes)
{
    // Writes the low byte first and drops any bits of value above bytes * 8.
    for (int i = 0; i < bytes; ++i, value >>= 8)
        p[i] = BYTE(value);
}

void PutLE(Bytes& out, ULONGLONG value, int bytes)
{
    size_t at = out.size();
    out.resize(at + size_t(bytes));
    WriteLE(out.data() + at, value, bytes);
}

void PutId(Bytes& out, const ObjectId& id) { out.insert(out.end(), id.b, id.b + 16); }

void PutUtf16(Bytes& out, const std::u16string& text, bool terminate)
{
    // Each UTF-16 code unit is written as 2 little-endian bytes, surrogates included. The
    // terminator is written only when asked for.
    for (char16_t c : text)
        PutLE(out, c, 2);
    if (terminate)
        PutLE(out, 0, 2);
}

std::u16string ReadUtf16(const BYTE* p, size_t bytes)
{
    std::u16string s;
    // i + 1 < bytes drops an odd last byte. Reading stops at the first NUL.
    for (size_t i = 0; i + 1 < bytes; i += 2) {
        char16_t c = char16_t(ReadLE(p + i, 2));
        if (!c)
            break;
        s.push_back(c);
    }
    return s;
}

Object MakeObject(const ObjectId& id, const Bytes& body)
{
    Object o{id, {}};
    PutId(o.bytes, id);
    // The size field counts the id and size fields (kBody) plus the body.
    PutLE(o.bytes, ObjectField::kBody + body.size(), 8);
    o.bytes.insert(o.bytes.end(), body.begin(), body.end());
    return o;
}

bool SplitObjects(const BYTE* p, size_t size, std::vector<Object>& out)
{
    size_t at = 0;
    while (at < size) {
        // Each object needs at least its id and size fields.
        if (size - at < ObjectField::kBody)
            return false;
        ULONGLONG length = ReadLE(p + at + ObjectField::kSize, 8);
        // A length below kBody is rejected, which guarantees every step advances, and a length
        // past the remaining bytes is rejected too. For example, with 30 bytes left a length of 40
        // fails.
        if (length < ObjectField::kBody || length > size - at)
            return false;
        Object o;
        std::memcpy(o.id.b, p + at + ObjectField::kId, 16);
        o.bytes.assign(p + at, p + at + length);
        out.push_back(std::move(o));
        at += static_cast<size_t>(length);
    }
    return true;
}

// Body: a 16-bit count, then per descriptor its name's length in bytes, the
// name, the value's type, the value's length and the value.
bool ParseDescriptors(const Object& descriptions, std::vector<Descriptor>& out)
{
    const BYTE* object = descriptions.bytes.data();
    const size_t end = descriptions.bytes.size();
    // The 16-bit descriptor count sits at the start of the body, right after the object's id and
    // size.
    size_t at = ObjectField::kBody;
    if (end < at + 2)
        return false;
    const size_t count = size_t(ReadLE(object + at, 2));
    at += 2;
    for (size_t i = 0; i < count; ++i) {
        // at never passes end, because each step adds a total already checked against end - at.
        // That keeps these subtractions from wrapping.
        if (end - at < 2)
            return false;
        const size_t nameLength = size_t(ReadLE(object + at, 2));
        // This covers the name plus the type and value-length fields, which is what makes reading
        // the value length at typeAt + 2 stay inside the object.
        if (end - at < 2 + nameLength + 4)
            return false;
        const size_t typeAt = at + 2 + nameLength;
        const size_t valueLength = size_t(ReadLE(object + typeAt + 2, 2));
        const size_t total = 2 + nameLength + 4 + valueLength;
        if (end - at < total)
            return false;
        // The type word is stored as read, without a range check. The entry records its start and
        // total size within the object and where its value starts (typeAt + 4) and how long it is.
        out.push_back(Descriptor{ReadUtf16(object + at + 2, nameLength), DescriptorType(ReadLE(object + typeAt, 2)),
                                 at, total, typeAt + 4, valueLength});
        at += total;
    }
    return true;
}

bool ReadAt(int fd, BYTE* p, size_t n, off_t at)
{
    while (n) {
        // Short reads are continued from where they stopped. Returns false on end of file (0) or
        // on an error.
        ssize_t r = ::pread(fd, p, n, at);
        if (r <= 0)
            return false;
        p += r, n -= size_t(r), at += r;
    }
    return true;
}

bool WriteAt(int fd, const BYTE* p, size_t n, off_t at)
{
    while (n) {
        // Short writes are continued from where they stopped. Returns false when pwrite returns 0
        // or an error.
        ssize_t r = ::pwrite(fd, p, n, at);
        if (r <= 0)
            return false;
        p += r, n -= size_t(r), at += r;
    }
    return true;
}

HRESULT ReadHeader(int fd, Header& header)
{
    struct stat st{};
    if (fd < 0 || ::fstat(fd, &st) != 0)
        return NS_E_FILE_OPEN_FAILED;
    header = Header{};
    header.fileSize = ULONGLONG(st.st_size);
    BYTE top[HeaderField::kObjects];
    // The file must hold at least the header object's fixed part.
    if (header.fileSize < sizeof top || !ReadAt(fd, top, sizeof top, 0))
        return NS_E_INVALID_DATA;
    ObjectId id;
    std::memcpy(id.b, top + ObjectField::kId, 16);
    const ULONGLONG size = ReadLE(top + ObjectField::kSize, 8);
    // The stated size must cover the fixed part, stay within kMaxHeaderSize and not run past the
    // end of the file.
    if (!(id == kHeaderObjectId) || size < sizeof top || size > kMaxHeaderSize || size > header.fileSize)
        return NS_E_INVALID_DATA;
    header.bytes.resize(static_cast<size_t>(size));
    // Reads the whole header again from offset 0, fixed part included. The objects are split from
    // just after the fixed part.
    if (!ReadAt(fd, header.bytes.data(), header.bytes.size(), 0) ||
        !SplitObjects(header.bytes.data() + HeaderField::kObjects, header.bytes.size() - HeaderField::kObjects,
                      header.objects))
        return NS_E_INVALID_DATA;
    return S_OK;
}

}  // namespace media::asf
