// Fuzz target: a version block as the program reads its own: the fixed part,
// the translation and the standard texts, and the raw queries. Every value a
// query gives must lie inside the block.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "foundation/common/version_info.h"
#include "platform/resources/version_block.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr std::u16string_view kQueries[] = {
    u"\\",
    u"\\VarFileInfo\\Translation",
    u"\\StringFileInfo",
    u"\\StringFileInfo\\040904B0\\ProductName",
    u"\\StringFileInfo\\040904e4\\FileVersion",
    u"\\\\VarFileInfo\\\\",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const BYTE> block(data, size);
    for (std::u16string_view query : kQueries) {
        std::span<const BYTE> value;
        if (!VerQueryValue(block, query, &value))
            continue;
        if (!value.empty() && (value.data() < block.data() || value.data() + value.size() > block.data() + block.size()))
            fuzz::Fail("a version query gave a value outside the block");
    }
    CVersionInfo info;
    info.LoadFromBlock(block);
    return 0;
}
