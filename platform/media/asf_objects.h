#pragma once
// The on-disk vocabulary of an ASF file as this program reads and patches
// it: object ids, the byte layout of the objects it touches (offsets count
// from the object's first byte), little-endian field access, splitting a run
// of objects, and reading the header object from a descriptor. Plain
// functions over bytes; any thread.

#include <sys/types.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/core/types.h"

namespace media::asf {

using Bytes = std::vector<BYTE>;

// A 128-bit object id in its on-disk byte order.
struct ObjectId {
    BYTE b[16];
    bool operator==(const ObjectId& o) const { return std::memcmp(b, o.b, 16) == 0; }
};

extern const ObjectId kHeaderObjectId;
extern const ObjectId kDataObjectId;
extern const ObjectId kFilePropertiesId;
extern const ObjectId kExtContentDescriptionId;
extern const ObjectId kHeaderExtensionId;
extern const ObjectId kHeaderExtensionReservedId;
extern const ObjectId kExtStreamPropertiesId;
extern const ObjectId kPaddingId;

// Every object opens with its id and its 64-bit size (the opening included).
namespace ObjectField {
constexpr size_t kId = 0;
constexpr size_t kSize = 16;
constexpr size_t kBody = 24;
}  // namespace ObjectField

// The header object: the opening, the count of objects in it and two
// reserved bytes; its objects follow.
namespace HeaderField {
constexpr size_t kObjectCount = 24;
constexpr size_t kObjects = 30;
}  // namespace HeaderField

namespace FilePropertiesField {
constexpr size_t kFileSize = 40;       // 64-bit
constexpr size_t kDataPackets = 56;    // 64-bit
constexpr size_t kPlayDuration = 64;   // 64-bit, 100 ns, the preroll included
constexpr size_t kSendDuration = 72;   // 64-bit, 100 ns
constexpr size_t kPreroll = 80;        // 64-bit, ms
constexpr size_t kFlags = 88;          // 32-bit
constexpr size_t kMinPacketSize = 92;  // 32-bit
constexpr size_t kMaxPacketSize = 96;  // 32-bit
constexpr size_t kEnd = 104;
// Set for a broadcast (still growing) file: sizes and durations mean nothing yet.
constexpr DWORD kBroadcastFlag = 1;
}  // namespace FilePropertiesField

// The data object up to its first packet.
namespace DataField {
constexpr size_t kTotalPackets = 40;  // 64-bit
constexpr size_t kPackets = 50;
}  // namespace DataField

// The header extension: a reserved id, a reserved word, the size of the
// objects inside it; those objects follow.
namespace HeaderExtensionField {
constexpr size_t kReservedId = 24;
constexpr size_t kReservedWord = 40;
constexpr size_t kDataSize = 42;  // 32-bit
constexpr size_t kObjects = 46;
constexpr WORD kReservedWordValue = 6;
}  // namespace HeaderExtensionField

namespace ExtStreamPropertiesField {
constexpr size_t kStreamNumber = 72;  // 16-bit
constexpr size_t kEnd = 88;           // fixed part; stream names follow
}  // namespace ExtStreamPropertiesField

// Types of a descriptor's value in the extended content description.
enum class DescriptorType : WORD { Text = 0, Bytes = 1, Bool = 2, Dword = 3, Qword = 4, Word = 5 };

// A header larger than this is damage: real headers hold a few kilobytes.
constexpr ULONGLONG kMaxHeaderSize = 1u << 22;

ULONGLONG ReadLE(const BYTE* p, int bytes);
void WriteLE(BYTE* p, ULONGLONG value, int bytes);
// Appends a little-endian field, an id or UTF-16 text (with its terminating
// zero when asked for).
void PutLE(Bytes& out, ULONGLONG value, int bytes);
void PutId(Bytes& out, const ObjectId& id);
void PutUtf16(Bytes& out, const std::u16string& text, bool terminate);
// UTF-16 text up to its terminating zero or the end of the bytes.
std::u16string ReadUtf16(const BYTE* p, size_t bytes);

struct Object {
    ObjectId id;
    Bytes bytes;  // the whole object, its opening included
};

Object MakeObject(const ObjectId& id, const Bytes& body);
// Splits a run of objects; false when a size points outside the run.
bool SplitObjects(const BYTE* p, size_t size, std::vector<Object>& out);

// One descriptor of an extended content description, as offsets into the
// object's bytes.
struct Descriptor {
    std::u16string name;
    DescriptorType type;
    size_t start, size;              // the whole descriptor
    size_t valueStart, valueSize;    // its value
};
// The descriptors of an extended content description; false when malformed.
bool ParseDescriptors(const Object& descriptions, std::vector<Descriptor>& out);

// Whole reads and writes at an offset; false on a short read or write.
bool ReadAt(int fd, BYTE* p, size_t n, off_t at);
bool WriteAt(int fd, const BYTE* p, size_t n, off_t at);

// The header object of the file open at fd and the objects in it.
struct Header {
    Bytes bytes;
    std::vector<Object> objects;
    ULONGLONG fileSize = 0;
    ULONGLONG Size() const { return bytes.size(); }
};
// NS_E_FILE_OPEN_FAILED when the file cannot be examined; NS_E_INVALID_DATA
// when it does not open with a whole, well-formed header object.
HRESULT ReadHeader(int fd, Header& header);

}  // namespace media::asf
