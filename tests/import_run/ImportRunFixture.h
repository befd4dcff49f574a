// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/ImportSession.h"
#include "data_module/DM.h"
#include "platform/core/Application.h"
#include "platform/core/BuiltInValues.h"
#include "platform/shell/TaskbarEntry.h"
#include "tests/import_run/RunTableFile.h"
#include "tests/support/DialogRecorder.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/ScratchDatabases.h"
#include "tests/support/SmtpTestServer.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// A store in "RJ" with an expired tax table, the maker's central database,
// web server and mail server, all real and on 127.0.0.1; the program folder
// with its Admin.ini; the data module and the import window as the program
// builds them, with every dialog recorded.
class ImportRunFixture : public ::testing::Test
{
protected:
    static constexpr const char* kStoreName = "Mercado São João";
    static const QString kTablePath;

    void SetUp() override;
    void TearDown() override;

    void serveTable(const QByteArray& content);
    // Builds the data module and the window, then runs the import to its end.
    int runImport(bool startAtOnce = true);
    void createSession();

    int ibptRows();
    QStringList ibptCodes();
    QList<QVariantList> logRows(); // id, filial, local, inicio, final
    QStringList tableFolderEntries();
    // Runs the import and checks that the table check refused the served file
    // with this message (%1: the table file's path).
    void expectRefused(const QString& what);

    std::unique_ptr<ScratchDatabases> dbs;
    QTemporaryDir programFolder;
    HttpTestServer http;
    std::unique_ptr<SmtpTestServer> smtp;
    BuiltInValues builtIn;
    DialogRecorder dialogs;
    Application app{dialogs};
    TaskbarEntry taskbar{QStringLiteral("Atualização de Ibpt")};
    std::unique_ptr<TDM> dm;
    std::unique_ptr<ImportSession> session;
    int smtpPort = 0;
};

// A report delivered to the test SMTP server, decoded.
struct DeliveredReport
{
    QString subject;
    QString html;
};
DeliveredReport decodeReport(const QByteArray& message);
