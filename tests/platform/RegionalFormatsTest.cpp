// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/RegionalFormats.h"
#include "platform/core/OleDate.h"

#include <gtest/gtest.h>

TEST(RegionalFormats, DatesTimesAndNumbersAsABrazilianWindows)
{
    // The short date is day/month/year with leading zeros.
    EXPECT_EQ(RegionalFormats::shortDate(QDate(2024, 3, 5)), QStringLiteral("05/03/2024"));
    // Day 0 of the OLE count is 30/12/1899.
    EXPECT_EQ(RegionalFormats::shortDate(OleDate::toDate(0)), QStringLiteral("30/12/1899"));
    EXPECT_EQ(RegionalFormats::longTime(QTime(7, 8, 9)), QStringLiteral("07:08:09"));
    EXPECT_EQ(RegionalFormats::generalNumber(12097), QStringLiteral("12097"));
    EXPECT_EQ(RegionalFormats::generalNumber(0), QStringLiteral("0"));
    // A large whole number is written in full, with no exponent.
    EXPECT_EQ(RegionalFormats::generalNumber(1234567890123.0), QStringLiteral("1234567890123"));
    // The decimal separator is a comma.
    EXPECT_EQ(RegionalFormats::generalNumber(2.5), QStringLiteral("2,5"));
}

TEST(RegionalFormats, ElapsedKeepsTheSignOfARunAcrossMidnight)
{
    // A time with no date is a fraction of a day. Here 5 s minus 86390 s is -86385 s, which prints
    // as -23:59:45.
    const double start = OleDate::fromTime(QTime(23, 59, 50));
    const double end = OleDate::fromTime(QTime(0, 0, 5));
    EXPECT_EQ(RegionalFormats::elapsed(end - start), QStringLiteral("-23:59:45"));
    EXPECT_EQ(RegionalFormats::elapsed(start - OleDate::fromTime(QTime(23, 58, 0))), QStringLiteral("00:01:50"));
    EXPECT_EQ(RegionalFormats::elapsed(0), QStringLiteral("00:00:00"));
}

TEST(OleDate, CountsDaysFromTheEndOf1899)
{
    EXPECT_EQ(OleDate::fromDate(QDate(1899, 12, 30)), 0.0);
    // 29 February 2024 is 45351 days after 30 December 1899.
    EXPECT_EQ(OleDate::fromDate(QDate(2024, 2, 29)), 45351.0);
    EXPECT_EQ(OleDate::toDate(45351.75), QDate(2024, 2, 29));
    // The fraction .75 of a day is 18:00.
    EXPECT_EQ(OleDate::toTime(45351.75), QTime(18, 0));
    EXPECT_DOUBLE_EQ(OleDate::fromDateTime(QDateTime(QDate(2024, 2, 29), QTime(12, 0))), 45351.5);
}
