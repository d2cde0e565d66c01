// The main window's command rules without a window: which commands a state
// enables, which command a hot key asks for, the labels with their keys, the
// tray tip and the discard requests.

#include <gtest/gtest.h>

#include "shell/app/command_ids.h"
#include "shell/commands/command_labels.h"
#include "shell/commands/command_rules.h"
#include "shell/commands/recording_requests.h"
#include "shell/commands/tray_tip.h"

namespace {

// An all-default context stands for the idle state: nothing recording, no selection, countdown or
// modal window open, and auto-pan off.
CommandContext Idle() { return CommandContext{}; }

// A running recording whose 800-wide capture lies strictly between the 200 and 1920 widths of the
// zoom limits, so both zoom commands start enabled. Passing paused sets the paused flag on top of
// recording.
CommandContext Recording(BOOL paused = FALSE)
{
    CommandContext c;
    c.recording = TRUE;
    c.paused = paused;
    c.captureSize = SIZE{800, 600};
    c.minZoomSize = SIZE{200, 150};
    c.maxZoomSize = SIZE{1920, 1080};
    return c;
}

TEST(CommandRules, EnablingFollowsTheEngineAndTheOpenWindows)
{
    CommandContext zoomedIn = Recording();
    // The width equals minZoomSize's 200 while the height of 400 is far from its 150, so the
    // expected disabled zoom-in shows that the width alone marks the limit.
    zoomedIn.captureSize = SIZE{200, 400};  // the minimum width reached
    CommandContext zoomedOut = Recording();
    // Width 1920 matches maxZoomSize while 700 stays below 1080, so zoom-out is expected to be
    // disabled on the width alone.
    zoomedOut.captureSize = SIZE{1920, 700};  // the maximum width reached
    CommandContext selection = Idle();
    selection.selectionOpen = TRUE;
    CommandContext countdown = Idle();
    countdown.countdownOpen = TRUE;
    CommandContext modal = Recording();
    modal.modalOpen = TRUE;

    // One row per state and command. The state text only names the row in a failure message, and
    // enabled is compared with the field of the same name in DecideCommandState's result.
    struct Case {
        const char* state;
        CommandContext context;
        UINT id;
        BOOL enabled;
    } const cases[] = {
        {"idle", Idle(), ID_RECORD_START, TRUE},
        {"idle", Idle(), ID_RECORD_FULL_SCREEN, TRUE},
        {"idle", Idle(), ID_RECORD_RECTANGLE, TRUE},
        {"idle", Idle(), ID_RECORD_PAUSE, FALSE},
        {"idle", Idle(), ID_RECORD_STOP, FALSE},
        {"idle", Idle(), ID_RECORD_CANCEL, FALSE},
        {"idle", Idle(), ID_ZOOM_IN, FALSE},
        {"idle", Idle(), ID_TOGGLE_AUTO_PAN, TRUE},
        {"idle", Idle(), ID_SHOW_WIDGET, TRUE},
        {"idle", Idle(), ID_PROFILE_MENU, TRUE},
        // The detail frames and the About box with its commands exist.
        {"idle", Idle(), ID_SHOW_OPTIONS, TRUE},
        {"idle", Idle(), ID_SHOW_INFO, TRUE},
        {"idle", Idle(), ID_SHOW_ABOUT, TRUE},
        {"idle", Idle(), ID_CONTACT_US, TRUE},
        {"idle", Idle(), ID_SHOW_LICENSE, TRUE},
        {"idle", Idle(), ID_SYSTEM_INFO, TRUE},
        {"idle", Idle(), ID_CHECK_FOR_UPDATES, TRUE},
        {"idle", Idle(), ID_SHOW_HELP, TRUE},
        {"idle", Idle(), ID_PROFILE_MANAGE, TRUE},
        {"recording", Recording(), ID_SHOW_INFO, TRUE},
        {"idle", Idle(), ID_SHOW_HISTORY, TRUE},
        {"recording", Recording(), ID_SHOW_HISTORY, TRUE},
        {"modal window open", modal, ID_SHOW_HISTORY, FALSE},
        {"recording", Recording(), ID_RECORD_START, FALSE},
        {"recording", Recording(), ID_RECORD_FULL_SCREEN, FALSE},
        {"recording", Recording(), ID_RECORD_PAUSE, TRUE},
        {"recording", Recording(), ID_RECORD_RESUME, FALSE},
        {"recording", Recording(), ID_RECORD_STOP, TRUE},
        {"recording", Recording(), ID_RECORD_RESTART, TRUE},
        {"recording", Recording(), ID_ZOOM_IN, TRUE},
        {"recording", Recording(), ID_ZOOM_OUT, TRUE},
        {"paused", Recording(TRUE), ID_RECORD_PAUSE, FALSE},
        {"paused", Recording(TRUE), ID_RECORD_RESUME, TRUE},
        {"paused", Recording(TRUE), ID_RECORD_CANCEL, TRUE},
        {"at the minimum zoom", zoomedIn, ID_ZOOM_IN, FALSE},
        {"at the minimum zoom", zoomedIn, ID_ZOOM_OUT, TRUE},
        {"at the maximum zoom", zoomedOut, ID_ZOOM_OUT, FALSE},
        {"at the maximum zoom", zoomedOut, ID_ZOOM_IN, TRUE},
        {"selection open", selection, ID_RECORD_FULL_SCREEN, FALSE},
        {"selection open", selection, ID_SHOW_WIDGET, FALSE},
        {"countdown open", countdown, ID_RECORD_FULL_SCREEN, FALSE},
        {"countdown open", countdown, ID_TOGGLE_AUTO_PAN, FALSE},
        {"modal window open", modal, ID_RECORD_STOP, FALSE},
        {"modal window open", modal, ID_TOGGLE_AUTO_PAN, FALSE},
        {"modal window open", modal, ID_SHOW_OPTIONS, FALSE},
    };
    // Each row is checked on its own, so a failure reports the state name and the numeric command
    // id, and the loop goes on to the next row.
    for (const Case& c : cases)
        EXPECT_EQ(DecideCommandState(c.id, c.context).enabled, c.enabled) << c.state << ", command " << c.id;

    // The auto-pan toggle's checked mark follows the context's autoPan flag, here set in the idle
    // state.
    CommandContext autoPan = Idle();
    autoPan.autoPan = TRUE;
    EXPECT_TRUE(DecideCommandState(ID_TOGGLE_AUTO_PAN, autoPan).checked);
    EXPECT_FALSE(DecideCommandState(ID_TOGGLE_AUTO_PAN, Idle()).checked);
}

TEST(CommandRules, HotKeysAskForTheCommandOfTheState)
{
    // The command each state expects for each hot-key setting, where 0 means the key asks for
    // nothing in that state. The last row, built from a bare number, expects 0 in every state.
    struct Case {
        SettingId hotKey;
        UINT idle, recording, paused;
    } const cases[] = {
        {SettingId::kHotKeyRecordPause, ID_RECORD_START, ID_RECORD_PAUSE, ID_RECORD_RESUME},
        {SettingId::kHotKeyRecordFullScreen, ID_RECORD_FULL_SCREEN, ID_RECORD_PAUSE, ID_RECORD_RESUME},
        {SettingId::kHotKeyRecordRectangle, ID_RECORD_RECTANGLE, ID_RECORD_PAUSE, ID_RECORD_RESUME},
        {SettingId::kHotKeyStop, 0, ID_RECORD_STOP, ID_RECORD_STOP},
        {SettingId::kHotKeyRestart, 0, ID_RECORD_RESTART, ID_RECORD_RESTART},
        {SettingId::kHotKeyCancel, 0, ID_RECORD_CANCEL, ID_RECORD_CANCEL},
        {SettingId::kHotKeyZoomIn, 0, ID_ZOOM_IN, ID_ZOOM_IN},
        {SettingId::kHotKeyZoomOut, 0, ID_ZOOM_OUT, ID_ZOOM_OUT},
        {SettingId::kHotKeyAutoPan, ID_TOGGLE_AUTO_PAN, ID_TOGGLE_AUTO_PAN, ID_TOGGLE_AUTO_PAN},
        {SettingId{1004}, 0, 0, 0},
    };
    // The three calls cover idle, recording and recording while paused. A paused context without
    // recording is never asked.
    for (const Case& c : cases) {
        EXPECT_EQ(CommandForHotKey(c.hotKey, FALSE, FALSE), c.idle) << SettingNumber(c.hotKey);
        EXPECT_EQ(CommandForHotKey(c.hotKey, TRUE, FALSE), c.recording) << SettingNumber(c.hotKey);
        EXPECT_EQ(CommandForHotKey(c.hotKey, TRUE, TRUE), c.paused) << SettingNumber(c.hotKey);
    }
}

TEST(CommandRules, HotKeysWithin20MsOfTheLastAcceptedOneAreDropped)
{
    // Accept takes a millisecond tick count and keeps the tick of the last accepted key as its
    // mark.
    CHotKeyDebounce debounce;
    EXPECT_TRUE(debounce.Accept(5)) << "the first key always acts";
    // 24 - 5 = 19 ms falls inside the window, so the key is dropped.
    EXPECT_FALSE(debounce.Accept(24));
    EXPECT_FALSE(debounce.Accept(20)) << "a dropped key does not move the mark";
    // 25 - 5 = 20 ms is accepted, so a gap of exactly 20 counts as outside the window.
    EXPECT_TRUE(debounce.Accept(25));
    // Across the millisecond counter's wrap-around.
    CHotKeyDebounce wrap;
    EXPECT_TRUE(wrap.Accept(0xFFFFFFF0u));
    // The counter has wrapped: 0x2 - 0xFFFFFFF0 in unsigned arithmetic is 0x12, which is 18 ms, so
    // the key is dropped.
    EXPECT_FALSE(wrap.Accept(0x00000002u));
    // 0x4 - 0xFFFFFFF0 wraps to 0x14, which is 20 ms, so the key is accepted.
    EXPECT_TRUE(wrap.Accept(0x00000004u));
}

TEST(CommandLabels, LabelsCarryTheirHotKeysAlignedInMenus)
{
    CommandLabel label;
    // The toggle's label names the action it would take, so the on state reads Off and the off
    // state reads On.
    ASSERT_TRUE(GetRecordCommandLabel(ID_TOGGLE_AUTO_PAN, AutoPanState::kOn, &label));
    EXPECT_EQ(label.label, "Auto-Pan Off");
    ASSERT_TRUE(GetRecordCommandLabel(ID_TOGGLE_AUTO_PAN, AutoPanState::kOff, &label));
    EXPECT_EQ(label.label, "Auto-Pan On");
    // The same hot key stays attached whichever label text the state chose.
    EXPECT_EQ(label.hotKeySetting, SettingId::kHotKeyAutoPan);
    ASSERT_TRUE(GetRecordCommandLabel(ID_RECORD_RESUME, AutoPanState::kOff, &label));
    EXPECT_EQ(label.hotKeySetting, SettingId::kHotKeyRecordPause) << "pause and resume share the record key";
    // The options command is not a record command, so no label is filled and false comes back.
    EXPECT_FALSE(GetRecordCommandLabel(ID_SHOW_OPTIONS, AutoPanState::kOff, &label));
    // The rectangle command also has a general label, which carries its own hot-key setting.
    ASSERT_TRUE(GetGeneralCommandLabel(ID_RECORD_RECTANGLE, &label));
    EXPECT_EQ(label.label, "Rectangular Area");
    EXPECT_EQ(label.hotKeySetting, SettingId::kHotKeyRecordRectangle);
    // An id without a general label yields false.
    EXPECT_FALSE(GetGeneralCommandLabel(25005, &label));

    // Each row gives a label, a separator, a key text and the full expected result of
    // AppendHotKeyText. The key is wrapped in parentheses after the separator.
    struct Case {
        const char* label;
        const char* separator;
        const char* key;
        const char* expected;
    } const cases[] = {
        {"Pause", "\t", "F10", "Pause\t\t(F10)"},         // short labels get a second tab
        {"Zoom Out", "\t", "Ctrl+-", "Zoom Out\t(Ctrl+-)"},  // 8 characters: one
        {"Stop", " - ", "Ctrl+F10", "Stop - (Ctrl+F10)"},   // no tab, nothing doubled
        {"Cancel", "\t", "", "Cancel"},                     // no key, no suffix
    };
    // All four strings are converted from UTF-8, so the comparison is between wxString values.
    for (const Case& c : cases)
        EXPECT_EQ(AppendHotKeyText(wxString::FromUTF8(c.label), wxString::FromUTF8(c.separator),
                                   wxString::FromUTF8(c.key)),
                  wxString::FromUTF8(c.expected));
}

TEST(TrayTip, HintsWaitingTextAndLength)
{
    // Hints with an empty key are skipped. The rest follow the title after a blank line, each as
    // "label - (key)", and the text ends with a newline and a space.
    EXPECT_EQ(AppendHotKeyHints("Korvel Vantyra - Ready", {{"Record", "F10"}, {"Stop", ""}}),
              "Korvel Vantyra - Ready\n\nRecord - (F10)\n ");
    // When every hint is skipped, the title comes back unchanged, without the blank line or the
    // trailing space.
    EXPECT_EQ(AppendHotKeyHints("Korvel Vantyra - Ready", {{"Stop", ""}}), "Korvel Vantyra - Ready");
    // The waiting tip has the same shape: the title, a blank line, the waiting text, then a
    // newline and a space.
    EXPECT_EQ(FormatWaitingTip("Korvel Vantyra"), "Korvel Vantyra\n\nWaiting for user input...\n ");
    // LimitTrayTip cuts 127 characters down to 126 and leaves exactly 126 as they are, so 126 is
    // the longest tip it lets through.
    EXPECT_EQ(LimitTrayTip(wxString(127, 'x')).length(), 126u);
    EXPECT_EQ(LimitTrayTip(wxString(126, 'x')).length(), 126u);
}

TEST(DiscardRequests, PendingAndConfirmedAreEachTakenOnce)
{
    // Two independent one-shot slots, one for a pending request and one for a confirmed request.
    // Taking a slot clears it back to kNone.
    CDiscardRequests requests;
    EXPECT_FALSE(requests.IsPending());
    requests.SetPending(DiscardRequest::kRestart);
    EXPECT_TRUE(requests.IsPending());
    EXPECT_EQ(requests.TakePending(), DiscardRequest::kRestart);
    EXPECT_EQ(requests.TakePending(), DiscardRequest::kNone);
    // Confirm fills the confirmed slot without touching the pending one.
    requests.Confirm(DiscardRequest::kExit);
    // Peeking leaves the confirmed request in place, since the take that follows still returns
    // kExit.
    EXPECT_EQ(requests.PeekConfirmed(), DiscardRequest::kExit);
    EXPECT_EQ(requests.TakeConfirmed(), DiscardRequest::kExit);
    EXPECT_EQ(requests.TakeConfirmed(), DiscardRequest::kNone);

    // Each request has its own question. kNone has none, so an empty string means there is nothing
    // to ask.
    EXPECT_EQ(DiscardQuestion(DiscardRequest::kExit), "Are you sure you want to delete this recording and quit?");
    EXPECT_EQ(DiscardQuestion(DiscardRequest::kCancel), "Are you sure you want to delete this recording?");
    EXPECT_EQ(DiscardQuestion(DiscardRequest::kRestart),
              "Are you sure you want to delete this recording and restart?");
    EXPECT_TRUE(DiscardQuestion(DiscardRequest::kNone).empty());
}

}  // namespace
