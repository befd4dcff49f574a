// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/core/BuiltInValues.h"
#include "report/ReportBody.h"
#include "report/ReportMailSettings.h"
#include "report/ReportValues.h"

#include <QByteArray>
#include <QDateTime>
#include <QStringList>

#include <string>
#include <vector>

// Values of a report run shared by the report tests.
namespace ReportMailFixture {

inline BuiltInValues builtIn()
{
    BuiltInValues b;
    b.smtpHost = "127.0.0.1";
    b.mailFrom = "ibpt@qor.test";
    b.mailReportTo = "gerencia@qor.test";
    b.smtpPassword = "TestPass1234";
    return b;
}

inline ReportValues values()
{
    ReportValues v;
    v.startTime = "14:02:11";
    v.endTime = "14:03:40";
    v.elapsed = "00:01:29";
    v.totalRecords = "12873";
    v.lastIndex = "12872";
    v.localIdentity = "CAIXA01 - 192.168.0.10";
    v.versaoArquivo = "24.1.A";
    v.storeName = "Mercado São João";
    return v;
}

inline QDateTime now()
{
    return QDateTime(QDate(2026, 3, 5), QTime(9, 4, 7));
}

// The body text the mail must carry: every line followed by CR LF.
inline QByteArray bodyText()
{
    QString text;
    for (const QString& line : reportBodyLines(values(), now()))
        text += line + "\r\n";
    return text.toUtf8();
}

inline std::vector<std::string> toStd(const QStringList& list)
{
    std::vector<std::string> out;
    for (const QString& s : list)
        out.push_back(s.toStdString());
    return out;
}

} // namespace ReportMailFixture
