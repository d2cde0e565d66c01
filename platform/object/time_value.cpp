#include "platform/object/time_value.h"

#include <ctime>
#include <string>

#include "platform/core/text.h"

namespace {

bool ToLocal(LONGLONG t, std::tm* out)
{
    std::time_t tt = static_cast<std::time_t>(t);
    return ::localtime_r(&tt, out) != nullptr;
}

wxString FormatTm(const std::tm& tm, const wxString& format)
{
    if (format.empty())
        return wxString();
    std::string fmt = text::ToUtf8(format);
    // strftime returns 0 both for an empty result and a short buffer: grow a
    // few times, then give up.
    for (size_t size = 256; size <= 65536; size *= 4) {
        std::string buf(size, '\0');
        size_t n = std::strftime(buf.data(), buf.size(), fmt.c_str(), &tm);
        if (n > 0)
            return text::FromUtf8(std::string_view(buf.data(), n));
    }
    return wxString();
}

}  // namespace

CTime::CTime(int year, int month, int day, int hour, int minute, int second)
{
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    m_time = static_cast<LONGLONG>(std::mktime(&tm));
}

CTime CTime::GetCurrentTime()
{
    // The real-time clock itself: time() reads a coarse copy of it that can
    // be a few milliseconds behind, while the file system stamps files from
    // the fine clock, so a file made a moment ago could carry the next second
    // and look made in the future.
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return CTime(static_cast<LONGLONG>(now.tv_sec));
}

#define VANTYRA_LOCAL_PART(name, expr)        \
    int CTime::name() const                   \
    {                                         \
        std::tm tm{};                         \
        return ToLocal(m_time, &tm) ? (expr) : 0; \
    }

VANTYRA_LOCAL_PART(GetYear, tm.tm_year + 1900)
VANTYRA_LOCAL_PART(GetMonth, tm.tm_mon + 1)
VANTYRA_LOCAL_PART(GetDay, tm.tm_mday)
VANTYRA_LOCAL_PART(GetHour, tm.tm_hour)
VANTYRA_LOCAL_PART(GetMinute, tm.tm_min)
VANTYRA_LOCAL_PART(GetSecond, tm.tm_sec)
VANTYRA_LOCAL_PART(GetDayOfWeek, tm.tm_wday + 1)

#undef VANTYRA_LOCAL_PART

wxString CTime::Format(const wxString& format) const
{
    std::tm tm{};
    return ToLocal(m_time, &tm) ? FormatTm(tm, format) : wxString();
}

wxString CTime::FormatGmt(const wxString& format) const
{
    std::tm tm{};
    std::time_t tt = static_cast<std::time_t>(m_time);
    return ::gmtime_r(&tt, &tm) ? FormatTm(tm, format) : wxString();
}
