#pragma once
// CSoundGaps: the chosen sound devices a running recording has no sound of,
// and from when to when in the recording's time (pauses left out), with
// whether the user saw the notice of each. A notice that would have been
// recorded is left out while the whole screen is recorded; what the user
// did not see is told once the recording has ended.
//
// Owned by the recording controller; UI thread only.

#include <optional>
#include <vector>

#include <wx/string.h>

#include "platform/core/types.h"

class CSoundGaps {
public:
    struct Gap {
        wxString device;  // as chosen
        ULONGLONG fromMs = 0;
        std::optional<ULONGLONG> toMs;  // none while it lasts
        bool told = false;
    };

    void Clear() { m_gaps.clear(); }
    // The devices have no sound from fromMs on; `told`: the user saw it.
    void Lost(const std::vector<wxString>& devices, ULONGLONG fromMs, bool told);
    // The devices are recorded again from atMs on.
    void Back(const std::vector<wxString>& devices, ULONGLONG atMs);
    // The devices without sound now, in the order they went silent.
    std::vector<wxString> SilentNow() const;
    // The gaps the user has not been told of, in order; they count as told
    // from now on.
    std::vector<Gap> TakeUntold();

private:
    std::vector<Gap> m_gaps;
};

// A time of the recording as its counter shows it: "m:ss", or "h:mm:ss"
// from an hour on.
wxString FormatRecordingTime(ULONGLONG ms);
