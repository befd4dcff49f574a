// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QString>

// What the run does with the table folder: empty it, fetch the state's table
// file into it, name that file, and archive it at the end. TableFolder does it
// on disk; the run's fast tests put a stand-in here.
class TableFolderSteps
{
public:
    virtual ~TableFolderSteps() = default;

    virtual QString tableFilePath() const = 0;
    // Raises EFileError for the first file that cannot be deleted.
    virtual void CleanTableFolder() = 0;
    // False when the fetch failed and has shown its own message; the run then
    // ends at once.
    virtual bool FetchTableFile() = 0;
    // Why the last fetch left no table file, in the store's words; empty when
    // it stored one.
    virtual QString downloadFailure() const = 0;
    // Never raises: a file that cannot be archived stays where it is.
    virtual void ArchiveTableFile(const QDateTime& now) = 0;
};
