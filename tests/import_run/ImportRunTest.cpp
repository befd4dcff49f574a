// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/import_run/ImportRunFixture.h"

#include "import/window/AutoSizeLabel.h"
#include "import/window/FrmImportaarquivoIbpt.h"
#include "platform/core/MessageBoxFlags.h"
#include "platform/core/RunLog.h"
#include "platform/http/DownloadLimits.h"
#include "tests/support/TestPorts.h"

#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

namespace {

// Caption of the information boxes; kTitle captions the error boxes.
const QString kCaption = QStringLiteral("Atenção");
const QString kTitle = QStringLiteral("Atualização de Ibpt");
const unsigned kErrorFlags = MessageBoxFlags::Ok | MessageBoxFlags::IconError;

} // namespace

TEST_F(ImportRunFixture, ACompleteRunReplacesTheTableLogsMailsConfirmsArchivesAndCloses)
{
    serveTable(tableFile(300));
    createSession();
    // Runs while each recorded dialog is open, so it checks the screen state behind every box.
    dialogs.whileOpen = [&](const DialogRecorder::Box&) {
        // The result is on screen while the closing boxes are open.
        EXPECT_TRUE(session->window().isVisible());
        EXPECT_TRUE(session->window().Label7->isVisible());
        EXPECT_FALSE(session->window().label2->isVisible());
    };

    EXPECT_EQ(runImport(), 0);

    // Order matters: the mail confirmation comes before the completion box.
    const QList<DialogRecorder::Box> expected = {
        {QStringLiteral("A Messagem Foi Enviada com Sucesso"), kCaption,
         MessageBoxFlags::Ok | MessageBoxFlags::IconExclamation},
        {QStringLiteral("Concluido com Sucesso\r\n"), kCaption,
         MessageBoxFlags::Ok | MessageBoxFlags::IconInformation | MessageBoxFlags::TopMost},
    };
    EXPECT_EQ(dialogs.boxes, expected);

    // The 300 served records replace the old rows; none of OLD1/OLD2 remains and the earliest
    // expiry is no longer their 2024 date.
    EXPECT_EQ(ibptRows(), 300);
    EXPECT_FALSE(ibptCodes().contains(QStringLiteral("OLD1")));
    EXPECT_EQ(dbs->scalar(dbs->local(), QStringLiteral("select min(datavenc) from ibpt")).toDate(), QDate(2025, 3, 31));
    // A description holding an accent and a ';' must arrive whole in one row, with the store's
    // state and active flag.
    EXPECT_EQ(
        dbs->scalar(dbs->local(), QStringLiteral("select count(*) from ibpt where descricao = 'Produto ação; nº 7' "
                                                 "and vigenciainicio = '01/02/2025' and uf = 'RJ' and Ativa = 'S'"))
            .toInt(),
        1);

    const QList<QVariantList> log = logRows();
    ASSERT_EQ(log.size(), 1);
    // The log row carries the store's name, and both counts equal the served 300 records.
    EXPECT_EQ(log[0][1].toString(), QString::fromUtf8(kStoreName));
    EXPECT_TRUE(log[0][2].toString().contains(QStringLiteral(" - ")));
    EXPECT_EQ(log[0][3].toString(), QStringLiteral("300"));
    EXPECT_EQ(log[0][4].toString(), QStringLiteral("300"));

    // Label9 shows the record count and Label11 one less; with 300 records, 299, and with one
    // record (next test), 0. The report's "Final" shows the same 299 while the log's final column
    // says 300.
    EXPECT_EQ(session->window().Label9->text(), QStringLiteral("300"));
    EXPECT_EQ(session->window().Label11->text(), QStringLiteral("299"));
    EXPECT_EQ(session->window().label1->text(),
              QStringLiteral("Total de Registro para Atulizar 300 / Resgistros Atualizados : 299"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$"))
                    .match(session->window().label6->text())
                    .hasMatch());

    const QList<SmtpTestServer::Message> mails = smtp->messages();
    ASSERT_EQ(mails.size(), 1);
    EXPECT_EQ(mails[0].recipients,
              (QStringList{QStringLiteral("gerencia@qor.test"), QStringLiteral("loja@example.com")}));
    const DeliveredReport report = decodeReport(mails[0].data);
    EXPECT_EQ(report.subject, QStringLiteral("TABELA IBPT ATUALIZADA"));
    EXPECT_EQ(report.html.count(QStringLiteral("<tr style=")), 7);
    EXPECT_TRUE(report.html.contains(QStringLiteral("Versão: 25.1.B</b></p>")));
    EXPECT_TRUE(report.html.contains(QStringLiteral("Inicio : \r\n</th>\r\n<td align='Right'>\r\n300\r\n")));
    EXPECT_TRUE(report.html.contains(QStringLiteral("Final : \r\n</th>\r\n<td align='Right'>\r\n299\r\n")));

    const QStringList files = tableFolderEntries();
    ASSERT_EQ(files.size(), 1);
    // The archived table keeps its name with 14 digits inserted before ".csv", and it is the only
    // file left.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^TabelaIBPTaxRJ\\d{14}\\.csv$")).match(files[0]).hasMatch())
        << files[0].toStdString();
    EXPECT_FALSE(session->window().isVisible());
}

TEST_F(ImportRunFixture, TheWindowStartsTheRunByItselfAfterThreeSeconds)
{
    serveTable(tableFile(1));
    // Without the queued click nothing presses the button, so the import only happens if the
    // window starts it.
    EXPECT_EQ(runImport(false), 0);
    EXPECT_EQ(ibptRows(), 1);
    EXPECT_EQ(session->window().Label9->text(), QStringLiteral("1"));
    EXPECT_EQ(session->window().Label11->text(), QStringLiteral("0"));
    EXPECT_EQ(session->window().label1->text(),
              QStringLiteral("Total de Registro para Atulizar 1 / Resgistros Atualizados : 0"));
    const QList<QVariantList> log = logRows();
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(log[0][3].toString(), QStringLiteral("1"));
    EXPECT_EQ(log[0][4].toString(), QStringLiteral("1"));
    EXPECT_EQ(dialogs.boxes.size(), 2);
}

// A table the check refuses ends the run like an error of the storing step:
// its message in the error dialog, exit code 1, the store's table and the log
// row as they were, and the file left unarchived for whoever looks.
void ImportRunFixture::expectRefused(const QString& what)
{
    // A refused table ends with exit code 1, and its message gets the local table path through %1.
    EXPECT_EQ(runImport(), 1);
    const QString tableFile = programFolder.filePath(QStringLiteral("ibpt/TabelaIBPTaxRJ.csv"));
    const QList<DialogRecorder::Box> expected = {
        {QStringLiteral("Tabela recusada: ") + what.arg(tableFile) +
             QStringLiteral(". A tabela ibpt não foi alterada."),
         kTitle, kErrorFlags},
    };
    EXPECT_EQ(dialogs.boxes, expected);
    // The old rows, in codigo order, must be untouched.
    EXPECT_EQ(ibptCodes(), (QStringList{QStringLiteral("OLD1"), QStringLiteral("OLD2")}));
    const QList<QVariantList> log = logRows();
    ASSERT_EQ(log.size(), 1);
    // The log row was started but its counts never written.
    EXPECT_TRUE(log[0][3].isNull());
    EXPECT_TRUE(log[0][4].isNull());
    // The refused file stays under its download name, not archived.
    EXPECT_EQ(tableFolderEntries(), QStringList{QStringLiteral("TabelaIBPTaxRJ.csv")});
    EXPECT_TRUE(smtp->messages().isEmpty());
    EXPECT_FALSE(session->window().isVisible());
}

TEST_F(ImportRunFixture, AFileWithoutUsableRecordsIsRefused)
{
    // An error page answered with status 200.
    serveTable("<!DOCTYPE html>\r\n<html><body>Servidor em manuten\xe7\xe3o</body></html>\r\n");
    // The whole page counts as one rejected line and no record is valid.
    expectRefused(QStringLiteral("o arquivo \"%1\" não tem nenhum registro válido (1 linhas rejeitadas)"));
}

// The server sends no Content-Length and closes the connection halfway
// through a line: the download cannot tell, the table check can.
TEST_F(ImportRunFixture, ATableCutWithoutALengthIsRefusedByItsLastLine)
{
    const QByteArray whole = tableFile(300);
    HttpTestServer::Answer cut{200, whole.left(whole.indexOf("\r\n10000150;") + 20), {}, false, -1};
    // Without a Content-Length the client cannot detect the short body, leaving the table check to
    // catch it.
    cut.noLength = true;
    http.setAnswer(kTablePath, cut);
    expectRefused(QStringLiteral("a última linha do arquivo \"%1\" (linha 152) tem 4 campos e o cabeçalho tem 13; o "
                                 "arquivo está cortado"));
}

TEST_F(ImportRunFixture, ATableWithJunkInEveryFieldIsRefused)
{
    QByteArray junk = tableFile(0);
    // Each junk line has 13 fields, the header's count, so the field-count check passes and only
    // the value check refuses: 200 of 200 unreadable is 100,00%, above the 1,00% limit.
    for (int i = 0; i < 200; ++i)
        junk += "@@;@@;@@;@@;@@;@@;@@;@@;@@;@@;@@;@@311;@@\r\n";
    serveTable(junk);
    expectRefused(
        QStringLiteral("200 de 200 registros do arquivo \"%1\" (100,00%) têm tipo, alíquota ou data ilegível; "
                       "o limite é 1,00%"));
}

TEST_F(ImportRunFixture, AStoreOutsideTheStateGetsTheGateMessageWithoutADownload)
{
    // Lowercase 'rj' no longer matches the state the program checks, so it stops at the gate
    // before any download.
    dbs->exec(dbs->local(), QStringLiteral("update configuracao set estado = 'rj'"));
    serveTable(tableFile(5));
    EXPECT_EQ(runImport(), 0);
    const QList<DialogRecorder::Box> expected = {
        {QStringLiteral("Tabela em Vigencia\r\n"), kCaption,
         MessageBoxFlags::Ok | MessageBoxFlags::IconInformation | MessageBoxFlags::TopMost},
    };
    EXPECT_EQ(dialogs.boxes, expected);
    EXPECT_TRUE(http.requests().isEmpty());
    // The two old rows stay, yet the test expects one log row.
    EXPECT_EQ(ibptRows(), 2);
    EXPECT_EQ(logRows().size(), 1);
    EXPECT_TRUE(smtp->messages().isEmpty());
}

TEST_F(ImportRunFixture, ADownloadAnswered404FailsOnTheMissingFileAndEndsWithExitCodeOne)
{
    // On error the window is hidden while the taskbar entry stays visible.
    dialogs.whileOpen = [&](const DialogRecorder::Box&) {
        // Hidden window, but the program keeps its taskbar entry.
        EXPECT_FALSE(session->window().isVisible());
        EXPECT_TRUE(taskbar.isVisible());
    };
    // No table is served, so the server answers 404.
    EXPECT_EQ(runImport(), 1);
    ASSERT_EQ(dialogs.boxes.size(), 1);
    const QString tableFile = programFolder.filePath(QStringLiteral("ibpt/TabelaIBPTaxRJ.csv"));
    // The dialog joins the missing-file message and the download's cause with CRLF.
    EXPECT_EQ(dialogs.boxes[0],
              (DialogRecorder::Box{QStringLiteral("Arquivo informado \"%1\" não encontrando!\r\nFalha no download de "
                                                  "%2: o servidor respondeu com o status 404.")
                                       .arg(tableFile, http.url(kTablePath)),
                                   kTitle, kErrorFlags}));
    EXPECT_EQ(ibptCodes(), (QStringList{QStringLiteral("OLD1"), QStringLiteral("OLD2")}));
    const QList<QVariantList> log = logRows();
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0][3].isNull());
    EXPECT_EQ(tableFolderEntries(), QStringList()); // the 404 page is not kept
    EXPECT_FALSE(session->window().isVisible());
}

