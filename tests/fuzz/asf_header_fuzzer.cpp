// Fuzz target: the completion of a finished file's header, done in place,
// with what the writer asks of it (number attributes, stream names, the
// reserve turned into padding), once as after a whole recording and once as
// after a recording that stopped early (sizes counted again from the data).
// The completion may cut an early-stopped file to its last whole packet; it
// never makes a file longer, and never changes its size otherwise.

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/media/asf_header.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

media::asf::HeaderFix MakeFix(bool recount)
{
    media::asf::HeaderFix fix;
    fix.dwordAttributes = {{u"WM/VideoWidth", 320}, {u"WM/VideoHeight", 240}};
    fix.reserveName = u"Vantyra/HeaderReserve";
    fix.streamNames = {{1, u"Video", 1000000, 500000}, {2, u"Audio", 64000, 0}};
    fix.recount = recount;
    return fix;
}

off_t FileSize(int fd)
{
    struct stat st{};
    if (::fstat(fd, &st) != 0)
        fuzz::Fail("the memory file has no size");
    return st.st_size;
}

void Complete(fuzz::CMemoryInputFile& file, std::span<const BYTE> input, bool recount)
{
    file.Fill(input);
    const off_t before = FileSize(file.GetDescriptor());
    media::asf::CompleteHeader(file.GetDescriptor(), MakeFix(recount));
    const off_t after = FileSize(file.GetDescriptor());
    if (after > before)
        fuzz::Fail("the header completion made the file longer");
    if (!recount && after != before)
        fuzz::Fail("the header completion changed the size of a whole file");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static fuzz::CMemoryInputFile file;
    const std::span<const BYTE> input(data, size);
    Complete(file, input, false);
    Complete(file, input, true);
    return 0;
}
