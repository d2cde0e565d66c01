/*
 * Reads a recorded file's duration and the numbers in its extended content description, working
 * only from the header objects. ReadFileAttributes resets the result, reads the header, then walks
 * its objects. A file properties object long enough for its fixed fields goes to ReadDuration.
 * Each descriptor of an extended content description goes through ReadNumber, which takes
 * fixed-size integers as they are and decimal text through ParseDecimal. When the header holds two
 * objects of one kind, the later one's values overwrite the earlier one's.
 */
#include "platform/media/asf_file_attributes.h"

#include <limits>

#include "platform/media/asf_objects.h"

namespace media::asf {

namespace {

// The play duration is stored in 100 ns units and the preroll in ms; this converts between them.
constexpr ULONGLONG k100nsPerMs = 10000;

void ReadDuration(const Object& properties, FileAttributes* out)
{
    using namespace FilePropertiesField;
    const BYTE* p = properties.bytes.data();
    const ULONGLONG play = ReadLE(p + kPlayDuration, 8);
    const ULONGLONG prerollMs = ReadLE(p + kPreroll, 8);
    const DWORD flags = DWORD(ReadLE(p + kFlags, 4));
    if (play == 0 || (flags & kBroadcastFlag)) {
        out->durationStatus = NS_E_NOMATCHING_ELEMENT;
        return;
    }
    // The comparison is done in ms, so the product prerollMs * k100nsPerMs is formed only when it
    // cannot exceed play. For example, a preroll of 6000 ms against a play of 50,000,000 (5 s)
    // fails here.
    if (prerollMs > play / k100nsPerMs) {
        out->durationStatus = NS_E_INVALID_DATA;
        return;
    }
    // Example: a play of 50,000,000 and a preroll of 3000 ms give 50,000,000 - 30,000,000 =
    // 20,000,000, which is 2 s.
    out->duration = play - prerollMs * k100nsPerMs;
    out->durationStatus = S_OK;
}

// Decimal digits only; no value for anything else or for a number past 64 bits.
std::optional<ULONGLONG> ParseDecimal(const std::u16string& text)
{
    ULONGLONG value = 0;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const ULONGLONG digit = ULONGLONG(c - u'0');
        // value * 10 + digit stays within 64 bits only while value <= (max - digit) / 10. Integer
        // division makes this test exact, so the largest ULONGLONG itself still parses.
        if (value > (std::numeric_limits<ULONGLONG>::max() - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

// Whether the descriptor says anything (an empty text counts as absent),
// and its number if it holds one.
bool ReadNumber(const Object& descriptions, const Descriptor& d, std::optional<ULONGLONG>* number)
{
    const BYTE* value = descriptions.bytes.data() + d.valueStart;
    // A number only when the stored size equals the type's width. A DWORD stored in 2 bytes still
    // counts as present, but with no number.
    auto fixedSize = [&](size_t size) -> std::optional<ULONGLONG> {
        if (d.valueSize != size)
            return std::nullopt;
        return ReadLE(value, int(size));
    };
    switch (d.type) {
    case DescriptorType::Text: {
        // ReadUtf16 stops at the first NUL, so text made only of a terminator is empty and counts
        // as absent. Text such as "12a" counts as present with no number.
        const std::u16string text = ReadUtf16(value, d.valueSize);
        if (text.empty())
            return false;
        *number = ParseDecimal(text);
        return true;
    }
    case DescriptorType::Bool:
    case DescriptorType::Dword: *number = fixedSize(4); return true;
    case DescriptorType::Qword: *number = fixedSize(8); return true;
    case DescriptorType::Word: *number = fixedSize(2); return true;
    // Byte arrays, and any type value outside the enum that falls past the switch, count as
    // present and hold no number.
    case DescriptorType::Bytes: break;
    }
    *number = std::nullopt;
    return true;
}

}  // namespace

HRESULT ReadFileAttributes(int fd, FileAttributes* attributes)
{
    *attributes = FileAttributes{};
    Header header;
    HRESULT hr = ReadHeader(fd, header);
    if (FAILED(hr)) {
        attributes->durationStatus = NS_E_INVALID_DATA;
        return hr;
    }
    for (const auto& o : header.objects) {
        // The size check keeps ReadDuration's fixed-offset reads inside the object. A shorter
        // object leaves durationStatus at NS_E_NOMATCHING_ELEMENT.
        if (o.id == kFilePropertiesId && o.bytes.size() >= FilePropertiesField::kEnd) {
            ReadDuration(o, attributes);
        } else if (o.id == kExtContentDescriptionId) {
            std::vector<Descriptor> descriptors;
            if (!ParseDescriptors(o, descriptors))
                continue;  // the numbers stay unknown; the duration may still be there
            for (const auto& d : descriptors) {
                std::optional<ULONGLONG> number;
                // When a name repeats, the later descriptor's entry replaces the earlier one's.
                if (ReadNumber(o, d, &number))
                    attributes->numbers[d.name] = number;
            }
        }
    }
    return S_OK;
}

}  // namespace media::asf
