// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// What the report prints of one import run, as texts: the values the import
// window shows (start, end, elapsed, record count, last stored index), the
// machine identity, the table version and the store's name. The run formats
// them from its own state.
struct ReportValues
{
    QString startTime;     // TImportRun::StartTime, long time format
    QString endTime;       // TImportRun::EndTime, long time format
    QString elapsed;       // TImportRun::Elapsed, as a time
    QString totalRecords;  // TImportRun::TotalRecords, general number format
    QString lastIndex;     // TImportRun::LastIndex, general number format
    QString localIdentity; // TImportRun::LocalIdentity
    QString versaoArquivo; // the reader's VersaoArquivo
    QString storeName;     // nome of the store configuration

    bool operator==(const ReportValues&) const = default;
};
