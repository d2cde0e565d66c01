#pragma once
// The resources of the main window's icons and of the splash picture.

#include "platform/core/types.h"

constexpr UINT kIconTrayPaused = 294;
constexpr UINT kIconTrayRecording = 295;
constexpr UINT kIconTrayIdle = 306;
constexpr UINT kSplashPicture = 236;
