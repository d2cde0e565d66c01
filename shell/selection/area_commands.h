#pragma once
// The commands of the capture-area selection: its bar's buttons, its menu,
// Enter, F5 and Escape end in these, posted to the selection window.

#include "platform/core/types.h"

constexpr UINT ID_AREA_RESET = 32861;
constexpr UINT ID_AREA_CANCEL = 32862;
constexpr UINT ID_AREA_APPLY = 32863;