// A server that answers and then falls silent: the wait limit ends the
// download, the dialog names the cause under the reader's message, and the
// run's log has it with the address.
TEST_F(ImportRunFixture, ADownloadThatStallsNamesItsCauseInTheDialogAndTheLog)
{
    // A file log, so the download's cause can be read back after the run.
    RunLog runLog(programFolder.filePath(QStringLiteral("AtualizaIbpt.log")));
    app.setLog(&runLog);
    http.setAnswer(kTablePath, HttpTestServer::drip(tableFile(300), 1000, 5000));
    createSession();
    // Set after createSession, which builds the downloader; a 1 s wait lets the dripping server
    // trip it.
    DownloadLimits limits;
    limits.wait = std::chrono::seconds(1);
    session->downloader().setLimits(limits);

    EXPECT_EQ(runImport(), 1);
    // The log is detached before runLog, a local, is destroyed while app lives on.
    app.setLog(nullptr);
    // The cause names the wait and the bytes received out of the full size.
    const QString cause =
        QStringLiteral("o servidor parou de enviar dados por 1 s após 0 de %1 bytes").arg(tableFile(300).size());
    ASSERT_EQ(dialogs.boxes.size(), 1);
    EXPECT_EQ(dialogs.boxes[0].text,
              QStringLiteral("Arquivo informado \"%1\" não encontrando!\r\nFalha no download de %2: %3.")
                  .arg(programFolder.filePath(QStringLiteral("ibpt/TabelaIBPTaxRJ.csv")), http.url(kTablePath), cause));
    QFile logFile(runLog.path());
    ASSERT_TRUE(logFile.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(logFile.readAll())
                    .contains(QStringLiteral("download ") + http.url(kTablePath) + QStringLiteral(": ") + cause));
    EXPECT_EQ(ibptCodes(), (QStringList{QStringLiteral("OLD1"), QStringLiteral("OLD2")}));
    const QList<QVariantList> log = logRows();
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0][3].isNull());
    // Nothing is kept from the aborted download.
    EXPECT_EQ(tableFolderEntries(), QStringList());
}

