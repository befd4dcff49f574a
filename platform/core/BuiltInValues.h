// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The values built into the program: database users and passwords, the SMTP
// server and mailboxes, the download address. They come from the build
// (cache variables IBPT_*); tests and the demo build their own copy pointing at
// servers on 127.0.0.1 and hand it to the code that needs it.
struct BuiltInValues
{
    QString centralDbUser;
    QString centralDbPassword;
    QString localDbUser;
    QString localDbPassword;
    QString downloadUrl;
    QString smtpHost;
    QString mailFrom;
    QString mailReportTo;
    QString smtpPassword;

    // The values this binary was built with; passwords are unscrambled here.
    static BuiltInValues compiled();
};
