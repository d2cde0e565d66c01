#pragma once
// The main window's command ids. Every action of the program, from whichever
// control it starts, ends as one of these WM_COMMAND ids. The two record ids
// the Source settings name, and the profile ids, are declared by the settings
// (source_props.h, profile_ui.h) and included here.

#include "platform/core/types.h"
#include "settings/model/profile_ui.h"
#include "settings/model/source_props.h"

constexpr UINT ID_VIEW_COMPACT = 24997;
constexpr UINT ID_VIEW_FULL = 24998;
constexpr UINT ID_DOCK_FLOATING = 24999;
constexpr UINT ID_DOCK_LEFT = 25000;
constexpr UINT ID_DOCK_RIGHT = 25001;
constexpr UINT ID_TOGGLE_AUTO_HIDE = 25002;
constexpr UINT ID_TOGGLE_ALWAYS_ON_TOP = 25003;
constexpr UINT ID_TOGGLE_REMOVE_FROM_TASKBAR = 25004;
constexpr UINT ID_RECORD_START = 25006;
constexpr UINT ID_RECORD_PAUSE = 25011;
constexpr UINT ID_RECORD_RESUME = 25012;
constexpr UINT ID_RECORD_STOP = 25013;
constexpr UINT ID_RECORD_RESTART = 25014;
constexpr UINT ID_RECORD_CANCEL = 25015;
constexpr UINT ID_ZOOM_IN = 25016;
constexpr UINT ID_ZOOM_OUT = 25017;
constexpr UINT ID_TOGGLE_AUTO_PAN = 25018;
constexpr UINT ID_SHOW_OPTIONS = 25019;
constexpr UINT ID_SHOW_WIDGET = 25020;
constexpr UINT ID_SHOW_HISTORY = 25021;
constexpr UINT ID_SHOW_INFO = 25022;
constexpr UINT ID_SHOW_HELP = 25023;
constexpr UINT ID_SHOW_ABOUT = 25025;
constexpr UINT ID_CHECK_FOR_UPDATES = 25026;
constexpr UINT ID_CONTACT_US = 25027;
constexpr UINT ID_SHOW_LICENSE = 25028;
constexpr UINT ID_SYSTEM_INFO = 25029;
constexpr UINT ID_APP_EXIT = 25030;
constexpr UINT ID_PROFILE_MENU = 25034;

// The range whose update handler decides enabling (ids without an action
// included).
constexpr UINT ID_UPDATE_RANGE_FIRST = 25005;
constexpr UINT ID_UPDATE_RANGE_LAST = 25035;

