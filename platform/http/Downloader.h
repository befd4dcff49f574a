// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QtGlobal>

#include <chrono>

// The rules that decide what an HTTP answer does to the table file, apart from
// the sockets so that they can be checked case by case.
namespace DownloadRules {

// A chain of redirects longer than this is treated as a failed download.
inline constexpr int kMaxRedirects = 5;

// A real table is about 2 MB; a body beyond this is a broken server, not a table.
inline constexpr qint64 kMaxBodyBytes = qint64(64) * 1024 * 1024;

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

} // namespace DownloadRules

enum TProtocolo { protHTTP };

// Our stand-in for the component pack's download component: fetches one URL into
// DownloadDest/DownloadNomeArq on the calling thread, by way of a partial file
// "<name>.part" that a later call resumes. Network and HTTP failures raise
// nothing (the table file is simply not there afterwards); file-system failures
// raise EFileError.
class TDownloader
{
public:
    TDownloader();

    TProtocolo Protocolo() const { return m_protocolo; }
    void setProtocolo(TProtocolo protocolo) { m_protocolo = protocolo; }
    const QString& DownloadDest() const { return m_dest; }
    void setDownloadDest(const QString& folder) { m_dest = folder; }
    const QString& DownloadNomeArq() const { return m_name; }
    void setDownloadNomeArq(const QString& name) { m_name = name; }
    const QString& DownloadUrl() const { return m_url; }
    void setDownloadUrl(const QString& url) { m_url = url; }

    // The limit of every network wait: connecting, and each wait for data.
    std::chrono::milliseconds waitLimit() const { return m_waitLimit; }
    void setWaitLimit(std::chrono::milliseconds limit) { m_waitLimit = limit; }
    qint64 maxBodyBytes() const { return m_maxBodyBytes; }
    void setMaxBodyBytes(qint64 bytes) { m_maxBodyBytes = bytes; }

    QString partialFilePath() const;
    QString tableFilePath() const;

    void StartDownload();

private:
    void storeTableFile() const;

    TProtocolo m_protocolo = protHTTP;
    QString m_dest;
    QString m_name;
    QString m_url;
    std::chrono::milliseconds m_waitLimit{90000};
    qint64 m_maxBodyBytes = DownloadRules::kMaxBodyBytes;
};
