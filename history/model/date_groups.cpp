#include "history/model/date_groups.h"

#include <cmath>
#include <ctime>

namespace {

constexpr int kDaysInYearKey = 365;
constexpr int kLastYearOfKeys = 2100;
constexpr int kFirstMonthKey = 37;
constexpr int kMonthKeyStep = 30;
constexpr int kFirstWeekKey = 8;
constexpr double kSecondsPerDay = 86400.0;

const char* const kWeekdayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// A time as the local calendar sees it; false when it is not a date the
// calendar can show (years 100 to 9999).
bool ToLocal(CTime time, std::tm* out)
{
    const std::time_t t = static_cast<std::time_t>(time.GetTime());
    if (!::localtime_r(&t, out))
        return false;
    const int year = out->tm_year + 1900;
    return year >= 100 && year <= 9999;
}

// The local wall-clock time as a linear count of seconds, so that days are
// counted as the calendar shows them, whatever the daylight-saving changes.
double WallClockSeconds(std::tm local)
{
    local.tm_isdst = 0;
    return static_cast<double>(::timegm(&local));
}

}  // namespace

wxString GetDateGroupCaption(CTime date, CTime now, int* key)
{
    std::tm d{};
    std::tm n{};
    if (!ToLocal(date, &d) || !ToLocal(now, &n)) {
        *key = (kLastYearOfKeys + 1) * kDaysInYearKey;
        return wxS("Invalid DateTime");
    }
    const double difference = WallClockSeconds(n) - WallClockSeconds(d);
    if (difference < 0) {
        *key = 0;
        return wxS("Back to the Future");
    }
    if (d.tm_year != n.tm_year) {
        *key = (kLastYearOfKeys - (d.tm_year + 1900)) * kDaysInYearKey;
        return date.Format(wxS("%Y Year"));
    }
    if (d.tm_mon != n.tm_mon) {
        *key = kFirstMonthKey + kMonthKeyStep * (12 - (d.tm_mon + 1));
        return date.Format(wxS("%B"));
    }
    // Whole days from the recording to now, the half second rounding a
    // difference that is a whole number of days.
    const long days = static_cast<long>(std::trunc((difference + 0.5) / kSecondsPerDay));
    const int weekdayOfDate = d.tm_wday + 1;
    const int weekdayOfNow = n.tm_wday + 1;
    if (days == 0 && weekdayOfDate == weekdayOfNow) {
        *key = 0;
        return wxS("Today");
    }
    if (days < weekdayOfNow && weekdayOfDate <= weekdayOfNow) {
        *key = 8 - weekdayOfDate;
        return wxString::FromUTF8(kWeekdayNames[weekdayOfDate - 1]);
    }
    const long weeks = days / 7;
    *key = static_cast<int>(weeks * 7 + kFirstWeekKey);
    return weeks <= 1 ? wxString(wxS("Last Week")) : wxString::Format(wxS("%ld Weeks Ago"), weeks);
}

bool IsSameLocalDate(CTime a, CTime b)
{
    std::tm x{};
    std::tm y{};
    const std::time_t ta = static_cast<std::time_t>(a.GetTime());
    const std::time_t tb = static_cast<std::time_t>(b.GetTime());
    if (!::localtime_r(&ta, &x) || !::localtime_r(&tb, &y))
        return false;
    return x.tm_year == y.tm_year && x.tm_mon == y.tm_mon && x.tm_mday == y.tm_mday;
}
