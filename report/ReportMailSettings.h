// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The Admin.ini values the report mail needs; the run fills it from
// TConfigAdmin, so this library does not depend on the program's settings.
struct ReportMailSettings
{
    QString Email1;
    QString Email2;
    QString Email3;
    QString Contato1;
    QString Contato2;
    QString Contato3;
    QString PortaSmtp = QStringLiteral("587");
    bool Ssl = false;
    bool Tls = false;
};
