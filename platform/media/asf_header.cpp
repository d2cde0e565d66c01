#include "platform/media/asf_header.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "platform/media/media_types.h"

namespace media::asf {

namespace {

using Bytes = std::vector<BYTE>;

struct AsfGuid {
    BYTE b[16];
    bool operator==(const AsfGuid& o) const { return std::memcmp(b, o.b, 16) == 0; }
};

// Object ids in their on-disk byte order (first three fields little-endian).
constexpr AsfGuid MakeGuid(DWORD d1, WORD d2, WORD d3, std::initializer_list<BYTE> d4)
{
    AsfGuid g{};
    g.b[0] = BYTE(d1); g.b[1] = BYTE(d1 >> 8); g.b[2] = BYTE(d1 >> 16); g.b[3] = BYTE(d1 >> 24);
    g.b[4] = BYTE(d2); g.b[5] = BYTE(d2 >> 8);
    g.b[6] = BYTE(d3); g.b[7] = BYTE(d3 >> 8);
    int i = 8;
    for (BYTE v : d4)
        g.b[i++] = v;
    return g;
}

const AsfGuid kHeaderObject = MakeGuid(0x75B22630, 0x668E, 0x11CF, {0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C});
const AsfGuid kDataObject = MakeGuid(0x75B22636, 0x668E, 0x11CF, {0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C});
const AsfGuid kFileProperties = MakeGuid(0x8CABDCA1, 0xA947, 0x11CF, {0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65});
const AsfGuid kExtContentDescription = MakeGuid(0xD2D0A440, 0xE307, 0x11D2, {0x97, 0xF0, 0x00, 0xA0, 0xC9, 0x5E, 0xA8, 0x50});
const AsfGuid kHeaderExtension = MakeGuid(0x5FBF03B5, 0xA92E, 0x11CF, {0x8E, 0xE3, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65});
const AsfGuid kHeaderExtensionReserved = MakeGuid(0xABD3D211, 0xA9BA, 0x11CF, {0x8E, 0xE6, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65});
const AsfGuid kExtStreamProperties = MakeGuid(0x14E6A5CB, 0xC672, 0x4332, {0x83, 0x99, 0xA9, 0x69, 0x52, 0x06, 0x5B, 0x5A});
const AsfGuid kPadding = MakeGuid(0x1806D474, 0xCADF, 0x4509, {0xA4, 0xBA, 0x9A, 0xAB, 0xCB, 0x96, 0xAA, 0xE8});

constexpr size_t kObjectHeader = 24;     // id + 64-bit size
constexpr size_t kTopHeader = 30;        // header object: id, size, count, two reserved bytes
constexpr size_t kDataHeader = 50;       // data object up to its first packet
constexpr ULONGLONG kMaxHeader = 1u << 22;
constexpr ULONGLONG kMaxPacket = 1u << 20;

ULONGLONG Rd(const BYTE* p, int n)
{
    ULONGLONG v = 0;
    for (int i = n - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

void Wr(BYTE* p, ULONGLONG v, int n)
{
    for (int i = 0; i < n; ++i, v >>= 8)
        p[i] = BYTE(v);
}

void Put(Bytes& out, ULONGLONG v, int n)
{
    size_t at = out.size();
    out.resize(at + n);
    Wr(out.data() + at, v, n);
}

void PutGuid(Bytes& out, const AsfGuid& g) { out.insert(out.end(), g.b, g.b + 16); }

void PutUtf16(Bytes& out, const std::u16string& s, bool terminate)
{
    for (char16_t c : s)
        Put(out, c, 2);
    if (terminate)
        Put(out, 0, 2);
}

Bytes MakeObject(const AsfGuid& id, const Bytes& body)
{
    Bytes out;
    PutGuid(out, id);
    Put(out, kObjectHeader + body.size(), 8);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

struct Object {
    AsfGuid id;
    Bytes bytes;  // whole object, header included
};

// Splits a run of objects; false when a size points outside the run.
bool SplitObjects(const BYTE* p, size_t size, std::vector<Object>& out)
{
    size_t at = 0;
    while (at < size) {
        if (size - at < kObjectHeader)
            return false;
        ULONGLONG len = Rd(p + at + 16, 8);
        if (len < kObjectHeader || len > size - at)
            return false;
        Object o;
        std::memcpy(o.id.b, p + at, 16);
        o.bytes.assign(p + at, p + at + len);
        out.push_back(std::move(o));
        at += static_cast<size_t>(len);
    }
    return true;
}

std::u16string ReadName(const BYTE* p, size_t bytes)
{
    std::u16string s;
    for (size_t i = 0; i + 1 < bytes; i += 2) {
        char16_t c = char16_t(Rd(p + i, 2));
        if (!c)
            break;
        s.push_back(c);
    }
    return s;
}

Bytes DwordDescriptor(const std::u16string& name, DWORD value)
{
    Bytes d;
    Put(d, (name.size() + 1) * 2, 2);
    PutUtf16(d, name, true);
    Put(d, 3, 2);  // DWORD
    Put(d, 4, 2);
    Put(d, value, 4);
    return d;
}

// The extended content description with the chosen attributes as DWORDs and
// the reserve removed. False when the object is malformed.
bool RebuildDescriptors(const Object* old, const HeaderFix& fix, Bytes& out)
{
    std::vector<Bytes> kept;
    std::vector<bool> written(fix.dwordAttributes.size(), false);
    if (old) {
        const BYTE* p = old->bytes.data() + kObjectHeader;
        size_t size = old->bytes.size() - kObjectHeader;
        if (size < 2)
            return false;
        size_t count = size_t(Rd(p, 2)), at = 2;
        for (size_t i = 0; i < count; ++i) {
            if (size - at < 2)
                return false;
            size_t nameLen = size_t(Rd(p + at, 2));
            if (size - at < 2 + nameLen + 4)
                return false;
            size_t valueLen = size_t(Rd(p + at + 2 + nameLen + 2, 2));
            size_t total = 2 + nameLen + 4 + valueLen;
            if (size - at < total)
                return false;
            std::u16string name = ReadName(p + at + 2, nameLen);
            bool replaced = false;
            for (size_t k = 0; k < fix.dwordAttributes.size(); ++k)
                if (fix.dwordAttributes[k].first == name) {
                    if (!written[k])
                        kept.push_back(DwordDescriptor(name, fix.dwordAttributes[k].second));
                    written[k] = replaced = true;
                }
            if (!replaced && !(name == fix.reserveName && !fix.reserveName.empty()))
                kept.emplace_back(p + at, p + at + total);
            at += total;
        }
    }
    for (size_t k = 0; k < fix.dwordAttributes.size(); ++k)
        if (!written[k])
            kept.push_back(DwordDescriptor(fix.dwordAttributes[k].first, fix.dwordAttributes[k].second));
    Bytes body;
    Put(body, kept.size(), 2);
    for (const auto& d : kept)
        body.insert(body.end(), d.begin(), d.end());
    out = MakeObject(kExtContentDescription, body);
    return true;
}

Bytes MakeStreamNameObject(const HeaderFix::StreamName& s)
{
    Bytes b;
    Put(b, 0, 8);               // start time
    Put(b, 0, 8);               // end time
    Put(b, s.bitrate, 4);       // data bit rate
    Put(b, 0, 4);               // buffer size
    Put(b, 0, 4);               // initial buffer fullness
    Put(b, s.bitrate, 4);       // alternate data bit rate
    Put(b, 0, 4);               // alternate buffer size
    Put(b, 0, 4);               // alternate initial buffer fullness
    Put(b, 0, 4);               // maximum object size
    Put(b, 0, 4);               // flags
    Put(b, s.number, 2);
    Put(b, 0, 2);               // language index
    Put(b, s.avgTimePerFrame, 8);
    Put(b, 1, 2);               // one stream name
    Put(b, 0, 2);               // no payload extension systems
    Put(b, 0, 2);               // its language index
    Put(b, (s.name.size() + 1) * 2, 2);
    PutUtf16(b, s.name, true);
    return MakeObject(kExtStreamProperties, b);
}

// Inner objects of the header extension, without padding and without
// extended stream properties of the streams that get names here.
bool KeptExtensionObjects(const Object* old, const HeaderFix& fix, std::vector<Object>& out)
{
    if (!old)
        return true;
    const size_t fixed = kObjectHeader + 16 + 2 + 4;
    if (old->bytes.size() < fixed)
        return false;
    size_t dataSize = size_t(Rd(old->bytes.data() + kObjectHeader + 18, 4));
    if (dataSize != old->bytes.size() - fixed)
        return false;
    std::vector<Object> inner;
    if (!SplitObjects(old->bytes.data() + fixed, dataSize, inner))
        return false;
    for (auto& o : inner) {
        if (o.id == kPadding)
            continue;
        if (o.id == kExtStreamProperties && o.bytes.size() >= kObjectHeader + 50) {
            WORD number = WORD(Rd(o.bytes.data() + kObjectHeader + 48, 2));
            bool named = false;
            for (const auto& s : fix.streamNames)
                named |= s.number == number;
            if (named)
                continue;
        }
        out.push_back(std::move(o));
    }
    return true;
}

Bytes MakeExtension(const std::vector<Object>& inner, size_t padding)
{
    Bytes data;
    for (const auto& o : inner)
        data.insert(data.end(), o.bytes.begin(), o.bytes.end());
    if (padding) {
        Bytes pad = MakeObject(kPadding, Bytes(padding - kObjectHeader, 0));
        data.insert(data.end(), pad.begin(), pad.end());
    }
    Bytes body;
    PutGuid(body, kHeaderExtensionReserved);
    Put(body, 6, 2);
    Put(body, data.size(), 4);
    body.insert(body.end(), data.begin(), data.end());
    return MakeObject(kHeaderExtension, body);
}

bool ReadAt(int fd, BYTE* p, size_t n, off_t at)
{
    while (n) {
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
        ssize_t r = ::pwrite(fd, p, n, at);
        if (r <= 0)
            return false;
        p += r, n -= size_t(r), at += r;
    }
    return true;
}

// Whether the bytes at p are a data packet as the muxer writes them, and
// if so the end of its send time (send time + duration, ms). Bytes that
// follow the last packet (an index, a partly written trailer) fail: the
// error-correction and property flags of a packet are fixed values there.
bool ParsePacket(const BYTE* p, size_t size, ULONGLONG* endMs)
{
    size_t at = 0;
    if (size < 1)
        return false;
    if (p[0] & 0x80) {
        // Two bytes of error-correction data, no opaque data, type "none".
        if (p[0] != 0x82 || size < 3 || p[1] != 0)
            return false;
        at = 3;
    }
    if (at + 2 > size)
        return false;
    const BYTE lengthFlags = p[at];
    const BYTE propertyFlags = p[at + 1];
    // Byte-sized stream and object numbers and replicated-data lengths,
    // a 32-bit offset into the object.
    if ((lengthFlags & 0x80) || propertyFlags != 0x5D)
        return false;
    at += 2;
    auto fieldLen = [](int type) { return type == 3 ? 4 : type; };
    at += fieldLen((lengthFlags >> 5) & 3) + fieldLen((lengthFlags >> 1) & 3) + fieldLen((lengthFlags >> 3) & 3);
    if (at + 8 > size)
        return false;
    *endMs = Rd(p + at, 4) + Rd(p + at + 4, 2);
    at += 6;
    // The first payload: with several, a count before it; its stream number is never 0.
    if (lengthFlags & 1) {
        if ((p[at] & 0x3F) == 0)
            return false;
        ++at;
    }
    return (p[at] & 0x7F) != 0;
}

}  // namespace

size_t RoomNeeded(const HeaderFix& fix)
{
    // Upper bounds, each as if the muxer had written nothing of it: the
    // padding object that takes the rest, a header extension, a descriptor
    // object, every DWORD descriptor and every stream-name object.
    size_t room = kObjectHeader;
    room += MakeExtension({}, 0).size();
    room += kObjectHeader + 2;
    for (const auto& [name, value] : fix.dwordAttributes)
        room += DwordDescriptor(name, value).size();
    for (const auto& s : fix.streamNames)
        room += MakeStreamNameObject(s).size();
    return room;
}

HRESULT CompleteHeader(int fd, const HeaderFix& fix)
{
    struct stat st{};
    if (fd < 0 || ::fstat(fd, &st) != 0)
        return NS_E_FILE_OPEN_FAILED;
    ULONGLONG fileSize = ULONGLONG(st.st_size);
    BYTE top[kTopHeader];
    if (fileSize < kTopHeader || !ReadAt(fd, top, kTopHeader, 0))
        return NS_E_INVALID_DATA;
    AsfGuid id;
    std::memcpy(id.b, top, 16);
    ULONGLONG headerSize = Rd(top + 16, 8);
    if (!(id == kHeaderObject) || headerSize < kTopHeader || headerSize > kMaxHeader || headerSize + kDataHeader > fileSize)
        return NS_E_INVALID_DATA;
    Bytes header(static_cast<size_t>(headerSize));
    if (!ReadAt(fd, header.data(), header.size(), 0))
        return NS_E_INVALID_DATA;
    std::vector<Object> objects;
    if (!SplitObjects(header.data() + kTopHeader, header.size() - kTopHeader, objects))
        return NS_E_INVALID_DATA;

    const Object* descriptors = nullptr;
    const Object* extension = nullptr;
    Object* properties = nullptr;
    for (auto& o : objects) {
        if (o.id == kExtContentDescription)
            descriptors = &o;
        else if (o.id == kHeaderExtension)
            extension = &o;
        else if (o.id == kFileProperties && o.bytes.size() >= 104)
            properties = &o;
    }
    Bytes newDescriptors;
    std::vector<Object> inner;
    if (!RebuildDescriptors(descriptors, fix, newDescriptors) || !KeptExtensionObjects(extension, fix, inner))
        return NS_E_INVALID_DATA;
    for (const auto& s : fix.streamNames) {
        Object o;
        o.id = kExtStreamProperties;
        o.bytes = MakeStreamNameObject(s);
        inner.push_back(std::move(o));
    }

    // The data that is really on disk, when the writing stopped early.
    Bytes dataHeader(kDataHeader);
    if (!ReadAt(fd, dataHeader.data(), kDataHeader, off_t(headerSize)))
        return NS_E_INVALID_DATA;
    std::memcpy(id.b, dataHeader.data(), 16);
    if (!(id == kDataObject))
        return NS_E_INVALID_DATA;
    if (fix.recount && properties) {
        BYTE* fp = properties->bytes.data();
        ULONGLONG packetSize = Rd(fp + 92, 4);
        if (packetSize == 0 || packetSize > kMaxPacket || packetSize != Rd(fp + 96, 4))
            return NS_E_INVALID_DATA;
        // Whole packet slots up to the end of the file; bytes written after
        // the last packet can fill some of them, so the count ends at the
        // last slot that holds a packet.
        ULONGLONG packets = (fileSize - headerSize - kDataHeader) / packetSize;
        ULONGLONG endMs = 0;
        Bytes packet(static_cast<size_t>(packetSize));
        while (packets > 0) {
            off_t at = off_t(headerSize + kDataHeader + (packets - 1) * packetSize);
            if (ReadAt(fd, packet.data(), packet.size(), at) && ParsePacket(packet.data(), packet.size(), &endMs))
                break;
            endMs = 0;
            --packets;
        }
        ULONGLONG newSize = headerSize + kDataHeader + packets * packetSize;
        if (newSize != fileSize && ::ftruncate(fd, off_t(newSize)) != 0)
            return NS_E_FILE_WRITE;
        ULONGLONG prerollMs = Rd(fp + 80, 8);
        Wr(fp + 40, newSize, 8);
        Wr(fp + 56, packets, 8);
        // Send times in the packets leave the preroll out; the play duration includes it.
        Wr(fp + 64, (endMs + prerollMs) * 10000, 8);
        Wr(fp + 72, endMs * 10000, 8);
        Wr(dataHeader.data() + 16, kDataHeader + packets * packetSize, 8);
        Wr(dataHeader.data() + 40, packets, 8);
    }

    // Lay the header out again at its old size; the room left over becomes padding.
    size_t fixedSize = kTopHeader;
    for (const auto& o : objects)
        if (&o != descriptors && &o != extension)
            fixedSize += o.bytes.size();
    fixedSize += newDescriptors.size() + MakeExtension(inner, 0).size();
    if (fixedSize > headerSize)
        return S_FALSE;
    size_t slack = size_t(headerSize - fixedSize);
    if (slack != 0 && slack < kObjectHeader)
        return S_FALSE;

    Bytes out(header.begin(), header.begin() + kTopHeader);
    DWORD count = 0;
    for (const auto& o : objects) {
        if (&o == descriptors || &o == extension)
            continue;
        out.insert(out.end(), o.bytes.begin(), o.bytes.end());
        ++count;
    }
    Bytes ext = MakeExtension(inner, slack);
    out.insert(out.end(), ext.begin(), ext.end());
    out.insert(out.end(), newDescriptors.begin(), newDescriptors.end());
    count += 2;
    Wr(out.data() + 24, count, 4);
    if (out.size() != headerSize)
        return E_UNEXPECTED;
    if (!WriteAt(fd, out.data(), out.size(), 0) ||
        (fix.recount && !WriteAt(fd, dataHeader.data(), kDataHeader, off_t(headerSize))))
        return NS_E_FILE_WRITE;
    if (::fsync(fd) != 0)
        return NS_E_FILE_WRITE;
    return S_OK;
}

}  // namespace media::asf
