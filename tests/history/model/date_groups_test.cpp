// The date groups: every rule at fixed clocks, the edges of weeks, months
// and years, and the order their keys give.

#include <clocale>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "history/model/date_groups.h"

namespace {

// Checks GetDateGroupCaption, which turns a recording's date and the current time into a group
// caption and a sort key, and IsSameLocalDate. Each case pairs a fixed "now" with a date, so the
// weekday, week, month and year rules and their edges give the same result on any day the tests
// run. A third test walks 800 days back from one evening and checks that the keys rise as the
// dates get older. The setlocale call in SetUp runs before every test, so the month names come out
// the same whatever the user's locale.
struct LocalTime {
    // The hour defaults to noon, so a case that gives only a date compares noon with noon and
    // stays clear of midnight.
    int year, month, day, hour = 12, minute = 0, second = 0;
    // The six fields are passed to CTime as they stand, so a case reads as a calendar date and a
    // clock time.
    CTime Get() const { return CTime(year, month, day, hour, minute, second); }
};

struct Case {
    const char* name;
    LocalTime now;
    LocalTime date;
    const char* caption;
    // The sort key that GetDateGroupCaption writes through its last argument. A caption does not
    // fix its key: the two "Last Week" cases expect 8 and 15.
    int key;
};

class DateGroupsTest : public testing::Test {
protected:
    // Month names as the C library gives them without a user locale.
    void SetUp() override { std::setlocale(LC_TIME, "C"); }
};

TEST_F(DateGroupsTest, EveryRuleAtFixedClocks)
{
    // The expected keys follow a pattern. A month gives 37 + 30 * (12 - month), so April is 277
    // and November is 67. A year gives (2100 - year) * 365, so 2023 is 28105. A weekday of the
    // current week gives 8 minus its CTime weekday, counting Sunday as 1, so Tuesday (3) is 5 and
    // Sunday (1) is 7.
    const std::vector<Case> cases = {
        // 2024-04-17 is a Wednesday (weekday 4).
        {"a second later than now", {2024, 4, 17, 12, 0, 0}, {2024, 4, 17, 12, 0, 1}, "Back to the Future", 0},
        {"next year", {2024, 4, 17}, {2025, 1, 1}, "Back to the Future", 0},
        {"earlier today", {2024, 4, 17, 23, 59, 59}, {2024, 4, 17, 0, 0, 0}, "Today", 0},
        {"this very second", {2024, 4, 17}, {2024, 4, 17}, "Today", 0},
        {"yesterday, same week", {2024, 4, 17, 8}, {2024, 4, 16, 20}, "Tuesday", 5},
        {"Sunday of this week", {2024, 4, 17}, {2024, 4, 14}, "Sunday", 7},
        {"the Saturday before", {2024, 4, 17}, {2024, 4, 13}, "Last Week", 8},
        {"Thursday the 11th", {2024, 4, 17}, {2024, 4, 11}, "Last Week", 8},
        {"Monday the 8th", {2024, 4, 17}, {2024, 4, 8}, "Last Week", 15},
        {"20 days old", {2024, 4, 21}, {2024, 4, 1}, "2 Weeks Ago", 22},
        {"On a Monday, the Sunday before", {2024, 4, 15}, {2024, 4, 14}, "Sunday", 7},
        {"On a Sunday, the day before", {2024, 4, 14}, {2024, 4, 13}, "Last Week", 8},
        {"the previous month, on the 2nd", {2024, 5, 2}, {2024, 4, 30}, "April", 37 + 30 * 8},
        {"January", {2024, 4, 17}, {2024, 1, 31}, "January", 37 + 30 * 11},
        {"the 1st of January sees New Year's Eve", {2024, 1, 1, 0, 0, 5}, {2023, 12, 31, 23, 59}, "2023 Year",
         (2100 - 2023) * 365},
        {"an old year", {2024, 4, 17}, {2013, 6, 1}, "2013 Year", (2100 - 2013) * 365},
        {"December 31st, from December 2nd", {2024, 12, 31}, {2024, 12, 2}, "4 Weeks Ago", 36},
        {"December 31st, from November", {2024, 12, 31}, {2024, 11, 30}, "November", 37 + 30},
    };
    for (const Case& c : cases) {
        // The key starts at -1, so a call that never writes it fails the key check rather than
        // passing on a stale value.
        int key = -1;
        EXPECT_EQ(GetDateGroupCaption(c.date.Get(), c.now.Get(), &key).utf8_string(), c.caption) << c.name;
        EXPECT_EQ(key, c.key) << c.name;
    }
}

TEST_F(DateGroupsTest, AnInvalidDateHasItsOwnGroupAtTheEnd)
{
    int key = -1;
    // 2^60 seconds lies tens of billions of years ahead, beyond any year a broken-down time can
    // hold, so the date cannot be placed in a calendar group.
    EXPECT_EQ(GetDateGroupCaption(CTime(LONGLONG{1} << 60), CTime(2024, 4, 17, 12, 0, 0), &key), "Invalid DateTime");
    // 2101 * 365 is larger than (2100 - year) * 365 for every year from 0 on, so the invalid group
    // sorts after every year group.
    EXPECT_EQ(key, 2101 * 365);
}

TEST_F(DateGroupsTest, KeysPutNewerGroupsFirstAcrossMonthAndYearEdges)
{
    // Seen on December 31st: every day of the year, newest first, must give
    // keys that never decrease (as unsigned numbers), whichever rule applies.
    const CTime now = CTime(2024, 12, 31, 18, 0, 0);
    // The keys are compared as unsigned numbers. A key left at -1 would then read as the largest
    // value, and the next real key would fail the check.
    unsigned previous = 0;
    // Going 800 days back from 2024-12-31 reaches October 2022. The walk crosses every weekday,
    // week, month and year rule, including two year edges.
    for (int back = 0; back < 800; ++back) {
        // Whole days are subtracted as seconds, so a daylight-saving change can move the clock
        // time by an hour. Starting at 18:00 means such a shift never changes the date.
        const CTime date = now - CTimeSpan(back, 0, 0, 0);
        int key = -1;
        const wxString caption = GetDateGroupCaption(date, now, &key);
        EXPECT_GE(static_cast<unsigned>(key), previous) << caption << " " << back << " days back";
        previous = static_cast<unsigned>(key);
    }
}

TEST_F(DateGroupsTest, TheDayCheckComparesWholeDates)
{
    const CTime wednesday = CTime(2024, 4, 17, 10, 0, 0);
    EXPECT_TRUE(IsSameLocalDate(wednesday, CTime(2024, 4, 17, 23, 59, 59)));
    EXPECT_FALSE(IsSameLocalDate(wednesday, CTime(2024, 4, 18, 0, 0, 0)));
    // A check that looked only at the weekday would call these two dates equal.
    EXPECT_FALSE(IsSameLocalDate(wednesday, CTime(2024, 4, 24, 10, 0, 0))) << "same weekday, a week later";
}

}  // namespace
