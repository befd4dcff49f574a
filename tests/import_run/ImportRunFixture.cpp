// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/import_run/ImportRunFixture.h"

#include "import/window/FrmImportaarquivoIbpt.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSqlQuery>
#include <QTimer>

// Path shared by the HTTP test server's answer and the download URL set in SetUp, so a table
// served with serveTable is what the program fetches.
const QString ImportRunFixture::kTablePath = QStringLiteral("/ibpt/TabelaIBPTaxRJ.csv");

void ImportRunFixture::SetUp()
{
    // The state a run starts from: a configuration row naming the store (bound as a parameter so
    // the accented name is stored as given) in 'RJ', two old 'RJ' rows OLD1 and OLD2 that tests
    // expect to survive a failed run, and a central row giving the current table's start date.
    REQUIRE_TEST_DB();
    dbs = std::make_unique<ScratchDatabases>();
    dbs->exec(dbs->local(), QStringLiteral("insert into configuracao values (1, ?, 'RJ', 4321)"),
              {QString::fromUtf8(kStoreName)});
    dbs->exec(dbs->local(), QStringLiteral("insert into ibpt (codigo, tipo, descricao, datavenc, uf, Ativa) values "
                                           "('OLD1', 0, 'antigo', '2024-02-29', 'RJ', 'S'), "
                                           "('OLD2', 0, 'antigo', '2024-02-29', 'RJ', 'S')"));
    dbs->exec(dbs->central(), QStringLiteral("insert into ibptvigente (datavigencia) values ('2025-01-20')"));

    // The SMTP server requires login with the program's compiled-in password, so only the
    // credentials the program builds in can log in.
    SmtpTestServer::Options options;
    options.authMechanisms = {QStringLiteral("PLAIN"), QStringLiteral("LOGIN")};
    options.user = QStringLiteral("ibpt=qor.test");
    options.password = BuiltInValues::compiled().smtpPassword;
    smtp = std::make_unique<SmtpTestServer>(options);
    smtpPort = smtp->port();

    // A copy of the compiled values, redirected to the local web and mail servers, is what
    // createSession hands to the data module and session.
    builtIn = BuiltInValues::compiled();
    builtIn.downloadUrl = http.url(kTablePath);
    builtIn.smtpHost = QStringLiteral("127.0.0.1");
    app.setTitle(QStringLiteral("Atualização de Ibpt"));
}

void ImportRunFixture::TearDown()
{
    // The session goes before the data module because it was built from *dm.
    session.reset();
    dm.reset();
}

void ImportRunFixture::serveTable(const QByteArray& content)
{
    http.setAnswer(kTablePath, HttpTestServer::file(content));
}

void ImportRunFixture::createSession()
{
    QFile ini(programFolder.filePath(QStringLiteral("Admin.ini")));
    // The ini is written only when absent, so tests that set smtpPort must do so before the first
    // createSession; later calls keep the first file.
    if (!ini.exists()) {
        ini.open(QIODevice::WriteOnly);
        ini.write(dbs->adminIni(smtpPort).toUtf8());
        ini.close();
    }
    dm = std::make_unique<TDM>(app, builtIn, programFolder.path());
    dm->DataModuleCreate();
    session = std::make_unique<ImportSession>(app, *dm, taskbar, builtIn, programFolder.path());
    session->downloader().setWaitLimit(std::chrono::seconds(5));
    session->mailSender().setTimeoutMs(5000);
}

int ImportRunFixture::runImport(bool startAtOnce)
{
    if (!session)
        createSession();
    // A zero-delay timer fires only once exec() runs the event loop, so the click arrives after
    // the window is up; without it the window starts on its own.
    if (startAtOnce)
        QTimer::singleShot(0, session->window().btn1, &QPushButton::click);
    return session->exec();
}

int ImportRunFixture::ibptRows()
{
    return dbs->scalar(dbs->local(), QStringLiteral("select count(*) from ibpt")).toInt();
}

QStringList ImportRunFixture::ibptCodes()
{
    QStringList codes;
    QSqlQuery q = dbs->exec(dbs->local(), QStringLiteral("select codigo from ibpt order by codigo"));
    while (q.next())
        codes << q.value(0).toString();
    return codes;
}

QList<QVariantList> ImportRunFixture::logRows()
{
    QList<QVariantList> rows;
    QSqlQuery q = dbs->exec(dbs->central(),
                            QStringLiteral("select id, filial, local, inicio, final from ibptatualizado order by id"));
    while (q.next())
        rows.append({q.value(0), q.value(1), q.value(2), q.value(3), q.value(4)});
    return rows;
}

QStringList ImportRunFixture::tableFolderEntries()
{
    // Files only, sorted by name; a missing folder, or a plain file in its place, gives an empty
    // list.
    return QDir(programFolder.filePath(QStringLiteral("ibpt"))).entryList(QDir::Files, QDir::Name);
}

DeliveredReport decodeReport(const QByteArray& message)
{
    DeliveredReport report;
    const QList<QByteArray> lines = message.split('\n');
    QByteArray base64;
    bool inPart = false;
    bool inBody = false;
    // Lines are trimmed so CRLF endings compare like LF; e.g. "Subject: X\r" gives subject "X"
    // after the 9-character prefix.
    for (QByteArray line : lines) {
        line = line.trimmed();
        if (line.startsWith("Subject: "))
            report.subject = QString::fromUtf8(line.mid(9));
        // Only a text/html part is read: its headers end at the first empty line, then base64
        // lines are joined until an empty line or a "--" boundary; several html parts would be
        // concatenated before decoding.
        if (line.startsWith("Content-Type: text/html"))
            inPart = true;
        else if (inPart && !inBody && line.isEmpty())
            inBody = true;
        else if (inBody && (line.isEmpty() || line.startsWith("--")))
            inPart = inBody = false;
        else if (inBody)
            base64 += line;
    }
    report.html = QString::fromUtf8(QByteArray::fromBase64(base64));
    return report;
}
