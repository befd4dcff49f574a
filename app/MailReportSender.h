// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "import/ReportSender.h"

#include <QDateTime>

#include <functional>

class TMailSender;
struct BuiltInValues;
struct TConfigAdmin;

// The run's report sender: the update report mailed through the session's
// mail sender, with the store's contacts and SMTP switches from Admin.ini.
class MailReportSender : public ReportSender
{
public:
    MailReportSender(TMailSender& mail, const TConfigAdmin& config, const BuiltInValues& builtIn,
                     std::function<QDateTime()> now);

    void send(const ReportValues& values) override;

private:
    TMailSender& m_mail;
    const TConfigAdmin& m_config;
    const BuiltInValues& m_builtIn;
    std::function<QDateTime()> m_now;
};
