/*
 * Records silence gaps per sound device: Lost appends one open gap per device, Back closes every
 * open gap of a matching device, SilentNow lists open gaps' devices and TakeUntold hands each
 * untold gap out once.
 */
#include "shell/controller/sound_gaps.h"

#include <algorithm>

void CSoundGaps::Lost(const std::vector<wxString>& devices, ULONGLONG fromMs, bool told)
{
    for (const wxString& device : devices)
        m_gaps.push_back(Gap{device, fromMs, std::nullopt, told});
}

void CSoundGaps::Back(const std::vector<wxString>& devices, ULONGLONG atMs)
{
    for (const wxString& device : devices)
        for (Gap& gap : m_gaps)
            if (!gap.toMs && gap.device.CmpNoCase(device) == 0)  // device names ignore case
                gap.toMs = std::max(atMs, gap.fromMs);
}

std::vector<wxString> CSoundGaps::SilentNow() const
{
    std::vector<wxString> silent;
    for (const Gap& gap : m_gaps)
        if (!gap.toMs)
            silent.push_back(gap.device);
    return silent;
}

std::vector<CSoundGaps::Gap> CSoundGaps::TakeUntold()
{
    std::vector<Gap> untold;
    for (Gap& gap : m_gaps)
        if (!gap.told) {
            untold.push_back(gap);
            gap.told = true;
        }
    return untold;
}

wxString FormatRecordingTime(ULONGLONG ms)
{
    const ULONGLONG seconds = ms / 1000;
    // 3725000 ms is 3725 s, shown 1:02:05; 59999 ms shows 0:59.
    if (seconds < 3600)
        return wxString::Format(wxS("%llu:%02llu"), seconds / 60, seconds % 60);
    return wxString::Format(wxS("%llu:%02llu:%02llu"), seconds / 3600, seconds / 60 % 60, seconds % 60);
}
