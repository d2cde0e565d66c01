#pragma once
// A minimal valid PE32+ program (headers and one .text section holding
// "ret"), the unsigned file that the signature tests and the certificate
// fuzz seeds sign with throwaway certificates.

#include <algorithm>
#include <vector>

#include "platform/core/types.h"

namespace testsupport {

inline void PutLE16(std::vector<BYTE>& b, size_t at, unsigned v)
{
    b[at] = static_cast<BYTE>(v);
    b[at + 1] = static_cast<BYTE>(v >> 8);
}
inline void PutLE32(std::vector<BYTE>& b, size_t at, unsigned v)
{
    PutLE16(b, at, v & 0xFFFF);
    PutLE16(b, at + 2, v >> 16);
}
inline void PutLE64(std::vector<BYTE>& b, size_t at, unsigned long long v)
{
    PutLE32(b, at, static_cast<unsigned>(v));
    PutLE32(b, at + 4, static_cast<unsigned>(v >> 32));
}

inline constexpr size_t kMinimalPeOptionalHeader = 0x58;
inline constexpr size_t kMinimalPeCodeOffset = 0x200;

inline std::vector<BYTE> MinimalPe()
{
    std::vector<BYTE> b(0x400, 0);
    b[0] = 'M';
    b[1] = 'Z';
    PutLE32(b, 0x3C, 0x40);
    b[0x40] = 'P';
    b[0x41] = 'E';
    PutLE16(b, 0x44, 0x8664);  // x86-64
    PutLE16(b, 0x46, 1);       // one section
    PutLE16(b, 0x54, 0xF0);    // optional header size
    PutLE16(b, 0x56, 0x22);    // executable, large-address aware
    const size_t o = kMinimalPeOptionalHeader;
    PutLE16(b, o, 0x20B);
    b[o + 2] = 14;
    PutLE32(b, o + 4, 0x200);      // size of code
    PutLE32(b, o + 16, 0x1000);    // entry point
    PutLE32(b, o + 20, 0x1000);    // base of code
    PutLE64(b, o + 24, 0x140000000ull);
    PutLE32(b, o + 32, 0x1000);    // section alignment
    PutLE32(b, o + 36, 0x200);     // file alignment
    PutLE16(b, o + 40, 6);         // OS version
    PutLE16(b, o + 48, 6);         // subsystem version
    PutLE32(b, o + 56, 0x2000);    // size of image
    PutLE32(b, o + 60, 0x200);     // size of headers
    PutLE16(b, o + 68, 3);         // console subsystem
    PutLE16(b, o + 70, 0x8160);
    PutLE64(b, o + 72, 0x100000);
    PutLE64(b, o + 80, 0x1000);
    PutLE64(b, o + 88, 0x100000);
    PutLE64(b, o + 96, 0x1000);
    PutLE32(b, o + 108, 16);       // data directories
    const size_t s = o + 0xF0;
    const char name[8] = {'.', 't', 'e', 'x', 't'};
    std::copy(name, name + 8, b.begin() + s);
    PutLE32(b, s + 8, 0x10);
    PutLE32(b, s + 12, 0x1000);
    PutLE32(b, s + 16, 0x200);
    PutLE32(b, s + 20, kMinimalPeCodeOffset);
    PutLE32(b, s + 36, 0x60000020);
    b[kMinimalPeCodeOffset] = 0xC3;
    return b;
}

}  // namespace testsupport
