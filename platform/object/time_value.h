#pragma once
// CTime: a point in time as signed 64-bit seconds since 1970-01-01 00:00 UTC,
// and CTimeSpan, a difference of two. Plain values, usable from any thread.

#include <wx/string.h>

#include "platform/core/types.h"

class CTimeSpan {
public:
    constexpr CTimeSpan() = default;
    constexpr explicit CTimeSpan(LONGLONG seconds) : m_span(seconds) {}
    constexpr CTimeSpan(LONG days, int hours, int minutes, int seconds)
        : m_span(((static_cast<LONGLONG>(days) * 24 + hours) * 60 + minutes) * 60 + seconds) {}

    constexpr LONGLONG GetTotalSeconds() const { return m_span; }
    constexpr LONGLONG GetDays() const { return m_span / 86400; }
    constexpr LONGLONG GetTotalHours() const { return m_span / 3600; }
    constexpr LONGLONG GetTotalMinutes() const { return m_span / 60; }
    constexpr int GetHours() const { return static_cast<int>(m_span / 3600 % 24); }
    constexpr int GetMinutes() const { return static_cast<int>(m_span / 60 % 60); }
    constexpr int GetSeconds() const { return static_cast<int>(m_span % 60); }

    friend constexpr auto operator<=>(CTimeSpan, CTimeSpan) = default;
    constexpr CTimeSpan operator+(CTimeSpan o) const { return CTimeSpan(m_span + o.m_span); }
    constexpr CTimeSpan operator-(CTimeSpan o) const { return CTimeSpan(m_span - o.m_span); }

private:
    LONGLONG m_span = 0;
};

class CTime {
public:
    constexpr CTime() = default;
    constexpr CTime(LONGLONG seconds) : m_time(seconds) {}  // NOLINT: implicit like the plain time value it wraps
    // A local date and time (month 1-12, day 1-31); DST is chosen by the system.
    CTime(int year, int month, int day, int hour, int minute, int second);

    static CTime GetCurrentTime();

    constexpr LONGLONG GetTime() const { return m_time; }

    // Parts in local time.
    int GetYear() const;
    int GetMonth() const;
    int GetDay() const;
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;
    int GetDayOfWeek() const;  // 1 = Sunday

    // strftime-style formatting in local time, or in UTC for FormatGmt. An
    // empty text when the time cannot be represented.
    wxString Format(const wxString& format) const;
    wxString FormatGmt(const wxString& format) const;

    friend constexpr auto operator<=>(CTime, CTime) = default;
    constexpr CTimeSpan operator-(CTime o) const { return CTimeSpan(m_time - o.m_time); }
    constexpr CTime operator+(CTimeSpan s) const { return CTime(m_time + s.GetTotalSeconds()); }
    constexpr CTime operator-(CTimeSpan s) const { return CTime(m_time - s.GetTotalSeconds()); }

private:
    LONGLONG m_time = 0;
};
