#pragma once
// The program's version block: the byte layout of a version resource
// (VS_VERSIONINFO with its fixed part, a StringFileInfo string table and the
// VarFileInfo translation list), built by the resource generator at build
// time and read back by CVersionInfo. Plain functions, any thread; nothing here
// depends on wx so the host generator can use it too.

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/types.h"

constexpr DWORD VS_FFI_SIGNATURE = 0xFEEF04BDu;
constexpr DWORD VS_FFI_STRUCVERSION = 0x00010000u;
constexpr DWORD VS_FFI_FILEFLAGSMASK = 0x0000003Fu;
constexpr DWORD VOS_NT_WINDOWS32 = 0x00040004u;
constexpr DWORD VFT_APP = 0x00000001u;

// The fixed part, thirteen 32-bit values in this order.
struct VS_FIXEDFILEINFO {
    DWORD dwSignature = 0;
    DWORD dwStrucVersion = 0;
    DWORD dwFileVersionMS = 0;
    DWORD dwFileVersionLS = 0;
    DWORD dwProductVersionMS = 0;
    DWORD dwProductVersionLS = 0;
    DWORD dwFileFlagsMask = 0;
    DWORD dwFileFlags = 0;
    DWORD dwFileOS = 0;
    DWORD dwFileType = 0;
    DWORD dwFileSubtype = 0;
    DWORD dwFileDateMS = 0;
    DWORD dwFileDateLS = 0;
};
static_assert(sizeof(VS_FIXEDFILEINFO) == 52);

// What a version block holds. An empty string-table key leaves out the
// StringFileInfo part; an empty translation list leaves out VarFileInfo.
struct VersionBlockSpec {
    VS_FIXEDFILEINFO fixed;
    std::vector<std::pair<WORD, WORD>> translations;  // language id, code page
    std::u16string stringTableKey;                     // for instance u"040904B0"
    std::vector<std::pair<std::u16string, std::u16string>> strings;
};

// Fixed part for a version a.b.c.d with the usual flags of an application.
VS_FIXEDFILEINFO MakeFixedFileInfo(WORD major, WORD minor, WORD patch, WORD build);

std::vector<BYTE> BuildVersionBlock(const VersionBlockSpec& spec);

// Looks a value up the way the system's version query does: "\" is the fixed
// part, "\VarFileInfo\Translation" the translation list, and
// "\StringFileInfo\<key>\<name>" a text (UTF-16 code units, terminator
// included when the block has one). Keys compare without regard to case.
// FALSE when the path is not present or any length in the block is out of
// bounds; a damaged block never reads outside `block`.
BOOL VerQueryValue(std::span<const BYTE> block, std::u16string_view path, std::span<const BYTE>* value);
