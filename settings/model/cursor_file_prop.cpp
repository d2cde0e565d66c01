/*
 * Parses the first image of an icon or cursor file into straight-alpha pixels and keeps it on the
 * property. ReadCursorFile reads the bytes and hands them to ParseCursorFile. That function checks
 * the directory entry and bitmap header against the buffer, decodes the colour bitmap row by row,
 * and applies the mask when no pixel carries alpha. CCursorFileProp loads again when a file is
 * chosen.
 */
#include "settings/model/cursor_file_prop.h"

#include "platform/core/text.h"
#include "platform/ipc/private_files.h"

namespace {

// Little-endian unsigned read of up to 4 bytes at `at`. There is no bounds check, so each caller
// first proves that the range lies inside the buffer.
std::uint32_t Le(const std::vector<unsigned char>& b, size_t at, int bytes)
{
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= static_cast<std::uint32_t>(b[at + static_cast<size_t>(i)]) << (8 * i);
    return v;
}

}  // namespace

std::unique_ptr<CCursorImage> ReadCursorFile(const wxString& path)
{
    std::string bytes;
    if (ReadRegularFile(path, kMaxCursorFileBytes, &bytes) != ReadResult::kRead)
        return nullptr;
    return ParseCursorFile(std::vector<unsigned char>(bytes.begin(), bytes.end()));
}

std::unique_ptr<CCursorImage> ParseCursorFile(const std::vector<unsigned char>& file)
{
    // The 6-byte file header and one 16-byte directory entry must be present. Type 1 is an icon
    // and type 2 a cursor, and the image count must not be zero.
    if (file.size() < 6 + 16 || file.size() > kMaxCursorFileBytes)
        return nullptr;
    const std::uint32_t type = Le(file, 2, 2);
    if (Le(file, 0, 2) != 0 || (type != 1 && type != 2) || Le(file, 4, 2) == 0)
        return nullptr;
    const size_t entry = 6;
    POINT hot{static_cast<LONG>(Le(file, entry + 4, 2)), static_cast<LONG>(Le(file, entry + 6, 2))};
    // Icon entries hold planes and bit count where cursors hold the hot spot, so an icon's hot
    // spot is the top-left corner.
    if (type == 1)
        hot = POINT{0, 0};
    const size_t size = Le(file, entry + 8, 4);
    const size_t offset = Le(file, entry + 12, 4);
    // The image must lie inside the file and hold at least a 40-byte bitmap info header. Writing
    // the test as a subtraction keeps offset + size from overflowing.
    if (offset > file.size() || size > file.size() - offset || size < 40)
        return nullptr;
    const size_t header = offset;
    const std::uint32_t headerSize = Le(file, header, 4);
    const std::int32_t width = static_cast<std::int32_t>(Le(file, header + 4, 4));
    const std::int32_t doubledHeight = static_cast<std::int32_t>(Le(file, header + 8, 4));
    const std::uint32_t bits = Le(file, header + 14, 2);
    const std::uint32_t compression = Le(file, header + 16, 4);
    // The height counts the picture and its mask: 2 is one row of each.
    if (headerSize < 40 || headerSize > size || width <= 0 || width > 1024 || doubledHeight < 2 ||
        doubledHeight > 2048 || compression != 0)
        return nullptr;
    const int height = doubledHeight / 2;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
        return nullptr;
    // Palette images use the header's used-colour count, or 2^bits when that count is zero: 8 bits
    // with a count of 0 gives 256 four-byte entries.
    size_t colors = bits <= 8 ? (Le(file, header + 32, 4) ? Le(file, header + 32, 4) : (1u << bits)) : 0;
    if (colors > 256)
        return nullptr;
    const size_t palette = header + headerSize;
    // Rows are padded to 4 bytes. Width 20 at 4 bits is 80 bits, and (80 + 31) / 32 * 4 gives 12
    // bytes; the 1-bit mask row of the same width takes 4.
    const size_t xorStride = ((static_cast<size_t>(width) * bits + 31) / 32) * 4;
    const size_t andStride = ((static_cast<size_t>(width) + 31) / 32) * 4;
    const size_t xorBits = palette + colors * 4;
    const size_t andBits = xorBits + xorStride * static_cast<size_t>(height);
    const size_t end = offset + size;
    if (xorBits > end || andBits > end || andStride * static_cast<size_t>(height) > end - andBits)
        return nullptr;

    auto image = std::make_unique<CCursorImage>();
    image->width = width;
    image->height = height;
    image->hotSpot = hot;
    image->pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    bool anyAlpha = false;
    for (int y = 0; y < height; ++y) {
        // Bitmap rows are stored bottom-up, so output row y reads stored row height - 1 - y.
        const size_t row = xorBits + xorStride * static_cast<size_t>(height - 1 - y);
        for (int x = 0; x < width; ++x) {
            std::uint32_t argb = 0;
            if (bits == 32) {
                argb = Le(file, row + static_cast<size_t>(x) * 4, 4);
                anyAlpha = anyAlpha || (argb >> 24) != 0;
            } else if (bits == 24) {
                // The bytes blue, green, red read little-endian give 0x00RRGGBB; full opacity is
                // added because 24-bit pixels carry none.
                argb = 0xFF000000u | Le(file, row + static_cast<size_t>(x) * 3, 3);
            } else {
                const size_t bitIndex = static_cast<size_t>(x) * bits;
                const unsigned byte = file[row + bitIndex / 8];
                // Pixels pack from the high bits: at 4 bits, x = 0 uses shift 4 (the high nibble)
                // and x = 1 uses shift 0. An index past the palette leaves the pixel 0, fully
                // transparent.
                const unsigned shift = 8 - bits - (bitIndex % 8);
                const size_t index = (byte >> shift) & ((1u << bits) - 1);
                if (index < colors)
                    argb = 0xFF000000u | (Le(file, palette + index * 4, 4) & 0xFFFFFFu);
            }
            image->pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] = argb;
        }
    }
    // Without an alpha channel the mask says which pixels are transparent.
    if (!anyAlpha) {
        for (int y = 0; y < height; ++y) {
            const size_t row = andBits + andStride * static_cast<size_t>(height - 1 - y);
            for (int x = 0; x < width; ++x) {
                const bool transparent = (file[row + static_cast<size_t>(x) / 8] >> (7 - x % 8)) & 1;
                std::uint32_t& p = image->pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
                // A set mask bit makes the pixel fully transparent; a clear bit forces it opaque.
                p = transparent ? 0 : (p | 0xFF000000u);
            }
        }
    }
    return image;
}

CCursorFileProp::CCursorFileProp(CPropsProvider* provider, const wxString& name, const wxString& description)
    : CAppFileProp(provider, name, SettingId::kCursorFile, description)
{
    LoadCursorFile();
}

BOOL CCursorFileProp::LoadCursorFile()
{
    // Cleared first, so a blank or unreadable file leaves GetCursor null rather than the previous
    // picture.
    m_cursor.reset();
    const wxString path = FormatValue();
    if (path.empty())
        return FALSE;
    m_cursor = ReadCursorFile(path);
    return m_cursor ? TRUE : FALSE;
}
