// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/http/DownloadRules.h"

namespace DownloadRules {

using Kind = DownloadOutcome::Kind;

BodyPlan planBody(long status, qint64 resumeOffset, qint64 rangeStart)
{
    switch (status) {
    case 200:
        return resumeOffset == 0 ? BodyPlan::Append : BodyPlan::Restart;
    case 206:
        // Only a range that starts where the partial file ends can continue it.
        return rangeStart == resumeOffset ? BodyPlan::Append : BodyPlan::Reject;
    default:
        // A redirect's or an error's page is never the table; its status is
        // what the log and the store are told.
        return BodyPlan::Discard;
    }
}

Outcome judge(const Answer& answer, int redirectsFollowed)
{
    if (!answer.ended)
        return Outcome::KeepPartial;
    switch (answer.status) {
    case 200:
    case 206:
        // A table cut short must never take the table file's name.
        if (answer.expectedSize >= 0 && answer.partialSize != answer.expectedSize)
            return Outcome::KeepPartial;
        return Outcome::StoreTableFile;
    case 302:
        return answer.hasLocation && redirectsFollowed < kMaxRedirects ? Outcome::FollowRedirect : Outcome::KeepPartial;
    default:
        return Outcome::KeepPartial;
    }
}

qint64 expectedSize(long status, qint64 contentLength, qint64 rangeEnd, qint64 rangeTotal)
{
    if (status == 200)
        return contentLength;
    if (status == 206)
        return rangeTotal >= 0 ? rangeTotal : (rangeEnd >= 0 ? rangeEnd + 1 : -1);
    return -1;
}

Kind classify(const RequestEnd& end, int redirectsFollowed)
{
    switch (end.stop) {
    case Stop::File:
        return Kind::DiskError;
    case Stop::TooLarge:
        return Kind::TooLarge;
    case Stop::Rejected:
        return Kind::RangeRejected;
    case Stop::Overall:
        return Kind::OverallLimit;
    case Stop::TooSlow:
        return Kind::TooSlow;
    case Stop::Silent:
        return end.headersDone ? Kind::Silent : Kind::NoAnswer;
    case Stop::None:
        break;
    }
    switch (end.network) {
    case Network::HostNotFound:
        return Kind::HostNotFound;
    case Network::ConnectFailed:
        return Kind::ConnectFailed;
    case Network::ConnectTimeout:
        return Kind::ConnectTimeout;
    case Network::TimedOut:
        // Only the whole download's limit times a connected transfer out.
        return Kind::OverallLimit;
    case Network::Cut:
        return Kind::Cut;
    case Network::Other:
        return Kind::NetworkError;
    case Network::Ok:
        break;
    }
    const long status = end.answer.status;
    if (status == 302)
        return end.answer.hasLocation && redirectsFollowed >= kMaxRedirects ? Kind::TooManyRedirects
                                                                            : Kind::RedirectWithoutLocation;
    if (status == 200 || status == 206)
        return Kind::Cut; // ended before the length the server announced
    return Kind::HttpStatus;
}

bool keepsPartial(Kind kind, long status, qint64 partialSize)
{
    if (partialSize <= 0 || (status != 200 && status != 206))
        return false;
    switch (kind) {
    case Kind::Silent:
    case Kind::Cut:
    case Kind::TooSlow:
    case Kind::OverallLimit:
    case Kind::NetworkError:
        return true;
    default:
        return false;
    }
}

} // namespace DownloadRules
