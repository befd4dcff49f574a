// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/http/DownloadLimits.h"
#include "platform/http/DownloadOutcome.h"

#include <QString>

#include <chrono>

// Our stand-in for the component pack's download component: fetches one URL into
// DownloadDest/DownloadNomeArq on the calling thread, by way of a partial file
// "<name>.part" that a later call resumes. Network and HTTP failures raise
// nothing (the table file is simply not there afterwards, and lastOutcome()
// says why); file-system failures raise EFileError. Every transfer is bounded
// by DownloadLimits.
class TDownloader
{
public:
    TDownloader();

    const QString& DownloadDest() const { return m_dest; }
    void setDownloadDest(const QString& folder) { m_dest = folder; }
    const QString& DownloadNomeArq() const { return m_name; }
    void setDownloadNomeArq(const QString& name) { m_name = name; }
    const QString& DownloadUrl() const { return m_url; }
    void setDownloadUrl(const QString& url) { m_url = url; }

    const DownloadLimits& limits() const { return m_limits; }
    void setLimits(const DownloadLimits& limits) { m_limits = limits; }
    // The limit of every network wait: connecting, and each wait for data.
    void setWaitLimit(std::chrono::milliseconds limit) { m_limits.wait = limit; }
    void setMaxBodyBytes(qint64 bytes) { m_limits.maxBodyBytes = bytes; }

    QString partialFilePath() const;
    QString tableFilePath() const;

    void StartDownload();
    // How the last StartDownload ended; also set when it raised.
    const DownloadOutcome& lastOutcome() const { return m_outcome; }

private:
    void storeTableFile() const;
    [[noreturn]] void failOnFile(int error, const QString& path);
    void dropPartialFile() const;

    QString m_dest;
    QString m_name;
    QString m_url;
    DownloadLimits m_limits;
    DownloadOutcome m_outcome;
};
