/*
 * Names virtual keys for hot-key display. Digits and letters show as their own character, and
 * keypad digits and F keys are named by arithmetic. Other keys come from a fixed table, and
 * punctuation keys use the layout's character when there is one.
 */
#include "settings/model/key_names.h"

namespace {

struct Named {
    UINT vk;
    const char* name;
};

// Left and right variants are listed separately, and the left ones share the plain names, so
// VK_LSHIFT shows as "Shift".
constexpr Named kNames[] = {
    {0x03, "Break"}, {0x08, "Backspace"}, {0x09, "Tab"}, {0x0C, "Clear"}, {0x0D, "Enter"},
    {VK_SHIFT, "Shift"}, {VK_CONTROL, "Ctrl"}, {VK_MENU, "Alt"}, {VK_PAUSE, "Pause"},
    {0x14, "Caps Lock"}, {VK_ESCAPE, "Esc"}, {VK_SPACE, "Space"}, {0x21, "Page Up"},
    {0x22, "Page Down"}, {0x23, "End"}, {0x24, "Home"}, {0x25, "Left"}, {0x26, "Up"},
    {0x27, "Right"}, {0x28, "Down"}, {VK_SNAPSHOT, "Prt Scr"}, {0x2D, "Insert"},
    {0x2E, "Delete"}, {0x2F, "Help"}, {0x5B, "Left Super"}, {0x5C, "Right Super"},
    {0x5D, "Menu"}, {0x6A, "Num *"}, {0x6B, "Num +"}, {0x6D, "Num -"},
    {0x6E, "Num Del"}, {0x6F, "Num /"}, {VK_NUMLOCK, "Num Lock"}, {VK_SCROLL, "Scroll Lock"},
    {VK_LSHIFT, "Shift"}, {VK_RSHIFT, "Right Shift"}, {VK_LCONTROL, "Ctrl"},
    {VK_RCONTROL, "Right Ctrl"}, {VK_LMENU, "Alt"}, {VK_RMENU, "Right Alt"},
};

// The US layout's characters of the punctuation keys.
constexpr Named kPunctuation[] = {
    {0xBA, ";"}, {0xBB, "="}, {0xBC, ","}, {0xBD, "-"}, {0xBE, "."}, {0xBF, "/"},
    {0xC0, "`"}, {0xDB, "["}, {0xDC, "\\"}, {0xDD, "]"}, {0xDE, "'"}, {0xE2, "\\"},
};

// Uppercases only the first character that is lower case and has an upper-case form, so "ü"
// becomes "Ü" and the rest stays as it is.
wxString UpperFirstLowerCase(wxString name)
{
    for (wxString::iterator it = name.begin(); it != name.end(); ++it) {
        const wxUniChar c = *it;
        if (wxString(c).Lower() == wxString(c) && wxString(c).Upper() != wxString(c)) {
            *it = wxString(c).Upper()[0];
            break;
        }
    }
    return name;
}

}  // namespace

wxString VirtualKeyName(UINT vk, const wxString& layoutCharacter)
{
    // The virtual-key numbers of digits and letters equal their ASCII codes.
    if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z'))
        return wxString(wxUniChar(vk));
    if (vk >= 0x60 && vk <= 0x69)
        return wxString::Format(wxS("Num %u"), vk - 0x60);
    // 0x70 is F1, so 0x87 gives F24.
    if (vk >= 0x70 && vk <= 0x87)
        return wxString::Format(wxS("F%u"), vk - 0x6F);
    for (const Named& n : kNames)
        if (n.vk == vk)
            return wxString::FromAscii(n.name);
    for (const Named& n : kPunctuation)
        if (n.vk == vk)
            return UpperFirstLowerCase(layoutCharacter.empty() ? wxString::FromAscii(n.name) : layoutCharacter);
    // A key found in no table gets an empty name.
    return wxString();
}
