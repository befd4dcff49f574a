// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/http/Downloader.h"

#include <gtest/gtest.h>

using namespace DownloadRules;

TEST(DownloadRules, BodyPlanKeepsOnlyBytesThatContinueThePartialFile)
{
    struct Case
    {
        const char* name;
        long status;
        qint64 resumeOffset;
        qint64 rangeStart;
        BodyPlan plan;
    };
    const Case cases[] = {
        {"200 to a plain GET", 200, 0, -1, BodyPlan::Append},
        {"200 to a Range request: the server sent the whole file", 200, 100, -1, BodyPlan::Restart},
        {"206 continuing the partial file", 206, 100, 100, BodyPlan::Append},
        {"206 starting elsewhere", 206, 100, 0, BodyPlan::Reject},
        {"206 without a Content-Range", 206, 100, -1, BodyPlan::Reject},
        {"302 body", 302, 0, -1, BodyPlan::Discard},
        {"404 page on a fresh download is kept", 404, 0, -1, BodyPlan::Append},
        {"500 page after a resume is not mixed into the table's bytes", 500, 100, -1, BodyPlan::Discard},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(planBody(c.status, c.resumeOffset, c.rangeStart), c.plan);
    }
}

TEST(DownloadRules, OnlyACompleteSuccessfulAnswerBecomesTheTableFile)
{
    struct Case
    {
        const char* name;
        Answer answer;
        int redirectsFollowed;
        Outcome outcome;
    };
    const Case cases[] = {
        {"200 complete", {true, 200, false, 1000, 1000}, 0, Outcome::StoreTableFile},
        {"200 without a length", {true, 200, false, -1, 1000}, 0, Outcome::StoreTableFile},
        {"206 complete", {true, 206, false, 1000, 1000}, 0, Outcome::StoreTableFile},
        {"206 that ends before the file's total", {true, 206, false, 1000, 600}, 0, Outcome::KeepPartial},
        {"200 shorter than its Content-Length", {true, 200, false, 1000, 999}, 0, Outcome::KeepPartial},
        {"200 cut off by the network", {false, 200, false, 1000, 400}, 0, Outcome::KeepPartial},
        {"no answer at all", {false, 0, false, -1, 0}, 0, Outcome::KeepPartial},
        {"404", {true, 404, false, -1, 9}, 0, Outcome::KeepPartial},
        {"500", {true, 500, false, -1, 9}, 0, Outcome::KeepPartial},
        {"416 after a resume past the end", {true, 416, false, -1, 1000}, 0, Outcome::KeepPartial},
        {"302 with a Location", {true, 302, true, -1, 0}, 0, Outcome::FollowRedirect},
        {"fifth 302 in a row", {true, 302, true, -1, 0}, kMaxRedirects - 1, Outcome::FollowRedirect},
        {"sixth 302 in a row", {true, 302, true, -1, 0}, kMaxRedirects, Outcome::KeepPartial},
        {"302 without a Location", {true, 302, false, -1, 0}, 0, Outcome::KeepPartial},
        {"301 is not followed", {true, 301, true, -1, 0}, 0, Outcome::KeepPartial},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(judge(c.answer, c.redirectsFollowed), c.outcome);
    }
}

TEST(DownloadRules, ExpectedSizeComesFromContentLengthOrTheRange)
{
    EXPECT_EQ(expectedSize(200, 1234, -1, -1), 1234);
    EXPECT_EQ(expectedSize(200, -1, -1, -1), -1);
    EXPECT_EQ(expectedSize(206, 900, 999, 2000), 2000);
    EXPECT_EQ(expectedSize(206, 900, 999, -1), 1000); // total given as "*"
    EXPECT_EQ(expectedSize(404, 10, -1, -1), -1);
}
