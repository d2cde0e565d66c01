// Fuzz target: a binary setting's text form (the do-not-show lists, the
// history's column layout in Workspace.xml): lower-case hex of a 4-byte
// length, a 4-byte CRC-32 and the bytes. The input is taken twice: as the
// text read from a file, and as the bytes of a value.
//
// Properties: a text the reader accepts holds as many bytes as its length
// says and their CRC-32, and is written back as the same text in lower
// case; a refused text leaves the value empty; any bytes, written in the
// form by hand, are accepted and come back exactly.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "foundation/common/crc32.h"
#include "settings/model/leaf_props.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

wxString HexForm(const std::vector<BYTE>& bytes)
{
    std::vector<BYTE> all;
    const auto put = [&all](DWORD value) {
        for (int shift = 0; shift < 32; shift += 8)
            all.push_back(static_cast<BYTE>(value >> shift));
    };
    put(static_cast<DWORD>(bytes.size()));
    put(Crc32(bytes.data(), static_cast<int>(bytes.size())));
    all.insert(all.end(), bytes.begin(), bytes.end());
    wxString text;
    for (BYTE b : all)
        text += wxString::Format("%02x", b);
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const BYTE> input(data, size);

    CBlobProp read(nullptr, wxS("Columns"), SettingId::kHistoryColumns);
    const wxString text = fuzz::ToText(input);
    if (read.DecodeHex(text)) {
        if (read.EncodeHex() != text.Lower())
            fuzz::Fail("an accepted text is written back as another");
        if (HexForm(read.GetBytes()) != read.EncodeHex())
            fuzz::Fail("the written form is not length, CRC-32 and bytes");
    } else if (!read.GetBytes().empty()) {
        fuzz::Fail("a refused text left bytes in the value");
    }

    const std::vector<BYTE> bytes(input.begin(), input.end());
    CBlobProp value(nullptr, wxS("Columns"), SettingId::kHistoryColumns);
    const wxString form = HexForm(bytes);
    if (bytes.empty()) {
        if (value.DecodeHex(form) || !value.EncodeHex().empty())
            fuzz::Fail("an empty value is not the empty text");
        return 0;
    }
    if (!value.DecodeHex(form) || value.GetBytes() != bytes || value.EncodeHex() != form)
        fuzz::Fail("bytes written in the form do not come back");
    return 0;
}