TEST_F(ImportRunFixture, AMailServerThatIsDownLeavesTableAndLogCompleteButNoConfirmationOrArchive)
{
    // Set before runImport, whose createSession writes this port into Admin.ini, so the login
    // meets a refused connection.
    smtpPort = TestPorts::unused();
    serveTable(tableFile(20));
    EXPECT_EQ(runImport(), 1);
    // The mail's error as it was, and what the store needs to know besides.
    EXPECT_EQ(dialogs.boxes, (QList<DialogRecorder::Box>{
                                 {QStringLiteral("SMTP Error: Unable to Login.\r\n111 - Connection refused\r\n\r\n"
                                                 "A tabela ibpt foi atualizada com 20 registros; só o relatório por "
                                                 "e-mail não pôde ser enviado."),
                                  kTitle, kErrorFlags}}));
    // The table and log row are complete, yet the exit code is 1 and the file is not archived.
    EXPECT_EQ(ibptRows(), 20);
    const QList<QVariantList> log = logRows();
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(log[0][3].toString(), QStringLiteral("20"));
    EXPECT_EQ(tableFolderEntries(), (QStringList{QStringLiteral("TabelaIBPTaxRJ.csv")}));
}

// A server that never confirms the end of the message may still have kept
// it: the run sends it again on a new connection at each attempt and, without
// a confirmation, says that only the report failed.
TEST_F(ImportRunFixture, AMailServerThatNeverConfirmsTheMessageEndsTheRunWithTheTableUpdated)
{
    serveTable(tableFile(20));
    createSession();
    // 300 ms timeout appears in the message as "0.3 s".
    session->mailSender().setTimeoutMs(300);
    smtp->stall(QStringLiteral("END"), 10000, 3);
    EXPECT_EQ(runImport(), 1);
    EXPECT_EQ(dialogs.boxes,
              (QList<DialogRecorder::Box>{
                  {QStringLiteral("SMTP Error: Unable to send Mail data.\r\n110 - No reply from the server within 0.3 s"
                                  "\r\n\r\nA tabela ibpt foi atualizada com 20 registros; só o relatório por e-mail "
                                  "não pôde ser enviado."),
                   kTitle, kErrorFlags}}));
    // Three attempts, each a new session, and each message received but never confirmed.
    EXPECT_EQ(smtp->messages().size(), 3);
    EXPECT_EQ(smtp->sessions().size(), 3);
    EXPECT_EQ(ibptRows(), 20);
    const QList<QVariantList> log = logRows();
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(log[0][3].toString(), QStringLiteral("20"));
    EXPECT_EQ(log[0][4].toString(), QStringLiteral("20"));
    EXPECT_EQ(tableFolderEntries(), (QStringList{QStringLiteral("TabelaIBPTaxRJ.csv")}));
}

