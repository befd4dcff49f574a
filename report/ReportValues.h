// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// What the report prints of one import run: the texts the import window shows
// in its labels (start, end, elapsed, record count, last stored index), the
// machine identity, the table version and the store's name.
struct ReportValues
{
    QString startTime;     // caption of label5
    QString endTime;       // caption of label4
    QString elapsed;       // caption of label6
    QString totalRecords;  // caption of Label9
    QString lastIndex;     // caption of Label11
    QString localIdentity; // TImportRun::LocalIdentity
    QString versaoArquivo; // the reader's VersaoArquivo
    QString storeName;     // nome of the store configuration
};
