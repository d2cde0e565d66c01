// Fuzz target: the recording's file-name template, as the Output page keeps
// it (with its history) and as it is expanded when a recording starts. The
// input is two lines: the template, then a history text; the time of the
// recording comes from the first bytes.
//
// Properties: the expanded name is a file name (no '/', no NUL, no
// character that is no text) of at most 127 UTF-16 units; the history read
// back from what it writes is the same list.

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <span>
#include <vector>

#include <pugixml.hpp>

#include "platform/core/text.h"
#include "settings/model/naming_props.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr size_t kMaxFileNameUnits = 127;

std::tm TimeFrom(std::span<const BYTE> bytes)
{
    std::tm time{};
    const auto at = [&](size_t i) { return i < bytes.size() ? bytes[i] : 0; };
    time.tm_year = 70 + at(0) % 130;
    time.tm_mon = at(1) % 12;
    time.tm_mday = 1 + at(2) % 28;
    time.tm_hour = at(3) % 24;
    time.tm_min = at(4) % 60;
    time.tm_sec = at(5) % 60;
    time.tm_wday = at(6) % 7;
    time.tm_yday = at(7) % 365;
    return time;
}

}  // namespace

extern "C" void FuzzTargetInitialize()
{
    // References in a template take their values from here.
    ::setenv("USER", "someone", 1);
    ::setenv("VANTYRA_SUB", "a/b:c%d", 1);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const BYTE> input(data, size);
    const std::vector<wxString> fields = fuzz::SplitFields(input, 2);

    CRecFileNameProp prop(nullptr, wxS("File Name Template"), wxString());
    pugi::xml_document in;
    pugi::xml_node element = in.append_child("Param");
    element.append_attribute("value") = text::ToUtf8(fields[0]).c_str();
    element.append_attribute("history") = text::ToUtf8(fields[1]).c_str();
    prop.ReadValueAttrs(element);

    const wxString name = prop.ExpandTemplateAt(TimeFrom(input));
    if (text::Utf16Length(name) > kMaxFileNameUnits)
        fuzz::Fail("an expanded file name is longer than its limit");
    if (name.find('/') != wxString::npos || name.find(wxUniChar(0)) != wxString::npos)
        fuzz::Fail("an expanded file name holds a separator or a NUL");
    if (text::ToValidText(name) != name)
        fuzz::Fail("an expanded file name holds a character that is no text");

    pugi::xml_document out;
    pugi::xml_node written = out.append_child("Param");
    prop.WriteValueAttrs(written);
    CRecFileNameProp back(nullptr, wxS("File Name Template"), wxString());
    back.ReadValueAttrs(written);
    if (back.GetOptions() != prop.GetOptions() || back.FormatValue() != prop.FormatValue())
        fuzz::Fail("the template or its history did not read back");
    const std::vector<wxString> history = SplitHistory(fields[1], '|');
    if (SplitHistory(JoinHistory(history, '|'), '|') != history)
        fuzz::Fail("a history joined and split is another list");
    return 0;
}
