// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/http/DownloadLimits.h"
#include "platform/http/DownloadRules.h"
#include "platform/http/SpeedFloor.h"
#include "platform/os/SystemError.h"

#include <QByteArray>
#include <QString>

#include <chrono>

namespace os {
class AppendFile;
}

// One request of a download on libcurl: sends the GET (with a Range when the
// partial file has bytes), writes the body into the partial file as it
// arrives and reports how it ended. The callbacks never throw through
// libcurl; they record why they stopped the transfer instead.
class CurlRequest
{
public:
    using Clock = std::chrono::steady_clock;

    // file: the partial file, open; offset: its size now; deadline: the end of
    // the whole download's time.
    CurlRequest(os::AppendFile& file, qint64 offset, const DownloadLimits& limits, Clock::time_point deadline);
    CurlRequest(const CurlRequest&) = delete;
    CurlRequest& operator=(const CurlRequest&) = delete;

    DownloadRules::RequestEnd perform(const QByteArray& url);

    // The address of a 302, resolved against the request's.
    const QByteArray& location() const { return m_location; }
    // The system's error of the failed write or truncation, when the end is Stop::File.
    os::SystemError fileError() const { return m_fileError; }
    // The system's or libcurl's words for a failed connection.
    const QString& networkDetail() const { return m_networkDetail; }
    // A Content-Length above the cap, -1 otherwise.
    qint64 announcedLength() const { return m_announced; }

    static void initialiseLibrary();

private:
    // libcurl's callbacks, in the source file so that this header needs no curl types.
    friend struct CurlCallbacks;

    bool progress();
    bool header(const QByteArray& line);
    bool headerBlockDone();
    bool body(const char* data, size_t length);
    void received(size_t length);

    os::AppendFile& m_file;
    const qint64 m_offset;
    const DownloadLimits m_limits;
    const Clock::time_point m_deadline;
    void* m_curl = nullptr;
    DownloadRules::Stop m_stop = DownloadRules::Stop::None;
    os::SystemError m_fileError;
    bool m_connected = false;
    Clock::time_point m_connectedAt;
    Clock::time_point m_lastActivity = Clock::now();
    qint64 m_receivedBytes = 0; // headers and bodies, for the speed floor
    SpeedFloor m_floor;
    bool m_headersDone = false;
    long m_status = 0;
    bool m_hasLocation = false;
    qint64 m_contentLength = -1;
    qint64 m_announced = -1;
    qint64 m_rangeStart = -1;
    qint64 m_rangeEnd = -1;
    qint64 m_rangeTotal = -1;
    DownloadRules::BodyPlan m_plan = DownloadRules::BodyPlan::Discard;
    qint64 m_bodyBytes = 0;
    QByteArray m_location;
    QString m_networkDetail;
};
