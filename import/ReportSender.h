// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "report/ReportValues.h"

// Sends the update report of a completed run. The program's sender mails it
// over SMTP (app/MailReportSender); the run's fast tests record it.
class ReportSender
{
public:
    virtual ~ReportSender() = default;

    // Raises the mail error when the report could not be sent.
    virtual void send(const ReportValues& values) = 0;
};
