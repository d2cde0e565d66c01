#pragma once
// The date group of a recording: the caption of the group row it stands
// under ("Today", a weekday, "Last Week", "%d Weeks Ago", a month, a year)
// and the key that orders the groups, smaller keys first, so that newer
// dates come first.
//
//   later than now                      "Back to the Future"   0
//   another year                        "2013 Year"            (2100 - year) * 365
//   same year, another month            "March"                37 + 30 * (12 - month)
//   same month, today                   "Today"                0
//   same month, earlier this week       "Monday"               8 - weekday (Sunday 1)
//   same month, before this week        "Last Week"            weeks * 7 + 8
//                                       "3 Weeks Ago"
//   a time that is not a valid date     "Invalid DateTime"     2101 * 365
//
// The month keys start above the largest week key (4 weeks: 36), so that a
// month's weeks always stand above the previous month.
//
// Plain functions of local time; any thread.

#include <wx/string.h>

#include "platform/object/time_value.h"

// The caption and key of a recording made at `date`, seen at `now`.
wxString GetDateGroupCaption(CTime date, CTime now, int* key);

// Whether the two times fall on the same local calendar day.
bool IsSameLocalDate(CTime a, CTime b);
