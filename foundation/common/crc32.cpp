#include "foundation/common/crc32.h"

#include <array>

namespace {

// The reflected table of the polynomial 0x04C11DB7; feeding bytes least
// significant bit first through it equals the bit-reversed textbook form.
constexpr std::array<DWORD, 256> MakeTable()
{
    std::array<DWORD, 256> table{};
    for (DWORD i = 0; i < 256; ++i) {
        DWORD c = i;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}

constexpr std::array<DWORD, 256> kTable = MakeTable();

}  // namespace

DWORD Crc32(const void* data, int length)
{
    if (!data || length <= 0)
        return 0;
    const BYTE* p = static_cast<const BYTE*>(data);
    DWORD crc = 0xFFFFFFFFu;
    for (int i = 0; i < length; ++i)
        crc = kTable[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}
