#include "platform/media/asf_header.h"

#include <unistd.h>

#include <cstddef>

#include "platform/media/asf_objects.h"
#include "platform/media/asf_recount.h"
#include "platform/media/media_types.h"

namespace media::asf {

namespace {

Bytes DwordDescriptor(const std::u16string& name, DWORD value)
{
    Bytes d;
    PutLE(d, (name.size() + 1) * 2, 2);
    PutUtf16(d, name, true);
    PutLE(d, WORD(DescriptorType::Dword), 2);
    PutLE(d, 4, 2);
    PutLE(d, value, 4);
    return d;
}

// The extended content description with the chosen attributes as DWORDs and
// the reserve removed. False when the old object is malformed.
bool RebuildDescriptors(const Object* old, const HeaderFix& fix, Object& out)
{
    std::vector<Bytes> kept;
    std::vector<bool> written(fix.dwordAttributes.size(), false);
    std::vector<Descriptor> descriptors;
    if (old && !ParseDescriptors(*old, descriptors))
        return false;
    for (const auto& d : descriptors) {
        bool replaced = false;
        for (size_t k = 0; k < fix.dwordAttributes.size(); ++k)
            if (fix.dwordAttributes[k].first == d.name) {
                if (!written[k])
                    kept.push_back(DwordDescriptor(d.name, fix.dwordAttributes[k].second));
                written[k] = replaced = true;
            }
        const bool isReserve = !fix.reserveName.empty() && d.name == fix.reserveName;
        if (!replaced && !isReserve)
            kept.emplace_back(old->bytes.begin() + std::ptrdiff_t(d.start), old->bytes.begin() + std::ptrdiff_t(d.start + d.size));
    }
    for (size_t k = 0; k < fix.dwordAttributes.size(); ++k)
        if (!written[k])
            kept.push_back(DwordDescriptor(fix.dwordAttributes[k].first, fix.dwordAttributes[k].second));
    Bytes body;
    PutLE(body, kept.size(), 2);
    for (const auto& d : kept)
        body.insert(body.end(), d.begin(), d.end());
    out = MakeObject(kExtContentDescriptionId, body);
    return true;
}

// An extended stream properties object that carries only the stream's
// name, its bit rate and frame time.
Object MakeStreamNameObject(const HeaderFix::StreamName& s)
{
    Bytes b;
    PutLE(b, 0, 8);               // start time
    PutLE(b, 0, 8);               // end time
    PutLE(b, s.bitrate, 4);       // data bit rate
    PutLE(b, 0, 4);               // buffer size
    PutLE(b, 0, 4);               // initial buffer fullness
    PutLE(b, s.bitrate, 4);       // alternate data bit rate
    PutLE(b, 0, 4);               // alternate buffer size
    PutLE(b, 0, 4);               // alternate initial buffer fullness
    PutLE(b, 0, 4);               // maximum object size
    PutLE(b, 0, 4);               // flags
    PutLE(b, s.number, 2);
    PutLE(b, 0, 2);               // language index
    PutLE(b, s.avgTimePerFrame, 8);
    PutLE(b, 1, 2);               // one stream name
    PutLE(b, 0, 2);               // no payload extension systems
    PutLE(b, 0, 2);               // its language index
    PutLE(b, (s.name.size() + 1) * 2, 2);
    PutUtf16(b, s.name, true);
    return MakeObject(kExtStreamPropertiesId, b);
}

bool IsNamedHere(const Object& o, const HeaderFix& fix)
{
    if (!(o.id == kExtStreamPropertiesId) || o.bytes.size() < ExtStreamPropertiesField::kStreamNumber + 2)
        return false;
    const WORD number = WORD(ReadLE(o.bytes.data() + ExtStreamPropertiesField::kStreamNumber, 2));
    for (const auto& s : fix.streamNames)
        if (s.number == number)
            return true;
    return false;
}

// Inner objects of the header extension, without padding and without the
// extended stream properties of the streams that get names here.
bool KeptExtensionObjects(const Object* old, const HeaderFix& fix, std::vector<Object>& out)
{
    if (!old)
        return true;
    using namespace HeaderExtensionField;
    if (old->bytes.size() < kObjects)
        return false;
    const size_t dataSize = size_t(ReadLE(old->bytes.data() + kDataSize, 4));
    if (dataSize != old->bytes.size() - kObjects)
        return false;
    std::vector<Object> inner;
    if (!SplitObjects(old->bytes.data() + kObjects, dataSize, inner))
        return false;
    for (auto& o : inner)
        if (!(o.id == kPaddingId) && !IsNamedHere(o, fix))
            out.push_back(std::move(o));
    return true;
}

// A header extension of the inner objects, followed by a padding object of
// paddingSize bytes when that is not 0.
Object MakeExtension(const std::vector<Object>& inner, size_t paddingSize)
{
    Bytes data;
    for (const auto& o : inner)
        data.insert(data.end(), o.bytes.begin(), o.bytes.end());
    if (paddingSize) {
        Object pad = MakeObject(kPaddingId, Bytes(paddingSize - ObjectField::kBody, 0));
        data.insert(data.end(), pad.bytes.begin(), pad.bytes.end());
    }
    Bytes body;
    PutId(body, kHeaderExtensionReservedId);
    PutLE(body, HeaderExtensionField::kReservedWordValue, 2);
    PutLE(body, data.size(), 4);
    body.insert(body.end(), data.begin(), data.end());
    return MakeObject(kHeaderExtensionId, body);
}

// The objects of the header that the completion replaces or changes.
struct HeaderParts {
    const Object* descriptors = nullptr;
    const Object* extension = nullptr;
    Object* properties = nullptr;

