// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/http/Downloader.h"

#include "platform/core/Exception.h"
#include "platform/core/FileErrorText.h"
#include "platform/core/OsText.h"
#include "platform/http/CurlRequest.h"
#include "platform/http/DownloadRules.h"
#include "platform/os/AppendFile.h"
#include "platform/os/Files.h"

#include <QFile>

#include <cstdint>

using namespace DownloadRules;

TDownloader::TDownloader()
{
    // The curl library is initialised before any CurlRequest this downloader can make.
    CurlRequest::initialiseLibrary();
}

QString TDownloader::tableFilePath() const
{
    return m_dest + u'/' + m_name;
}

QString TDownloader::partialFilePath() const
{
    // The partial file sits beside the table file, so storing it is a rename within one folder.
    return tableFilePath() + QStringLiteral(".part");
}

void TDownloader::StartDownload()
{
    // Resetting first makes lastOutcome describe only this call. Setting the address and limits
    // before anything can raise keeps them in the outcome that failOnFile leaves behind.
    m_outcome = DownloadOutcome{};
    m_outcome.url = m_url;
    m_outcome.limits = m_limits;
    const QString partialPath = partialFilePath();
    // The partial file is opened to append, so bytes kept by an earlier call stay and can be
    // resumed.
    os::AppendFile partial;
    if (const os::SystemError error = partial.open(OsText::toOs(partialPath)); error.failed())
        failOnFile(error.code(), partialPath);

    // One deadline for the whole chain: every redirect and every retry shares the overall limit.
    const auto deadline = CurlRequest::Clock::now() + m_limits.overall;
    QByteArray url = m_url.toUtf8();
    for (int redirects = 0;; ++redirects) {
        std::int64_t size = 0;
        // The size is read again before each request because the previous answer may have appended
        // to the file or restarted it. It becomes that request's resume offset.
        if (const os::SystemError error = partial.size(size); error.failed())
            failOnFile(error.code(), partialPath);
        CurlRequest request(partial, size, m_limits, deadline);
        const RequestEnd end = request.perform(url);
        // After redirects this is the last address asked, which can differ from the configured
        // URL.
        m_outcome.url = QString::fromUtf8(url);
        m_outcome.redirects = redirects;
        m_outcome.status = end.answer.status;
        m_outcome.received = end.answer.partialSize;
        m_outcome.expected = end.answer.expectedSize;
        // A write failure drops the partial file, closing it first, and then raises. The next two
        // lines are not reached because failOnFile never returns.
        if (end.stop == Stop::File) {
            // A disk that is full stays full while the partial file is there.
            partial.close();
            dropPartialFile();
            failOnFile(request.fileError().code(), partialPath);
        }

        switch (judge(end.answer, redirects)) {
        case Outcome::FollowRedirect:
            // judge only follows while fewer than kMaxRedirects were taken; the loop counts this
            // one.
            url = request.location();
            continue;
        case Outcome::KeepPartial:
            // The failure is named, and the announced length and network detail are taken, only
            // when the download stops here.
            m_outcome.kind = classify(end, redirects);
            m_outcome.announced = request.announcedLength();
            m_outcome.detail = request.networkDetail();
            // A partial file that cannot be continued (an error page, an over-cap body, a refused
            // range, or an empty file) is removed so the next call starts from zero.
            if (!keepsPartial(m_outcome.kind, m_outcome.status, m_outcome.received)) {
                partial.close();
                dropPartialFile();
            }
            return;
        case Outcome::StoreTableFile:
            // Closing before the rename flushes the file, and a failed close raises as a disk
            // error.
            if (const os::SystemError error = partial.close(); error.failed())
                failOnFile(error.code(), partialPath);
            try {
                storeTableFile();
            } catch (const EFileError& e) {
                m_outcome.kind = DownloadOutcome::Kind::DiskError;
                m_outcome.detail = e.message();
                throw;
            }
            m_outcome.kind = DownloadOutcome::Kind::Stored;
            return;
        }
    }
}

void TDownloader::failOnFile(int error, const QString& path)
{
    const os::SystemError systemError(error);
    m_outcome.kind = DownloadOutcome::Kind::DiskError;
    // The detail keeps the system's own wording and the path in brackets, for the log. The raised
    // exception carries the user-facing text.
    m_outcome.detail = OsText::fromOs(systemError.text()) + QStringLiteral(" [") + path + u']';
    throw EFileError(fileErrorText(systemError, path));
}

void TDownloader::dropPartialFile() const
{
    // The result is ignored; a partial file already gone is the state that was wanted.
    QFile::remove(partialFilePath());
}

void TDownloader::storeTableFile() const
{
    const QString tablePath = tableFilePath();
    const QString partialPath = partialFilePath();
    const std::string table = OsText::toOs(tablePath);
    // A table file that is absent is not an error; any other failure to delete it stops the store
    // before the rename.
    if (const os::SystemError error = os::deleteFile(table); error.failed() && !error.notFound())
        throw EFileError(QStringLiteral("Não foi possível excluir o arquivo: %1").arg(tablePath));
    // Never over a table file that appeared since it was deleted.
    if (os::moveNoReplace(OsText::toOs(partialPath), table).failed())
        throw EFileError(QStringLiteral("Não foi possível renomear o arquivo: %1 para %2").arg(partialPath, tablePath));
}
