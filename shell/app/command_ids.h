#pragma once
// The main window's command ids that the command line reaches. The main
// window's command table adds the rest of its ids beside these.

#include "platform/core/types.h"

constexpr UINT ID_RECORD_START = 25006;
constexpr UINT ID_RECORD_FULL_SCREEN = 25007;
constexpr UINT ID_RECORD_RECTANGLE = 25008;
constexpr UINT ID_RECORD_PAUSE = 25011;
constexpr UINT ID_RECORD_RESUME = 25012;
constexpr UINT ID_RECORD_STOP = 25013;
constexpr UINT ID_RECORD_RESTART = 25014;
constexpr UINT ID_RECORD_CANCEL = 25015;
constexpr UINT ID_ZOOM_IN = 25016;
constexpr UINT ID_ZOOM_OUT = 25017;
constexpr UINT ID_SHOW_OPTIONS = 25019;
constexpr UINT ID_SHOW_HISTORY = 25021;
constexpr UINT ID_SHOW_INFO = 25022;
constexpr UINT ID_SHOW_HELP = 25023;
constexpr UINT ID_APP_EXIT = 25030;