TEST_F(ImportRunFixture, AFailureInTheMiddleOfTheRefillLeavesTheOldTableWhole)
{
    // A unique key makes the appended duplicate of 10000005 fail inside the refill.
    dbs->exec(dbs->local(), QStringLiteral("alter table ibpt add unique key codigo_unico (codigo)"));
    // 3000 records plus the duplicate give 3001, the count Label9 shows.
    QByteArray file = tableFile(3000);
    file += dataLine(QStringLiteral("10000005"), 0, QStringLiteral("duplicado")) + "\r\n";
    serveTable(file);
    EXPECT_EQ(runImport(), 1);
    ASSERT_EQ(dialogs.boxes.size(), 1);
    EXPECT_TRUE(dialogs.boxes[0].text.contains(QStringLiteral("Duplicate entry '10000005'"))) << dialogs.boxes[0];
    // The old rows survive, so the delete and refill either both happen or neither does.
    EXPECT_EQ(ibptCodes(), (QStringList{QStringLiteral("OLD1"), QStringLiteral("OLD2")}));
    // The result layout and the timings were set; the last index was not.
    EXPECT_EQ(session->window().Label9->text(), QStringLiteral("3001"));
    EXPECT_FALSE(session->window().label4->text().isEmpty());
    EXPECT_TRUE(session->window().Label11->text().isEmpty());
    const QList<QVariantList> log = logRows();
    ASSERT_EQ(log.size(), 1);
    // The failure leaves the log row's counts null.
    EXPECT_TRUE(log[0][3].isNull());
    EXPECT_TRUE(smtp->messages().isEmpty());
}

