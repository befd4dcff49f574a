// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "report/ReportMailSettings.h"
#include "report/ReportValues.h"

#include <QDateTime>

class TMailSender;
struct BuiltInValues;

// Fills the mail sender with the update report and sends it: the maker's
// mailbox and SMTP server from the built-in values, the store's contacts and
// SMTP switches from the settings. Raises ESmtpError when the mail cannot be
// sent (or an address is unusable); the run lets it reach the error dialog.
void SendUpdateReport(TMailSender& sender, const ReportMailSettings& settings, const BuiltInValues& builtIn,
                      const ReportValues& values, const QDateTime& now);
