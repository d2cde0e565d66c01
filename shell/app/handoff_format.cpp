/*
 * Turns a command line into the bytes of a socket frame or of the parameters file, and back again.
 * The frame encoder puts the message GUID text and a little-endian length before the UTF-8 text.
 * The listener checks the header first, sizes the payload from it, then decodes the payload. File
 * bytes are UTF-16 units, low byte first, and both decoders cut the text at its first NUL.
 */
#include "shell/app/handoff_format.h"

#include <cstring>

#include "platform/core/text.h"
#include "shell/app/shell_messages.h"

namespace {

wxString UpToFirstNul(const wxString& text)
{
    const size_t nul = text.find(wxUniChar(0));
    return nul == wxString::npos ? text : text.substr(0, nul);
}

}  // namespace

std::string EncodeHandOverFrame(const wxString& line)
{
    const std::string payload = text::ToUtf8(line);
    if (payload.size() > kMaxHandOverBytes)
        return {};
    std::string frame(UWM_COMMAND_LINE.Guid(), kHandOverTagSize);
    const uint32_t length = static_cast<uint32_t>(payload.size());
    // Low byte first: a length of 300 (0x12C) gives the bytes 2C 01 00 00.
    for (int shift = 0; shift < 32; shift += 8)
        frame += static_cast<char>((length >> shift) & 0xFF);
    return frame + payload;
}

bool DecodeHandOverHeader(const char (&header)[kHandOverHeaderSize], uint32_t* length)
{
    if (std::memcmp(header, UWM_COMMAND_LINE.Guid(), kHandOverTagSize) != 0)
        return false;
    uint32_t value = 0;
    // Reads the four length bytes from the last down, so the first byte ends lowest, undoing the
    // encoder's order.
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(header[kHandOverTagSize + i]);
    // Checked before the caller sizes its payload buffer from the length.
    if (value > kMaxHandOverBytes)
        return false;
    *length = value;
    return true;
}

bool DecodeHandOverPayload(const std::string& payload, wxString* line)
{
    // Decoded by the rule of all outside text: ill-formed bytes become U+FFFD.
    const wxString decoded = text::FromUtf8(payload);
    if (decoded.empty())
        return false;
    *line = UpToFirstNul(decoded);
    return true;
}

std::string EncodeHandOverFile(const wxString& line)
{
    const std::u16string units = text::ToUtf16(line);
    std::string bytes;
    bytes.reserve(units.size() * 2);
    for (char16_t unit : units) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

bool DecodeHandOverFile(const std::string& bytes, wxString* line)
{
    // An odd count means the file stopped midway through a unit.
    if (bytes.size() % 2 != 0)
        return false;
    std::u16string units(bytes.size() / 2, u'\0');
    for (size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                         (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    *line = UpToFirstNul(text::FromUtf16(units));
    return true;
}
