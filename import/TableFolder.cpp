// SPDX-License-Identifier: GPL-3.0-or-later
#include "import/TableFolder.h"

#include "platform/core/Application.h"
#include "platform/core/Exception.h"
#include "platform/core/FileErrorText.h"
#include "platform/core/OsText.h"
#include "platform/http/Downloader.h"
#include "platform/os/Files.h"

#include <QDir>
#include <QFileInfo>

TableFolder::TableFolder(QString programFolder, Application& app, TDownloader& downloader, QString downloadUrl)
    : m_programFolder(std::move(programFolder)), m_app(app), m_downloader(downloader),
      m_downloadUrl(std::move(downloadUrl))
{
}

QString TableFolder::folderPath() const
{
    return m_programFolder + QStringLiteral("/ibpt");
}

QString TableFolder::tableFilePath() const
{
    return folderPath() + u'/' + kTableFileName;
}

// The stamp puts the local day, month, four-digit year, hour, minute and second, each zero-padded,
// between the base name and the suffix; completeBaseName keeps everything before the last dot.
QString TableFolder::archiveFilePath(const QDateTime& when) const
{
    const QString stamp = when.toLocalTime().toString(QStringLiteral("ddMMyyyyHHmmss"));
    const QFileInfo name(kTableFileName);
    return folderPath() + u'/' + name.completeBaseName() + stamp + u'.' + name.suffix();
}

// Only files directly in the folder are deleted; subfolders and their contents stay. A missing
// folder leaves nothing to clean.
void TableFolder::CleanTableFolder()
{
    const QString folder = folderPath();
    const std::string osFolder = OsText::toOs(folder);
    if (!os::isFolder(osFolder))
        return;
    os::FolderEntries entries;
    // A folder that cannot be listed raises before any file is deleted.
    if (const os::SystemError error = os::listFolder(osFolder, entries); error.failed())
        throw EFileError(fileErrorText(error, folder));
    for (const std::string& name : entries.files) {
        const QString file = folder + u'/' + OsText::fromOs(name);
        if (const os::SystemError error = os::deleteFile(OsText::toOs(file)); error.failed())
            throw EFileError(fileErrorText(error, file));
    }
    // A folder still holding a subfolder stays; the removal's result does not matter.
    if (!entries.hasFolders)
        os::removeFolder(osFolder);
}

bool TableFolder::FetchTableFile()
{
    // Cleared first, so downloadFailure tells only about this fetch.
    m_downloadFailure.clear();
    try {
        // A folder that cannot be made shows up as a partial file that cannot be created.
        QDir().mkpath(folderPath());
        m_downloader.setDownloadDest(folderPath());
        m_downloader.setDownloadNomeArq(kTableFileName);
        m_downloader.setDownloadUrl(m_downloadUrl);
        m_downloader.StartDownload();
    } catch (const Exception& e) {
        // The outcome is logged before the message, even when the setup or the start threw.
        noteDownload();
        m_app.showMessage(QStringLiteral("Erro ") + e.message());
        return false;
    } catch (const std::exception& e) {
        noteDownload();
        m_app.showMessage(QStringLiteral("Erro ") + QString::fromUtf8(e.what()));
        return false;
    }
    // A download that returns without throwing gives true even when it stored nothing; the caller
    // learns that from downloadFailure.
    noteDownload();
    return true;
}

// Logs the downloader's last outcome and keeps its failure text only when nothing was stored, so a
// stored file leaves downloadFailure empty.
void TableFolder::noteDownload()
{
    const DownloadOutcome& outcome = m_downloader.lastOutcome();
    m_app.log(outcome.logText());
    if (!outcome.stored())
        m_downloadFailure = outcome.failureText();
}

// A missing table file leaves nothing to archive. The result of moveNoReplace is ignored, so this
// raises nothing of its own.
void TableFolder::ArchiveTableFile(const QDateTime& now)
{
    const QString table = tableFilePath();
    if (!QFileInfo::exists(table))
        return;
    // On failure the table file keeps its name; the next run's clean-up deletes it.
    os::moveNoReplace(OsText::toOs(table), OsText::toOs(archiveFilePath(now)));
}
