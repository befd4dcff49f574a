// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/UpdateReport.h"

#include "platform/core/BuiltInValues.h"
#include "platform/mail/MailSender.h"
#include "report/ReportBody.h"

void SendUpdateReport(TMailSender& sender, const ReportMailSettings& settings, const BuiltInValues& builtIn,
                      const ReportValues& values, const QDateTime& now)
{
    sender.From = builtIn.mailFrom;
    // The sender name shows the store, as "Loja : " followed by the store's configured name.
    sender.FromName = QStringLiteral("Loja : ") + values.storeName;
    sender.Host = builtIn.smtpHost;
    // The maker's mail host names its accounts "user=domain".
    sender.Username = QString(builtIn.mailFrom).replace(u'@', u'=');
    sender.Password = builtIn.smtpPassword;
    sender.SetSSL = settings.Ssl;
    sender.SetTLS = settings.Tls;
    sender.Subject = QStringLiteral("TABELA IBPT ATUALIZADA");
    sender.Port = settings.PortaSmtp;

    // The fixed report address always comes first, and Email1 is added even when empty; Email2 and
    // Email3 are added only when set.
    sender.AddAddress(builtIn.mailReportTo, QStringLiteral("EMPRESA"));
    sender.AddAddress(settings.Email1, settings.Contato1);
    if (!settings.Email2.isEmpty())
        sender.AddAddress(settings.Email2, settings.Contato2);
    if (!settings.Email3.isEmpty())
        sender.AddAddress(settings.Email3, settings.Contato3);

    sender.IsHTML = true;
    // Clearing first leaves only this report's 74 lines in the body.
    sender.Body.clear();
    sender.Body.append(reportBodyLines(values, now));
    sender.Send();
}
