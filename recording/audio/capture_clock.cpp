#include "recording/audio/capture_clock.h"

#include <algorithm>
#include <cmath>

void CCaptureClock::Reset(double deviceRate)
{
    *this = CCaptureClock(deviceRate > 0 ? deviceRate : 44100);
}

LONGLONG CCaptureClock::TimeOf(double position) const
{
    return m_originUs + static_cast<LONGLONG>(std::llround(position * 1e6 / m_deviceRate));
}

void CCaptureClock::Forget(LONGLONG beforeUs)
{
    while (m_count > 0 && m_reports[m_first].atUs < beforeUs) {
        m_first = (m_first + 1) % m_reports.size();
        --m_count;
    }
}

void CCaptureClock::Report(LONGLONG arrivalUs, double framesBefore, double bufferFrames, double ageSeconds,
                           bool overflow)
{
    const LONGLONG framesUs = static_cast<LONGLONG>(std::llround(framesBefore * 1e6 / m_deviceRate));
    const LONGLONG bufferUs = static_cast<LONGLONG>(std::llround(bufferFrames * 1e6 / m_deviceRate));
    Sample sample{arrivalUs, arrivalUs - bufferUs - framesUs, kNoAge};
    if (ageSeconds >= 0)
        sample.ageOriginUs = arrivalUs - static_cast<LONGLONG>(std::llround(ageSeconds * 1e6)) - framesUs;
    if (!m_known) {
        m_known = true;
        m_originUs = m_boundOriginUs = sample.boundUs;
        m_boundAtUs = arrivalUs;
    }
    m_overflowSeen = m_overflowSeen || overflow;

    // Lost frames: arrivals that stay late against the estimate. Late is
    // measured against what the arrivals alone say, not the host's ages
    // (those can lie far below every arrival bound), and against the
    // estimate, not the reports of a window: a capture thread held up for
    // longer than the window comes back to find it empty. A held-up thread
    // comes back with a backlog that it reads faster than it was taken, so
    // the arrivals' lateness shrinks report by report; only lateness that
    // stays is a gap.
    if (sample.boundUs > m_boundOriginUs + kGapThresholdUs) {
        if (m_lateReports == 0) {
            m_lateSinceUs = arrivalUs;
            m_lateEarliestUs = sample.boundUs;
            m_ageBeforeLateUs = EarliestAgeOrigin();
            m_lateAgeEarliestUs = kNoAge;
        }
        if (sample.ageOriginUs != kNoAge)
            m_lateAgeEarliestUs = m_lateAgeEarliestUs == kNoAge ? sample.ageOriginUs
                                                                : std::min(m_lateAgeEarliestUs, sample.ageOriginUs);
        if (m_steadyLateReports == 0 || sample.boundUs < m_lateEarliestUs - kDrainStepUs) {
            m_steadyLateReports = 0;
            m_steadyLateSinceUs = arrivalUs;
        }
        ++m_lateReports;
        ++m_steadyLateReports;
        m_lateEarliestUs = std::min(m_lateEarliestUs, sample.boundUs);
        // What the host's ages say was lost: how far the origins they give
        // moved on. With neither ages nor an overflow told, lateness that
        // stays says nothing: a starved capture thread can stay seconds
        // behind for a long while, its backlog waiting in the sound server.
        const bool agesTold = m_ageBeforeLateUs != kNoAge && m_lateAgeEarliestUs != kNoAge;
        const LONGLONG ageMoveUs = agesTold ? m_lateAgeEarliestUs - m_ageBeforeLateUs : 0;
        const bool stayed = m_steadyLateReports >= kGapReports && arrivalUs - m_steadyLateSinceUs >= kGapSpanUs;
        const bool certain =
            m_overflowSeen ? m_steadyLateReports >= 2 : stayed && agesTold && ageMoveUs > kGapThresholdUs;
        if (stayed && !certain) {
            // A backlog: the next run is measured against the ages it gave.
            m_lateReports = m_steadyLateReports = 0;
        } else if (certain) {
            // The time before the gap no longer tells where frames lie; no
            // more was lost than the ages say (the rest is a backlog).
            m_lastGap = Gap{m_lateEarliestUs - m_boundOriginUs, agesTold ? ageMoveUs : -1, m_overflowSeen};
            Forget(m_lateSinceUs);
            m_boundOriginUs = m_overflowSeen ? m_lateEarliestUs : std::min(m_lateEarliestUs, m_boundOriginUs + ageMoveUs);
            m_boundAtUs = arrivalUs;
            ++m_gaps;
            m_lateReports = m_steadyLateReports = 0;
            m_overflowSeen = false;
        }
    } else {
        m_lateReports = m_steadyLateReports = 0;
        m_overflowSeen = overflow;
    }

    if (m_count == m_reports.size())
        Forget(m_reports[m_first].atUs + 1);
    m_reports[(m_first + m_count) % m_reports.size()] = sample;
    ++m_count;
    Forget(arrivalUs - std::max(kWindowUs, kSteadySpanUs));
    m_originUs = Estimate();
}

