// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/http/DownloadLimits.h"

#include <QString>

// How a download ended, with the figures that tell the store's support what
// went wrong: the status, the bytes that came against the bytes announced,
// the limit that was reached.
struct DownloadOutcome
{
    enum class Kind {
        None,                    // no download ran
        Stored,                  // the table file holds the answer's body
        HttpStatus,              // an answer other than 200 or 206
        RedirectWithoutLocation, // a 302 without a usable address
        TooManyRedirects,
        HostNotFound,
        ConnectFailed,  // refused or unreachable
        ConnectTimeout, // no connection within the wait limit
        NoAnswer,       // connected, but no answer within the wait limit
        Silent,         // the answer stopped for the wait limit
        Cut,            // the connection ended before the body was complete
        TooLarge,       // the size cap
        TooSlow,        // under the speed floor for a whole window
        OverallLimit,   // the limit of the whole download
        RangeRejected,  // a resume answered with bytes that do not continue the partial file
        DiskError,      // the partial file could not be written or take the table file's name
        NetworkError,   // any other failure of the connection (TLS, protocol)
    };

    Kind kind = Kind::None;
    QString url;           // the address asked last
    long status = 0;       // the last answer's status, 0 when none came
    qint64 received = 0;   // bytes of the table held in the partial (or table) file
    qint64 expected = -1;  // the size the file should have, -1 when the server did not say
    qint64 announced = -1; // a Content-Length above the size cap
    int redirects = 0;
    QString detail; // the system's or libcurl's own words, where they add something
    DownloadLimits limits;

    bool stored() const { return kind == Kind::Stored; }
    // What happened, in Portuguese, without the address: "o servidor respondeu com o status 404".
    QString text() const;
    // The line the store sees under the reader's message.
    QString failureText() const;
    // The line for the run's log.
    QString logText() const;

    static QString durationText(std::chrono::milliseconds duration);
};
