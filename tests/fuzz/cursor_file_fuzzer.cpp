// Fuzz target: a cursor file named in the settings ("Cursor File"), read as
// the recording reads it. The input is the file.
//
// Properties: a picture that is read has at least one row and one column
// within the reader's limits and exactly one pixel for each; the reader of
// the file's path and the reader of its bytes agree.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "settings/model/cursor_file_prop.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<unsigned char> file(data, data + size);
    const std::unique_ptr<CCursorImage> image = ParseCursorFile(file);
    if (image) {
        if (image->width < 1 || image->height < 1 || image->width > 1024 || image->height > 1024)
            fuzz::Fail("a cursor picture has no row, no column or a size beyond the limits");
        if (image->pixels.size() != static_cast<size_t>(image->width) * static_cast<size_t>(image->height))
            fuzz::Fail("a cursor picture's pixels do not fill it");
        if (image->hotSpot.x < 0 || image->hotSpot.y < 0)
            fuzz::Fail("a cursor's hot spot lies outside any picture");
    }

    static fuzz::CMemoryInputFile* input = new fuzz::CMemoryInputFile();
    input->Fill(std::span<const BYTE>(data, size));
    const std::unique_ptr<CCursorImage> fromPath = ReadCursorFile(input->GetPath());
    if ((fromPath != nullptr) != (image != nullptr) || (image && fromPath->pixels != image->pixels))
        fuzz::Fail("reading the file and reading its bytes disagree");
    return 0;
}
