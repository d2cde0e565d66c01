#pragma once
// Windows virtual-key numbers (the form hot keys keep in Config.xml) and the
// names the program shows for them. Any thread.

#include <wx/string.h>

#include "platform/core/types.h"

constexpr UINT VK_SHIFT = 0x10;
constexpr UINT VK_CONTROL = 0x11;
constexpr UINT VK_MENU = 0x12;
constexpr UINT VK_PAUSE = 0x13;
constexpr UINT VK_ESCAPE = 0x1B;
constexpr UINT VK_SPACE = 0x20;
constexpr UINT VK_SNAPSHOT = 0x2C;
constexpr UINT VK_F10 = 0x79;
constexpr UINT VK_F12 = 0x7B;
constexpr UINT VK_NUMLOCK = 0x90;
constexpr UINT VK_SCROLL = 0x91;
constexpr UINT VK_LSHIFT = 0xA0;
constexpr UINT VK_RSHIFT = 0xA1;
constexpr UINT VK_LCONTROL = 0xA2;
constexpr UINT VK_RCONTROL = 0xA3;
constexpr UINT VK_LMENU = 0xA4;
constexpr UINT VK_RMENU = 0xA5;
constexpr UINT VK_OEM_PLUS = 0xBB;
constexpr UINT VK_OEM_MINUS = 0xBD;

// The key's name from the program's own table ("Ctrl", "F10", "Page Up",
// "Num 5", "A" ...). For the punctuation keys whose character depends on the
// keyboard layout, `layoutCharacter` (when not empty) is the name; otherwise
// the character of a US layout. The first lower-case letter is upper-cased.
// Empty for a key without a name.
wxString VirtualKeyName(UINT vk, const wxString& layoutCharacter = wxString());
