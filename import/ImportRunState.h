// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// TImportRun, the state of one import run, one per import window: written by the run,
// read by the update log and the report mail.
struct TImportRun
{
    QString StoreState;
    qint32 LogId = 0;
    QString LocalIdentity;
    double StartTime = 0; // time of day, OLE fraction
    double EndTime = 0;
    double Elapsed = 0; // EndTime - StartTime, not corrected for midnight
    double TotalRecords = 0;
    qint32 CurrentIndex = 0;
    qint32 LastIndex = 0;
    double LastIndexValue = 0; // the same index kept as a double
};
