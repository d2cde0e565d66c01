#pragma once
// CKeyFrameSchedule: which pictures of a recording become key frames.
// Pictures come when the capture gets to them, not on a grid, so the
// decision for one picture waits until the time of the next is known: it
// becomes a key frame when asked for, when it is the first, and when the
// next picture would otherwise come more than the spacing after the last key
// frame. So no gap between key frames exceeds the spacing, however unevenly
// the pictures come. Plain state; the video encoder's thread.

#include "platform/core/types.h"

namespace media {

class CKeyFrameSchedule {
public:
    // The picture decided on is the last one.
    static constexpr LONGLONG kNoNextPicture = -1;

    // spacing: the longest time between key frames (100 ns); 0 for none.
    explicit CKeyFrameSchedule(LONGLONG spacing) : m_spacing(spacing) {}

    // Decides for the picture at time (100 ns) and remembers a key frame.
    bool IsKeyFrame(bool askedFor, LONGLONG time, LONGLONG nextTime)
    {
        const bool key = askedFor || m_lastKeyTime < 0 ||
                         (m_spacing > 0 && nextTime >= 0 && nextTime - m_lastKeyTime > m_spacing);
        if (key)
            m_lastKeyTime = time;
        return key;
    }

    LONGLONG GetSpacing() const { return m_spacing; }

private:
    LONGLONG m_spacing;
    LONGLONG m_lastKeyTime = -1;
};

}  // namespace media
