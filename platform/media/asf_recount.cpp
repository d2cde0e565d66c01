#include "platform/media/asf_recount.h"

#include <unistd.h>

#include <algorithm>

#include "platform/media/media_types.h"

namespace media::asf {

namespace {

// The muxer's packets are a few kilobytes; a larger size is damage.
constexpr ULONGLONG kLargestPacket = 1u << 20;

// A data packet as the muxer writes it: optional error-correction data,
// then the length-type and property flags, the variable-size length fields,
// the send time and duration, then the payloads.
namespace PacketField {
constexpr BYTE kErrorCorrectionPresent = 0x80;
constexpr BYTE kErrorCorrectionAsWritten = 0x82;  // two bytes of data, no opaque data, type "none"
constexpr size_t kErrorCorrectionSize = 3;
constexpr BYTE kMultiplePayloads = 0x01;
constexpr BYTE kErrorCorrectionLengthType = 0x80;
// Byte-sized stream and object numbers and replicated-data lengths, a
// 32-bit offset into the object.
constexpr BYTE kPropertyFlagsAsWritten = 0x5D;
constexpr size_t kSendTimeSize = 4;
constexpr size_t kDurationSize = 2;
constexpr BYTE kPayloadCountMask = 0x3F;
constexpr BYTE kStreamNumberMask = 0x7F;
// A payload opens with its stream number, object number, offset into the
// object and the length of its replicated data, which holds the object's
// size and then its presentation time.
constexpr size_t kReplicatedLengthAt = 6;
constexpr size_t kPresentationTimeAt = 11;
constexpr size_t kPresentationTimeSize = 4;
constexpr BYTE kShortestReplicatedData = 8;
}  // namespace PacketField

// Where the last packet on disk ends in time (ms): its send time and the
// presentation time of its last payload, which includes the preroll.
struct PacketEnd {
    ULONGLONG sendMs = 0;
    ULONGLONG presentationMs = 0;
};

// Length of a field whose size is given by a two-bit length type.
size_t FieldLength(int lengthType) { return lengthType == 3 ? 4 : size_t(lengthType); }

// Whether the bytes at p are a data packet as the muxer writes them, and if
// so where it ends in time: its send time and its first payload's
// presentation time, each plus its duration (the time from its first
// payload to its last). Bytes that follow the last packet (an index, a
// partly written trailer) fail: the error-correction and property flags of
// a packet are fixed values there.
bool ParsePacket(const BYTE* p, size_t size, PacketEnd* end)
{
    using namespace PacketField;
    size_t at = 0;
    if (size < 1)
        return false;
    if (p[0] & kErrorCorrectionPresent) {
        if (p[0] != kErrorCorrectionAsWritten || size < kErrorCorrectionSize || p[1] != 0)
            return false;
        at = kErrorCorrectionSize;
    }
    if (at + 2 > size)
        return false;
    const BYTE lengthFlags = p[at];
    const BYTE propertyFlags = p[at + 1];
    if ((lengthFlags & kErrorCorrectionLengthType) || propertyFlags != kPropertyFlagsAsWritten)
        return false;
    at += 2;
    const int packetLengthType = (lengthFlags >> 5) & 3, sequenceType = (lengthFlags >> 1) & 3,
              paddingLengthType = (lengthFlags >> 3) & 3;
    at += FieldLength(packetLengthType) + FieldLength(sequenceType) + FieldLength(paddingLengthType);
    if (at + kSendTimeSize + kDurationSize + 2 > size)
        return false;
    const ULONGLONG sendMs = ReadLE(p + at, int(kSendTimeSize));
    const ULONGLONG durationMs = ReadLE(p + at + kSendTimeSize, int(kDurationSize));
    at += kSendTimeSize + kDurationSize;
    // The first payload: with several, a count before it; its stream number is never 0.
    if (lengthFlags & kMultiplePayloads) {
        if ((p[at] & kPayloadCountMask) == 0)
            return false;
        ++at;
    }
    if ((p[at] & kStreamNumberMask) == 0 || at + kPresentationTimeAt + kPresentationTimeSize > size ||
        p[at + kReplicatedLengthAt] < kShortestReplicatedData)
        return false;
    end->sendMs = sendMs + durationMs;
    end->presentationMs = ReadLE(p + at + kPresentationTimeAt, int(kPresentationTimeSize)) + durationMs;
    return true;
}

// Whole packet slots up to the end of the file; bytes written after the
// last packet can fill some of them, so the count ends at the last slot that
// holds a packet. Gives that count and where that packet ends in time
// (zero times without one).
ULONGLONG CountPacketsOnDisk(int fd, ULONGLONG fileSize, ULONGLONG dataStart, ULONGLONG packetSize, PacketEnd* end)
{
    ULONGLONG packets = (fileSize - dataStart) / packetSize;
    Bytes packet(static_cast<size_t>(packetSize));
    *end = PacketEnd{};
    while (packets > 0) {
        const off_t at = off_t(dataStart + (packets - 1) * packetSize);
        if (ReadAt(fd, packet.data(), packet.size(), at) && ParsePacket(packet.data(), packet.size(), end))
            break;
        *end = PacketEnd{};
        --packets;
    }
    return packets;
}

}  // namespace

namespace {

// The packet size of a file as the muxer writes it (one fixed size), 0 when
// the file properties say otherwise.
ULONGLONG PacketSizeOf(const Object& properties)
{
    using namespace FilePropertiesField;
    const BYTE* fp = properties.bytes.data();
    const ULONGLONG packetSize = ReadLE(fp + kMinPacketSize, 4);
    if (packetSize == 0 || packetSize > kLargestPacket || packetSize != ReadLE(fp + kMaxPacketSize, 4))
        return 0;
    return packetSize;
}

void SetCounts(Object& properties, Bytes& dataOpening, ULONGLONG dataStart, ULONGLONG packets, ULONGLONG packetSize,
               const PacketEnd& end)
{
    using namespace FilePropertiesField;
    BYTE* fp = properties.bytes.data();
    const ULONGLONG prerollMs = ReadLE(fp + kPreroll, 8);
    WriteLE(fp + kFileSize, dataStart + packets * packetSize, 8);
    WriteLE(fp + kDataPackets, packets, 8);
    // Presentation times include the preroll, as the play duration does; a
    // file without packets plays for no time.
    WriteLE(fp + kPlayDuration, std::max(end.presentationMs, prerollMs) * 10000, 8);
    WriteLE(fp + kSendDuration, end.sendMs * 10000, 8);
    WriteLE(dataOpening.data() + ObjectField::kSize, DataField::kPackets + packets * packetSize, 8);
    WriteLE(dataOpening.data() + DataField::kTotalPackets, packets, 8);
}

}  // namespace

HRESULT RecountFromDisk(int fd, ULONGLONG fileSize, ULONGLONG headerSize, Object& properties, Bytes& dataOpening)
{
    const ULONGLONG packetSize = PacketSizeOf(properties);
    if (packetSize == 0)
        return NS_E_INVALID_DATA;
    const ULONGLONG dataStart = headerSize + DataField::kPackets;
    PacketEnd end;
    const ULONGLONG packets = CountPacketsOnDisk(fd, fileSize, dataStart, packetSize, &end);
    const ULONGLONG newSize = dataStart + packets * packetSize;
    if (newSize != fileSize && ::ftruncate(fd, off_t(newSize)) != 0)
        return NS_E_FILE_WRITE;
    SetCounts(properties, dataOpening, dataStart, packets, packetSize, end);
    return S_OK;
}

HRESULT RefreshCounts(int fd, RefreshSync sync, ULONGLONG* describedSize)
{
    Header header;
    HRESULT hr = ReadHeader(fd, header);
    if (FAILED(hr))
        return hr;
    size_t at = HeaderField::kObjects;
    Object* properties = nullptr;
    size_t propertiesAt = 0;
    for (auto& o : header.objects) {
        if (o.id == kFilePropertiesId && o.bytes.size() >= FilePropertiesField::kEnd) {
            properties = &o;
            propertiesAt = at;
        }
        at += o.bytes.size();
    }
    const ULONGLONG packetSize = properties ? PacketSizeOf(*properties) : 0;
    if (packetSize == 0)
        return NS_E_INVALID_DATA;
    Bytes dataOpening(DataField::kPackets);
    if (!ReadAt(fd, dataOpening.data(), dataOpening.size(), off_t(header.Size())))
        return NS_E_INVALID_DATA;
    ObjectId id;
    std::memcpy(id.b, dataOpening.data() + ObjectField::kId, 16);
    if (!(id == kDataObjectId))
        return NS_E_INVALID_DATA;
    const ULONGLONG dataStart = header.Size() + DataField::kPackets;
    if (header.fileSize < dataStart)
        return NS_E_INVALID_DATA;
    PacketEnd end;
    const ULONGLONG packets = CountPacketsOnDisk(fd, header.fileSize, dataStart, packetSize, &end);
    SetCounts(*properties, dataOpening, dataStart, packets, packetSize, end);
    if (!WriteAt(fd, properties->bytes.data(), properties->bytes.size(), off_t(propertiesAt)) ||
        !WriteAt(fd, dataOpening.data(), dataOpening.size(), off_t(header.Size())) ||
        (sync == RefreshSync::kToDisk && ::fdatasync(fd) != 0))
        return NS_E_FILE_WRITE;
    if (describedSize)
        *describedSize = dataStart + packets * packetSize;
    return S_OK;
}

}  // namespace media::asf
