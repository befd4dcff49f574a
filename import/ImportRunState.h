// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// TImportRun, the state of one import run, one per import window: written only
// by the run, which formats the window's captions and the report from it and
// hands its counts to the update log.
struct TImportRun
{
    QString StoreState;
    qint32 LogId = 0;
    QString LocalIdentity;
    double StartTime = 0; // time of day, OLE fraction
    double EndTime = 0;
    double Elapsed = 0; // EndTime - StartTime, not corrected for midnight
    double TotalRecords = 0;
    qint32 CurrentIndex = 0; // the row last handed over for storing
    qint32 LastIndex = 0;
};