// While the central server is down the window stays, one error dialog at a
// time; once it is back the next attempt runs the import.
TEST_F(ImportRunFixture, TheCentralServerDownAtTheStartIsRetriedOneDialogAtATime)
{
    serveTable(tableFile(3));
    createSession();
    // Pointing the central connection at an unused port makes the start fail until the good port
    // is restored.
    const int goodPort = dm->MyGerenciamento.port();
    dm->MyGerenciamento.setPort(TestPorts::unused());
    // Only error boxes (kTitle) are checked: the retry timer must be stopped while one is open, so
    // dialogs do not stack.
    dialogs.whileOpen = [&](const DialogRecorder::Box& box) {
        if (box.caption != kTitle)
            return;
        EXPECT_FALSE(session->window().Timer3->isActive());
        EXPECT_TRUE(session->window().isVisible());
        // Once two boxes are recorded the port is restored, so the next attempt succeeds and the
        // run goes on to the mail and completion boxes, four in all.
        if (dialogs.boxes.size() == 2)
            dm->MyGerenciamento.setPort(goodPort);
    };
    EXPECT_EQ(runImport(), 0);
    ASSERT_EQ(dialogs.boxes.size(), 4);
    EXPECT_TRUE(dialogs.boxes[0].text.startsWith(QStringLiteral("Can't connect"))) << dialogs.boxes[0];
    EXPECT_EQ(dialogs.boxes[1].caption, kTitle);
    EXPECT_EQ(dialogs.boxes[2].text, QStringLiteral("A Messagem Foi Enviada com Sucesso"));
    EXPECT_EQ(ibptRows(), 3);
    EXPECT_EQ(logRows().size(), 1);
}

// A table folder that cannot be created: the fetch shows "Erro " and its
// message, the run ends there with the log row started, and the program ends.
TEST_F(ImportRunFixture, AFileErrorInTheFetchIsShownAndEndsTheRun)
{
    serveTable(tableFile(3));
    // A plain file named "ibpt" takes the folder's place, so the folder cannot be created.
    QFile blocker(programFolder.filePath(QStringLiteral("ibpt")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    EXPECT_EQ(runImport(), 1);
    ASSERT_EQ(dialogs.boxes.size(), 1);
    EXPECT_TRUE(dialogs.boxes[0].text.startsWith(QStringLiteral("Erro "))) << dialogs.boxes[0];
    EXPECT_EQ(dialogs.boxes[0].caption, kTitle);
    // This dialog carries only the Ok flag, without the error icon of the other error boxes.
    EXPECT_EQ(dialogs.boxes[0].flags, MessageBoxFlags::Ok);
    // The start button is enabled again after the failure.
    EXPECT_TRUE(session->window().btn1->isEnabled());
    EXPECT_EQ(ibptCodes(), (QStringList{QStringLiteral("OLD1"), QStringLiteral("OLD2")}));
    const QList<QVariantList> log = logRows();
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0][3].isNull());
}