    bool IsReplaced(const Object& o) const { return &o == descriptors || &o == extension; }
};

HeaderParts FindParts(Header& header)
{
    HeaderParts parts;
    for (auto& o : header.objects) {
        if (o.id == kExtContentDescriptionId)
            parts.descriptors = &o;
        else if (o.id == kHeaderExtensionId)
            parts.extension = &o;
        else if (o.id == kFilePropertiesId && o.bytes.size() >= FilePropertiesField::kEnd)
            parts.properties = &o;
    }
    return parts;
}

// What replaces the descriptors and the header extension.
struct Completion {
    Object descriptors;
    std::vector<Object> extensionObjects;
};

bool BuildCompletion(const HeaderParts& parts, const HeaderFix& fix, Completion& out)
{
    if (!RebuildDescriptors(parts.descriptors, fix, out.descriptors) ||
        !KeptExtensionObjects(parts.extension, fix, out.extensionObjects))
        return false;
    for (const auto& s : fix.streamNames)
        out.extensionObjects.push_back(MakeStreamNameObject(s));
    return true;
}

HRESULT ReadDataOpening(int fd, ULONGLONG headerSize, Bytes& opening)
{
    opening.assign(DataField::kPackets, 0);
    if (!ReadAt(fd, opening.data(), opening.size(), off_t(headerSize)))
        return NS_E_INVALID_DATA;
    ObjectId id;
    std::memcpy(id.b, opening.data() + ObjectField::kId, 16);
    return id == kDataObjectId ? S_OK : NS_E_INVALID_DATA;
}

// The header laid out again at its old size: the untouched objects in their
// order, then the new header extension, whose padding takes the room left
// over, then the new descriptors. S_FALSE when they do not fit.
HRESULT LayOutHeader(const Header& header, const HeaderParts& parts, const Completion& completion, Bytes& out)
{
    size_t fixedSize = HeaderField::kObjects;
    for (const auto& o : header.objects)
        if (!parts.IsReplaced(o))
            fixedSize += o.bytes.size();
    fixedSize += completion.descriptors.bytes.size() + MakeExtension(completion.extensionObjects, 0).bytes.size();
    if (fixedSize > header.Size())
        return S_FALSE;
    const size_t slack = size_t(header.Size() - fixedSize);
    if (slack != 0 && slack < ObjectField::kBody)
        return S_FALSE;

    out.assign(header.bytes.begin(), header.bytes.begin() + HeaderField::kObjects);
    DWORD count = 0;
    for (const auto& o : header.objects) {
        if (parts.IsReplaced(o))
            continue;
        out.insert(out.end(), o.bytes.begin(), o.bytes.end());
        ++count;
    }
    const Object extension = MakeExtension(completion.extensionObjects, slack);
    out.insert(out.end(), extension.bytes.begin(), extension.bytes.end());
    out.insert(out.end(), completion.descriptors.bytes.begin(), completion.descriptors.bytes.end());
    count += 2;
    WriteLE(out.data() + HeaderField::kObjectCount, count, 4);
    return out.size() == header.Size() ? S_OK : E_UNEXPECTED;
}

}  // namespace

size_t RoomNeeded(const HeaderFix& fix)
{
    // Upper bounds, each as if the muxer had written nothing of it: the
    // padding object that takes the rest, a header extension, a descriptor
    // object, every DWORD descriptor and every stream-name object.
    size_t room = ObjectField::kBody;
    room += MakeExtension({}, 0).bytes.size();
    room += ObjectField::kBody + 2;
    for (const auto& [name, value] : fix.dwordAttributes)
        room += DwordDescriptor(name, value).size();
    for (const auto& s : fix.streamNames)
        room += MakeStreamNameObject(s).bytes.size();
    return room;
}

HRESULT ReadPreroll(int fd, ULONGLONG* prerollMs)
{
    Header header;
    HRESULT hr = ReadHeader(fd, header);
    if (FAILED(hr))
        return hr;
    const HeaderParts parts = FindParts(header);
    if (!parts.properties)
        return NS_E_INVALID_DATA;
    *prerollMs = ReadLE(parts.properties->bytes.data() + FilePropertiesField::kPreroll, 8);
    return S_OK;
}

HRESULT CompleteHeader(int fd, const HeaderFix& fix)
{
    Header header;
    HRESULT hr = ReadHeader(fd, header);
    if (FAILED(hr))
        return hr;
    HeaderParts parts = FindParts(header);
    Completion completion;
    if (!BuildCompletion(parts, fix, completion))
        return NS_E_INVALID_DATA;
    Bytes dataOpening;
    if (FAILED(hr = ReadDataOpening(fd, header.Size(), dataOpening)))
        return hr;
    if (fix.prerollMs && parts.properties)
        WriteLE(parts.properties->bytes.data() + FilePropertiesField::kPreroll, fix.prerollMs, 8);
    const bool recount = fix.recount && parts.properties;
    if (recount && FAILED(hr = RecountFromDisk(fd, header.fileSize, header.Size(), *parts.properties, dataOpening)))
        return hr;
    Bytes out;
    if ((hr = LayOutHeader(header, parts, completion, out)) != S_OK)
        return hr;
    if (!WriteAt(fd, out.data(), out.size(), 0) ||
        (recount && !WriteAt(fd, dataOpening.data(), dataOpening.size(), off_t(header.Size()))))
        return NS_E_FILE_WRITE;
    if (::fsync(fd) != 0)
        return NS_E_FILE_WRITE;
    return S_OK;
}

}  // namespace media::asf
