#pragma once
// The value of one highlight setting (cursor highlight, left-click effect,
// right-click effect): a colour with its opacity, a shape, a size factor, a
// speed and the reverse-animation flag. A plain value; any thread.

#include "platform/core/types.h"
#include "settings/model/setting_ids.h"

// Only the colour's red, green and blue (0..1) and the opacity (0..1) are drawn.
struct CHighlightBrush {
    double red = 0;
    double green = 0;
    double blue = 0;
    double opacity = 1;
    friend bool operator==(const CHighlightBrush&, const CHighlightBrush&) = default;
};

struct CHighlightSetting {
    CHighlightBrush brush;
    int shape = 0;       // a HighlightShape id
    double scale = 1;    // size factor 0..1
    double speed = 0;    // 0: a still mark; above 0 one run, faster for larger values
    BOOL reverse = FALSE;
    friend bool operator==(const CHighlightSetting&, const CHighlightSetting&) = default;
};

// Their defaults: no cursor highlight (a half-transparent yellow when one
// is chosen), red rings for the left and blue rings for the right click.
inline CHighlightSetting DefaultHighlightSetting(SettingId settingId)
{
    CHighlightSetting s;
    switch (settingId) {
    case SettingId::kHighlightLeftClick:
        s.brush = CHighlightBrush{1, 0, 0, 1};
        s.shape = 15;
        s.speed = 0.5;
        break;
    case SettingId::kHighlightRightClick:
        s.brush = CHighlightBrush{0, 0, 1, 1};
        s.shape = 15;
        s.speed = 0.5;
        break;
    default:
        s.brush = CHighlightBrush{1, 1, 0, 0.5};
        s.shape = 0;
        s.speed = 0;
        break;
    }
    return s;
}
