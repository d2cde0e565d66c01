// Build-time generator of the program's resource table.
//
//   resgen OUTPUT.cpp MANIFEST RESOURCE_DIR NAME=VALUE...
//
// Reads the manifest ("id type file" per line, '#' starts a comment), embeds
// each file's bytes and adds the version block built from the NAME=VALUE
// pairs: Version=a.b.c.d plus the string-table texts (CompanyName,
// ProductName, ...), written in the order given.

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/resources/resources.h"
#include "platform/resources/version_block.h"

namespace {

struct Resource {
    unsigned id;
    std::string type;
    std::vector<BYTE> bytes;
};

std::u16string Widen(const std::string& utf8)
{
    // Values come from the build files: decode UTF-8 into UTF-16 units.
    std::u16string out;
    for (size_t i = 0; i < utf8.size();) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        char32_t cp;
        size_t n;
        if (c < 0x80) { cp = c; n = 1; }
        else if ((c >> 5) == 6) { cp = c & 0x1F; n = 2; }
        else if ((c >> 4) == 14) { cp = c & 0x0F; n = 3; }
        else { cp = c & 0x07; n = 4; }
        if (i + n > utf8.size())
            throw std::runtime_error("bad UTF-8 in a version text");
        for (size_t k = 1; k < n; ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += n;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::vector<BYTE> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<BYTE> MakeVersionBlock(const std::vector<std::string>& pairs)
{
    VersionBlockSpec spec;
    unsigned v[4] = {0, 0, 0, 0};
    bool haveVersion = false;
    for (const std::string& pair : pairs) {
        const size_t eq = pair.find('=');
        if (eq == std::string::npos)
            throw std::runtime_error("expected NAME=VALUE: " + pair);
        const std::string name = pair.substr(0, eq), value = pair.substr(eq + 1);
        if (name == "Version") {
            if (std::sscanf(value.c_str(), "%u.%u.%u.%u", &v[0], &v[1], &v[2], &v[3]) < 3)
                throw std::runtime_error("bad version " + value);
            haveVersion = true;
        } else {
            spec.strings.emplace_back(Widen(name), Widen(value));
        }
    }
    if (!haveVersion)
        throw std::runtime_error("Version=a.b.c.d is missing");
    for (unsigned part : v) {
        if (part > 0xFFFF)
            throw std::runtime_error("version part out of range");
    }
    spec.fixed = MakeFixedFileInfo(static_cast<WORD>(v[0]), static_cast<WORD>(v[1]), static_cast<WORD>(v[2]),
                                   static_cast<WORD>(v[3]));
    // US English, Unicode code page.
    spec.translations = {{0x0409, 0x04B0}};
    spec.stringTableKey = u"040904B0";
    return BuildVersionBlock(spec);
}

void WriteArray(std::ostream& out, size_t index, const std::vector<BYTE>& bytes)
{
    out << "const BYTE r" << index << "[] = {";
    if (bytes.empty())
        out << "0";
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i % 20 == 0)
            out << "\n   ";
        out << ' ' << static_cast<unsigned>(bytes[i]) << ',';
    }
    out << "\n};\n";
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::cerr << "usage: resgen OUTPUT.cpp MANIFEST RESOURCE_DIR NAME=VALUE...\n";
        return 2;
    }
    try {
        const std::string output = argv[1], manifest = argv[2], dir = argv[3];
        std::vector<std::string> pairs(argv + 4, argv + argc);

        std::vector<Resource> resources;
        resources.push_back({kVersionResourceId, "VERSION", MakeVersionBlock(pairs)});
        std::set<std::pair<unsigned, std::string>> seen{{kVersionResourceId, "VERSION"}};

        std::ifstream in(manifest);
        if (!in)
            throw std::runtime_error("cannot read " + manifest);
        std::string line;
        for (int lineNo = 1; std::getline(in, line); ++lineNo) {
            if (const size_t hash = line.find('#'); hash != std::string::npos)
                line.erase(hash);
            std::istringstream fields(line);
            unsigned id;
            std::string type, file;
            if (!(fields >> id)) {
                if (line.find_first_not_of(" \t\r") != std::string::npos)
                    throw std::runtime_error(manifest + ":" + std::to_string(lineNo) + ": expected id type file");
                continue;
            }
            if (!(fields >> type >> file))
                throw std::runtime_error(manifest + ":" + std::to_string(lineNo) + ": expected id type file");
            if (!seen.insert({id, type}).second)
                throw std::runtime_error(manifest + ":" + std::to_string(lineNo) + ": duplicate " + type + " " +
                                         std::to_string(id));
            resources.push_back({id, type, ReadFile(dir + "/" + file)});
        }

        std::ostringstream out;
        out << "// Generated by resgen from " << manifest << "; do not edit.\n"
            << "#include \"platform/resources/resources.h\"\n\nnamespace {\n\n";
        for (size_t i = 0; i < resources.size(); ++i)
            WriteArray(out, i, resources[i].bytes);
        out << "\nconst ResourceEntry kTable[] = {\n";
        for (size_t i = 0; i < resources.size(); ++i)
            out << "    {" << resources[i].id << ", \"" << resources[i].type << "\", r" << i << ", "
                << resources[i].bytes.size() << "},\n";
        out << "};\n\n}  // namespace\n\nstd::span<const ResourceEntry> GetResourceTable() { return kTable; }\n";

        std::ofstream file(output, std::ios::binary | std::ios::trunc);
        file << out.str();
        if (!file)
            throw std::runtime_error("cannot write " + output);
    } catch (const std::exception& e) {
        std::cerr << "resgen: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
