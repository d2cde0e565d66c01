// Fuzz target: a recorded file as the history reads it: the properties
// (duration and frame size from the header) and the thumbnail of the first
// frame, scaled into the history's box.

#include <cstddef>
#include <cstdint>
#include <span>

#include "recording/wmv/wmv_properties_reader.h"
#include "recording/wmv/wmv_thumbnail.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr SIZE kThumbnailBox{160, 120};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static fuzz::CMemoryInputFile file;
    file.Fill(std::span<const BYTE>(data, size));

    CWMVPropertiesReader properties;
    properties.ReadProperties(file.GetPath());

    CWmvThumbnailGenerator generator;
    SIZE box = kThumbnailBox;
    auto thumbnail = generator.CreateThumbnail(file.GetPath(), &box);
    if (thumbnail) {
        if (box.cx <= 0 || box.cy <= 0 || box.cx > kThumbnailBox.cx || box.cy > kThumbnailBox.cy)
            fuzz::Fail("thumbnail outside the box asked for");
        if (thumbnail->GetWidth() != box.cx || thumbnail->GetHeight() != box.cy)
            fuzz::Fail("thumbnail size differs from the size reported");
    }
    return 0;
}
