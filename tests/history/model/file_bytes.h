#pragma once
// A file's whole content as bytes, for the history's file tests.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace historytest {

inline std::string ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace historytest
