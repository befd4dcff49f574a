// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/http/DownloadOutcome.h"

#include <QtGlobal>

// The rules that decide what an HTTP answer does to the table file and how a
// transfer that ended is named, apart from the sockets so that they can be
// checked case by case.
namespace DownloadRules {

// A chain of redirects longer than this is treated as a failed download.
inline constexpr int kMaxRedirects = 5;

// What happens to an answer's body, decided once its header block is complete.
enum class BodyPlan {
    Append,  // the body continues the partial file
    Restart, // the server sent the whole file: the partial file starts again from empty
    Discard, // the body is read but not kept
    Reject,  // the body cannot continue the partial file: the transfer is abandoned
};

// resumeOffset: size of the partial file when the request was sent (0: plain GET);
// rangeStart: first byte of a 206's Content-Range, -1 when the answer has none.
BodyPlan planBody(long status, qint64 resumeOffset, qint64 rangeStart);

// A finished request as the rules need to see it.
struct Answer
{
    bool ended = false;       // no network failure, time-out, abandonment or cut-off
    long status = 0;          // 0 when no status line arrived
    bool hasLocation = false; // a usable "Location: " address came with it
    qint64 expectedSize = -1; // size the partial file must have reached, -1 when unknown
    qint64 partialSize = 0;   // size the partial file has now
};

enum class Outcome {
    StoreTableFile, // the partial file takes the table file's name
    FollowRedirect, // ask again at the "Location: " address
    KeepPartial,    // nothing more happens; the partial file stays as it is
};

Outcome judge(const Answer& answer, int redirectsFollowed);

// The size the partial file must reach for the answer to be complete, from the
// answer's Content-Length (200) or Content-Range (206); -1 when unknown.
qint64 expectedSize(long status, qint64 contentLength, qint64 rangeEnd, qint64 rangeTotal);

// Why the transfer stopped it itself.
enum class Stop { None, File, TooLarge, Rejected, Silent, TooSlow, Overall };
// What the connection said when it ended.
enum class Network { Ok, HostNotFound, ConnectFailed, ConnectTimeout, TimedOut, Cut, Other };

// One request that ended.
struct RequestEnd
{
    Stop stop = Stop::None;
    Network network = Network::Ok;
    bool headersDone = false; // a final header block arrived
    Answer answer;
};

// The name of a request's end that did not store the table file.
DownloadOutcome::Kind classify(const RequestEnd& end, int redirectsFollowed);

// Whether a partial file is still worth keeping after such an end: only bytes of
// the table that a later request could continue. An error page, a body over the
// cap or a file the disk refused can never become the table file.
bool keepsPartial(DownloadOutcome::Kind kind, long status, qint64 partialSize);

} // namespace DownloadRules
