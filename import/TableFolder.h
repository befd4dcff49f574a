// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "import/TableFolderSteps.h"

#include <QDateTime>
#include <QString>

class Application;
class TDownloader;

// The table folder "ibpt" beside the program: emptied at the start of every run,
// filled by the download of the state's table file, and left with a stamped
// archive copy of it at the end.
class TableFolder : public TableFolderSteps
{
public:
    TableFolder(QString programFolder, Application& app, TDownloader& downloader, QString downloadUrl);

    static inline const QString kTableFileName = QStringLiteral("TabelaIBPTaxRJ.csv");

    QString folderPath() const;
    QString tableFilePath() const override;
    // The table file's name with ddmmyyyyhhnnss of the local time before its extension.
    QString archiveFilePath(const QDateTime& when) const;

    // Deletes every file directly in the folder and removes the folder when
    // nothing is left; the first file that cannot be deleted raises EFileError.
    void CleanTableFolder() override;
    // Downloads the table file; a file-system failure is shown as "Erro " +
    // message and gives false. Network and HTTP failures give true.
    bool FetchTableFile() override;
    // The status, the time-out or the bytes that came; the fetch writes the
    // same to the run's log.
    QString downloadFailure() const override { return m_downloadFailure; }
    // Renames the table file to its archive name; never overwrites an archive
    // copy and never raises.
    void ArchiveTableFile(const QDateTime& now = QDateTime::currentDateTime()) override;

private:
    void noteDownload();

    QString m_programFolder;
    Application& m_app;
    TDownloader& m_downloader;
    QString m_downloadUrl;
    QString m_downloadFailure;
};
