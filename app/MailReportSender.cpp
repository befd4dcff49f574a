// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/MailReportSender.h"

#include "data_module/ConfigAdmin.h"
#include "report/UpdateReport.h"

// Holds the mail sender, the configuration and the built-in values by reference, so all three must
// outlive it.
MailReportSender::MailReportSender(TMailSender& mail, const TConfigAdmin& config, const BuiltInValues& builtIn,
                                   std::function<QDateTime()> now)
    : m_mail(mail), m_config(config), m_builtIn(builtIn), m_now(std::move(now))
{
}

void MailReportSender::send(const ReportValues& values)
{
    // Contacts and SMTP switches are copied from the configuration at each send, so changes made
    // to it before a send are used.
    ReportMailSettings settings;
    settings.Email1 = m_config.Email1;
    settings.Email2 = m_config.Email2;
    settings.Email3 = m_config.Email3;
    settings.Contato1 = m_config.Contato1;
    settings.Contato2 = m_config.Contato2;
    settings.Contato3 = m_config.Contato3;
    settings.PortaSmtp = m_config.PortaSmtp;
    settings.Ssl = m_config.Ssl;
    settings.Tls = m_config.Tls;
    // The clock is read when the report goes out, not when the sender was built.
    SendUpdateReport(m_mail, settings, m_builtIn, values, m_now());
}
