/*
 * StoreBytes and LoadBytes each wrap a CMemFile in a CArchive for the span of one callback. Bytes,
 * Append and AppendAscii assemble the expected byte vectors that their results are compared with.
 */
#pragma once
// Helpers shared by the archive tests: build archive bytes in memory and read
// them back.

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/object/archive.h"

inline std::vector<BYTE> StoreBytes(const std::function<void(CArchive&)>& write)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        write(ar);
        // Closed inside the scope and before Detach, so the returned vector holds everything the
        // archive wrote.
        ar.Close();
    }
    return file.Detach();
}

inline void LoadBytes(std::vector<BYTE> bytes, const std::function<void(CArchive&)>& read)
{
    CMemFile file;
    // The vector is taken by value and moved in, so the archive reads a copy and the caller's
    // bytes stay untouched.
    file.Attach(std::move(bytes));
    CArchive ar(&file, CArchive::load);
    read(ar);
}

inline std::vector<BYTE> Bytes(std::initializer_list<int> values)
{
    std::vector<BYTE> out;
    // Only the low byte of each value is kept: 0x1FF becomes 0xFF, and -1 becomes 0xFF.
    for (int v : values)
        out.push_back(static_cast<BYTE>(v));
    return out;
}

inline void Append(std::vector<BYTE>& out, const std::vector<BYTE>& more)
{
    out.insert(out.end(), more.begin(), more.end());
}

inline void AppendAscii(std::vector<BYTE>& out, const std::string& s)
{
    // The string's bytes go in as they are, with no length and no terminator.
    out.insert(out.end(), s.begin(), s.end());
}