LONGLONG CCaptureClock::EarliestAgeOrigin() const
{
    LONGLONG earliest = kNoAge;
    for (size_t i = 0; i < m_count; ++i) {
        const LONGLONG origin = m_reports[(m_first + i) % m_reports.size()].ageOriginUs;
        if (origin != kNoAge)
            earliest = earliest == kNoAge ? origin : std::min(earliest, origin);
    }
    return earliest;
}

// The arrival bound, or the host's ages where they are steady: soon when
// they lie near the bound (a short latency), only after a while when they
// lie far below it (a long one, or a sound server still settling). Reports
// of a gap still being confirmed are left out, so they do not pull it along.
LONGLONG CCaptureClock::Estimate()
{
    const LONGLONG latestUs = m_reports[(m_first + m_count - 1) % m_reports.size()].atUs;
    LONGLONG bound = 0, recentBound = 0;
    bool anyBound = false, anyRecent = false;
    AgeStats soon, late;
    for (size_t i = 0; i < m_count; ++i) {
        const Sample& r = m_reports[(m_first + i) % m_reports.size()];
        if (m_lateReports > 0 && r.atUs >= m_lateSinceUs)
            continue;
        if (r.atUs >= latestUs - kWindowUs) {
            bound = anyBound ? std::min(bound, r.boundUs) : r.boundUs;
            anyBound = true;
        }
        if (r.atUs >= latestUs - kNearSpanUs) {
            recentBound = anyRecent ? std::min(recentBound, r.boundUs) : r.boundUs;
            anyRecent = true;
        }
        if (r.ageOriginUs == kNoAge)
            continue;
        if (r.atUs >= latestUs - kSoonSpanUs)
            soon.Add(r);
        if (r.atUs >= latestUs - kSteadySpanUs)
            late.Add(r);
    }
    if (!anyBound) {
        // Every recent report is part of a late run: the estimate stays, and
        // the time does not count for a later move.
        m_boundAtUs = latestUs;
        return m_originUs;
    }
    // Later arrivals let the estimate move later only as fast as a device's
    // clock can run slow: on a busy machine every callback of a window can
    // come late, which says nothing about the frames.
    bound = std::min(bound, m_boundOriginUs + LONGLONG(double(latestUs - m_boundAtUs) * kLargestSkew));
    m_boundOriginUs = bound;
    m_boundAtUs = latestUs;
    if (!anyRecent)
        recentBound = bound;
    m_usingAges = false;
    LONGLONG age = 0;
    if (soon.IsSteady(latestUs, kSoonSpanUs) && soon.Middle() >= recentBound - kNearBoundUs)
        age = soon.Middle();
    else if (late.IsSteady(latestUs, kSteadySpanUs))
        age = late.Middle();
    else
        return bound;
    m_usingAges = true;
    // Never later than the arrival bound, which moves later only at a slow
    // clock's pace: a sound server's monitor gives ages that are too young
    // (some say a buffer was taken after its callback came), and clamped by
    // the latest arrivals alone they would follow a while of late callbacks.
    return std::min(age, bound);
}

void CCaptureClock::AgeStats::Add(const Sample& r)
{
    low = count ? std::min(low, r.ageOriginUs) : r.ageOriginUs;
    high = count ? std::max(high, r.ageOriginUs) : r.ageOriginUs;
    earliestAtUs = count ? std::min(earliestAtUs, r.atUs) : r.atUs;
    ++count;
}

bool CCaptureClock::AgeStats::IsSteady(LONGLONG latestUs, LONGLONG spanUs) const
{
    return count >= kSteadyReports && latestUs - earliestAtUs >= spanUs * 9 / 10 && high - low <= kSteadySpreadUs;
}
