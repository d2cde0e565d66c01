// Fuzz target: a hot key as Config.xml keeps it and as the program shows it.
// The input is three lines: the "vkey" and "mod" attribute texts, and a text
// for the value's other forms ("%X+%X" and "%d|%d"); the layout's character
// for the key's name comes from the first byte.
//
// Properties: what reading accepts is a key of bytes and reads back the same
// after writing; an element the reader refuses leaves the key as it was;
// the text forms read back what they wrote; every key's display name is
// made without failing (a modifier always shows).

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include <pugixml.hpp>

#include "platform/core/text.h"
#include "settings/model/hotkey_prop.h"
#include "settings/model/key_names.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

pugi::xml_document Element(const wxString& vkey, const wxString& mod)
{
    pugi::xml_document document;
    pugi::xml_node element = document.append_child("Hotkey");
    element.append_attribute("name") = "Record-Pause";
    element.append_attribute("vkey") = text::ToUtf8(vkey).c_str();
    element.append_attribute("mod") = text::ToUtf8(mod).c_str();
    return document;
}

void CheckKeyInRange(const CAppHotKey& key)
{
    if (key.m_key > static_cast<DWORD>(kMaxHotKeyNumber) || key.m_flags > static_cast<DWORD>(kMaxHotKeyNumber))
        fuzz::Fail("a hot key holds a number beyond a byte");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<wxString> fields = fuzz::SplitFields(std::span<const BYTE>(data, size), 3);
    const CAppHotKey initial(1, 121);

    CHotKeyProp prop(nullptr, wxS("Record-Pause"), SettingId::kHotKeyRecordPause, initial, wxString());
    const pugi::xml_document in = Element(fields[0], fields[1]);
    if (prop.ReadValueAttrs(in.first_child())) {
        CheckKeyInRange(prop.GetHotKey());
        pugi::xml_document out;
        pugi::xml_node element = out.append_child("Hotkey");
        prop.WriteValueAttrs(element);
        CHotKeyProp back(nullptr, wxS("Record-Pause"), SettingId::kHotKeyRecordPause, CAppHotKey(), wxString());
        if (!back.ReadValueAttrs(element) || !(back.GetHotKey() == prop.GetHotKey()))
            fuzz::Fail("a written hot key reads back as another");
    } else if (!(prop.GetHotKey() == initial)) {
        fuzz::Fail("a refused element changed the key");
    }

    // "%X+%X", the form a key's value takes as text.
    CAppHotKey parsed;
    if (parsed.FromText(fields[2])) {
        CAppHotKey back;
        if (!back.FromText(parsed.ToText()) || !(back == parsed))
            fuzz::Fail("a key's text form does not read back");
    }
    // "%d|%d": key and flags typed into the value.
    CHotKeyProp typed(nullptr, wxS("Zoom In"), SettingId::kHotKeyZoomIn, initial, wxString());
    if (typed.ParseValue(fields[2]))
        CheckKeyInRange(typed.GetHotKey());
    else if (!(typed.GetHotKey() == initial))
        fuzz::Fail("a refused text changed the key");

    // The display names of the key read, with a layout character of the input.
    const wxString character = size > 0 ? wxString(wxUniChar(static_cast<wxUint32>(data[0]))) : wxString();
    for (const CAppHotKey& key : {prop.GetHotKey(), typed.GetHotKey()}) {
        CAppHotKey copy = key;
        wxString shown;
        copy.GetDisplayText(shown);
        if ((key.m_flags & FCONTROL) && shown.empty())
            fuzz::Fail("a key with Ctrl shows no name");
        VirtualKeyName(key.m_key, character);
    }
    return 0;
}
