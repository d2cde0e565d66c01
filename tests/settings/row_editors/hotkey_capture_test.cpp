// What the hot-key field makes of key sequences, before any window is
// involved: modifiers shown while held, the first other key completing the
// combination, a fresh press starting over, Escape clearing, and the keys
// left to the dialog.

#include <gtest/gtest.h>

#include <vector>

#include "settings/model/key_names.h"
#include "settings/row_editors/hotkey_capture.h"

namespace {

// pressed is false for a release; repeat marks an auto-repeat press of a key already held.
struct Step {
    UINT vk;
    bool pressed;
    bool repeat = false;
};
Step Down(UINT vk) { return Step{vk, true, false}; }
Step Up(UINT vk) { return Step{vk, false, false}; }
Step Repeat(UINT vk) { return Step{vk, true, true}; }

constexpr UINT VK_TAB = 0x09;
constexpr UINT VK_RETURN = 0x0D;
constexpr UINT VK_F9 = 0x78;
constexpr UINT VK_A = 'A';

// text, flags, key and complete are what the capture is expected to show and hold after all steps
// have run.
struct Case {
    const char* what;
    std::vector<Step> steps;
    const char* text;
    DWORD flags;
    DWORD key;
    bool complete;
};

TEST(HotKeyCapture, KeySequencesGiveTheShownTextAndTheCombination)
{
    const Case cases[] = {
        {"modifiers while held", {Down(VK_CONTROL), Down(VK_SHIFT)}, "Ctrl+Shift+", FCONTROL | FSHIFT, 0, false},
        {"a modifier released goes again", {Down(VK_CONTROL), Down(VK_MENU), Up(VK_CONTROL)}, "Alt+", FALT, 0, false},
        {"a chord, kept after the release",
         {Down(VK_CONTROL), Down(VK_SHIFT), Down(VK_F9), Up(VK_F9), Up(VK_SHIFT), Up(VK_CONTROL)},
         "Ctrl+Shift+F9", FVIRTKEY | FCONTROL | FSHIFT, VK_F9, true},
        {"a held key repeating changes nothing", {Down(VK_F10), Repeat(VK_F10), Repeat(VK_F10)}, "F10", FVIRTKEY,
         VK_F10, true},
        {"a fresh press starts over", {Down(VK_CONTROL), Down(VK_F9), Up(VK_F9), Up(VK_CONTROL), Down(VK_A)}, "A",
         FVIRTKEY, VK_A, true},
        {"Escape after a capture empties the field", {Down(VK_F10), Up(VK_F10), Down(VK_ESCAPE)}, "", 0, 0, false},
        {"a modified Escape is a combination", {Down(VK_CONTROL), Down(VK_ESCAPE)}, "Ctrl+Esc", FVIRTKEY | FCONTROL,
         VK_ESCAPE, true},
        {"Print Screen counts when only its release arrives", {Up(VK_SNAPSHOT)}, "Prt Scr", FVIRTKEY, VK_SNAPSHOT,
         true},
        {"keys left to the dialog are not captured", {Down(VK_TAB), Down(VK_F12), Down(VK_RETURN)}, "", 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CHotKeyCapture capture;
        capture.SetArmed(true);
        for (const Step& s : c.steps)
            capture.OnKey(s.vk, s.pressed, s.repeat);
        EXPECT_EQ(capture.GetText(), wxString::FromUTF8(c.text));
        EXPECT_EQ(capture.GetKey().m_flags, c.flags);
        EXPECT_EQ(capture.GetKey().m_key, c.key);
        EXPECT_EQ(capture.IsComplete(), c.complete);
    }
}

TEST(HotKeyCapture, WhatTheDialogGetsAndTheUnarmedField)
{
    CHotKeyCapture capture;
    capture.SetArmed(true);
    // Default hands the key to the dialog and Swallow consumes it; Escape on an empty field is
    // passed on, so the dialog can close.
    EXPECT_EQ(capture.OnKey(VK_ESCAPE, true, false), CHotKeyCapture::Result::Default) << "Escape on an empty field";
    EXPECT_EQ(capture.OnKey(VK_TAB, true, false), CHotKeyCapture::Result::Default);
    EXPECT_EQ(capture.OnKey(VK_F10, true, false), CHotKeyCapture::Result::Swallow);
    EXPECT_EQ(capture.OnKey(VK_F12, true, false), CHotKeyCapture::Result::Default) << "F12 cannot be captured";
    EXPECT_EQ(capture.GetText(), "F10");
    // Escape after a capture is swallowed and empties the field instead of closing the dialog.
    EXPECT_EQ(capture.OnKey(VK_ESCAPE, true, false), CHotKeyCapture::Result::Swallow) << "clears, not cancels";
    EXPECT_EQ(capture.GetText(), "");

    // A field that was never clicked or focused takes the first key only
    // as the sign to start.
    CHotKeyCapture unarmed;
    // The first press is swallowed without capture; after its release, the next press of the same
    // key is captured.
    EXPECT_EQ(unarmed.OnKey(VK_A, true, false), CHotKeyCapture::Result::Swallow);
    EXPECT_EQ(unarmed.GetText(), "");
    unarmed.OnKey(VK_A, false, false);
    unarmed.OnKey(VK_A, true, false);
    EXPECT_EQ(unarmed.GetText(), "A");
}

}  // namespace
