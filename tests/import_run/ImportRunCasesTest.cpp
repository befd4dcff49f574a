// SPDX-License-Identifier: GPL-3.0-or-later
// The run's endings against a recording view and stand-ins: no server, no
// window, milliseconds per case. The end-to-end paths against real servers are
// in ImportRunTest.cpp.
#include "import/ImportRun.h"
#include "platform/core/Application.h"
#include "platform/core/MessageBoxFlags.h"
#include "platform/core/RunLog.h"
#include "tests/import_run/RecordingImportView.h"
#include "tests/import_run/RunStandIns.h"
#include "tests/import_run/RunTableFile.h"
#include "tests/support/DialogRecorder.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

// Texts print as text in failure messages, not as lists of characters.
void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

// Prints the eight report fields joined by " | ", so a failed comparison shows every value in
// order.
void PrintTo(const ReportValues& v, std::ostream* os)
{
    *os << "ReportValues{"
        << QStringList{v.startTime, v.endTime,       v.elapsed,       v.totalRecords,
                       v.lastIndex, v.localIdentity, v.versaoArquivo, v.storeName}
               .join(QStringLiteral(" | "))
               .toStdString()
        << "}";
}

namespace {

using Outcome = ImportRun::Outcome;
using Captions = QMap<QString, QString>;

// Caption of the run's notices; every error box in the cases carries the application title,
// kTitle, instead.
const QString kCaption = QStringLiteral("Atenção");
const QString kTitle = QStringLiteral("Atualização de Ibpt");
// The local identity the run is given; it appears in the log start call and in the report.
const QString kLocal = QStringLiteral("CAIXA01 - 10.0.0.7");
// Every error box in the cases has these flags and no TopMost, unlike the done and gate boxes.
const unsigned kErrorFlags = MessageBoxFlags::Ok | MessageBoxFlags::IconError;
const DialogRecorder::Box kSentBox{QStringLiteral("A Messagem Foi Enviada com Sucesso"), kCaption,
                                   MessageBoxFlags::Ok | MessageBoxFlags::IconExclamation};
const DialogRecorder::Box kDoneBox{QStringLiteral("Concluido com Sucesso\r\n"), kCaption,
                                   MessageBoxFlags::Ok | MessageBoxFlags::IconInformation | MessageBoxFlags::TopMost};
const DialogRecorder::Box kGateBox{QStringLiteral("Tabela em Vigencia\r\n"), kCaption,
                                   MessageBoxFlags::Ok | MessageBoxFlags::IconInformation | MessageBoxFlags::TopMost};

// One run with its stand-ins. The clock starts at `clockStart` and moves on
// 1.5 s at each reading: the log's start, the start time, the end time and the
// archive read it in that order.
struct Stage
{
    // Sets the title and run log on the application, points the store's record at the shared calls
    // list, and writes into the temporary folder the table the cases expect 3 records from, so an
    // empty arrange step gives a run that completes.
    explicit Stage(QTime clockStart = QTime(9, 59, 59, 999)) : clockStart(clockStart)
    {
        app.setTitle(kTitle);
        app.setLog(&runLog);
        store.calls = &calls;
        folder.path = dir.filePath(QStringLiteral("TabelaIBPTaxRJ.csv"));
        writeTable(tableFile(3));
    }

    // Replaces the whole file because WriteOnly truncates; an arrange step calls it before the run
    // to swap in other content.
    void writeTable(const QByteArray& content)
    {
        QFile f(folder.path);
        f.open(QIODevice::WriteOnly);
        f.write(content);
    }

    // Built on first use, which comes after the case's arrange step, so every setting made there
    // is in place when ImportRun is constructed.
    ImportRun& run()
    {
        if (!m_run) {
            // The clock is 3 Feb 2025 at clockStart plus 1.5 s per earlier reading; readings++
            // counts after use, so the first reading is clockStart itself. From 09:59:59.999 the
            // readings are 09:59:59.999, 10:00:01.499, 10:00:02.999 and 10:00:04.499, which the
            // expected texts show cut to whole seconds.
            m_run = std::make_unique<ImportRun>(ImportRun::Services{
                app, view, store, folder, reader, table, log, report,
                [this] { return QDateTime(QDate(2025, 2, 3), clockStart).addMSecs(1500 * readings++); },
                [] { return kLocal; }, lock,
                [this] {
                    // Each due check is recorded, and due is read at every call rather than when
                    // the run is built.
                    calls << QStringLiteral("due?");
                    return due;
                },
                [this] { return ibpt; }});
        }
        return *m_run;
    }

    // Declared first because runLog's initializer uses dir and members are built in declaration
    // order.
    QTemporaryDir dir;
    RunLog runLog{dir.filePath(QStringLiteral("AtualizaIbpt.log"))};
    QTime clockStart;
    // Clock readings so far; each adds 1.5 s to the next.
    int readings = 0;
    // One ordered record shared by the services built on it, compared whole against each case's
    // expected calls.
    QStringList calls;
    DialogRecorder dialogs;
    // dialogs records every box the application shows, so cases compare the boxes and a callback
    // can act while one is open.
    Application app{dialogs};
    RecordingImportView view;
    StandInStore store;
    StandInFolder folder{calls};
    // A real TIBPTax, so the table file written in the folder is actually parsed during the run.
    TIBPTax reader;
    StandInTable table{calls};
    StandInLog log{calls};
    StandInReport report{calls};
    StandInLock lock{calls};
    // The answer to the due check; false after a wait ends the run as NothingDue.
    bool due = true;
    // The store's table before the run: two rows of an older table.
    StoreTableFigures ibpt{2, QDate(2024, 2, 29)};

private:
    // Declared last, so it is destroyed first, before the services and folder it was built on.
    std::unique_ptr<ImportRun> m_run;
};

// Labels the services record in calls; each case lists them in the order it expects.
const QString kReopen = QStringLiteral("reopen central");
const QString kLock = QStringLiteral("lock");
const QString kDue = QStringLiteral("due?");
const QString kUnlock = QStringLiteral("unlock");
const QString kReadConfig = QStringLiteral("read configuracao");
const QString kClean = QStringLiteral("clean folder");
// Carries the first clock reading, 09:59:59.999, cut to 09:59:59.
const QString kLogStart = QStringLiteral("log start Mercado Teste, 4321, CAIXA01 - 10.0.0.7, 09:59:59");
const QString kFetch = QStringLiteral("fetch");
const QString kOldTable = QStringLiteral("create ibpt_old");
const QString kReplace = QStringLiteral("replace ibpt");
// The first figure is the log row's id, 0 in the case where the row gave none back; then come the
// 3 records and the last index, 2.
const QString kLogComplete = QStringLiteral("log complete 17, 3, 2");
const QString kSend = QStringLiteral("send report");
// The fourth clock reading, 10:00:04.499. A run that stops at the state gate reads no end time, so
// it archives at the third reading, 10:00:02.
const QString kArchive = QStringLiteral("archive at 10:00:04");

// What the window shows for a run that took its start time and then stopped before storing.
const Captions kStarted{{QStringLiteral("start"), QStringLiteral("10:00:01")}};
// Captions of a full three-record run: start and end are the second and third clock readings,
// 10:00:01.499 and 10:00:02.999, whose 1.5 s shows as 00:00:01; the count after 'Atualizados'
// matches lastIndex.
const Captions kStored{
    {QStringLiteral("status"), QStringLiteral("Total de Registro para Atulizar 3 / Resgistros Atualizados : 2")},
    {QStringLiteral("start"), QStringLiteral("10:00:01")},
    {QStringLiteral("end"), QStringLiteral("10:00:02")},
    {QStringLiteral("elapsed"), QStringLiteral("00:00:01")},
    {QStringLiteral("total"), QStringLiteral("3")},
    {QStringLiteral("lastIndex"), QStringLiteral("2")},
};

} // namespace

// Each case arranges a fresh Stage and calls attempt() the given number of times. It then checks
// outcome, exit code, the calls in order, the boxes, the view and its captions, and a run-log line
// when one is given.
TEST(ImportRunCases, EachEndingIsReachedAndLeavesWhatItShould)
{
    struct Case
    {
        const char* name;
        std::function<void(Stage&)> arrange;
        int attempts;
        Outcome outcome;
        int exitCode;
        QStringList calls;
        QList<DialogRecorder::Box> boxes;
        QString view;
        Captions captions;
        // A line the run log must hold, when not empty.
        QString logged = {};
    };
    // When storing fails at row 1, the status ends at 0 instead of 2 and no lastIndex caption
    // appears, while start, end, elapsed and total are still shown.
    Captions storingFailed = kStored;
    storingFailed.remove(QStringLiteral("lastIndex"));
    storingFailed[QStringLiteral("status")] =
        QStringLiteral("Total de Registro para Atulizar 3 / Resgistros Atualizados : 0");
    // A database error used by two cases; the box adds a full stop after it.
    const QString dbError = QStringLiteral("Lost connection to server during query");
    // Every stage has a table file of its own, which the boxes show as <arquivo>.
    auto refused = [](const QString& what) {
        return QStringLiteral("Tabela recusada: ") + what.arg(QStringLiteral("<arquivo>")) +
               QStringLiteral(". A tabela ibpt não foi alterada.");
    };

    // Across the cases, every call list with kClean ends with kUnlock; the nothing-due case
    // unlocks right after kDue and the Busy case never unlocks. The view shows button off exactly
    // when kOldTable was called, and result layout exactly when kReplace was. Exit code 1 goes
    // with Failed and FetchFailed only.
    const Case cases[] = {
        {"complete",
         [](Stage&) {},
         1,
         Outcome::Completed,
         0,
         {kReopen, kLock, kDue, kClean, kLogStart, kFetch, kOldTable, kReplace, kReopen, kLogComplete, kSend, kArchive,
          kUnlock},
         {kSentBox, kDoneBox},
         QStringLiteral("closed, button off, result layout, timer off"),
         kStored},
        {"central server down at the first attempt, back at the second",
         [](Stage& s) { s.log.reopenFailures = 1; },
         2,
         Outcome::Completed,
         0,
         {kReopen, kReopen, kLock, kDue, kClean, kLogStart, kFetch, kOldTable, kReplace, kReopen, kLogComplete, kSend,
          kArchive, kUnlock},
         {{QStringLiteral("Can't connect to server on '127.0.0.1' (111)"), kTitle, kErrorFlags}, kSentBox, kDoneBox},
         QStringLiteral("closed, button off, result layout, timer off"),
         kStored},
        {"central server down: the timer tries again",
         [](Stage& s) { s.log.reopenFailures = 1; },
         1,
         Outcome::Reconnecting,
         0,
         {kReopen},
         {{QStringLiteral("Can't connect to server on '127.0.0.1' (111)"), kTitle, kErrorFlags}},
         QStringLiteral("shown, button on, compact layout, timer on"),
         {}},
        {"table folder cannot be emptied",
         [](Stage& s) { s.folder.cleanError = QStringLiteral("Permission denied\r\n[/x/ibpt/a.csv]"); },
         1,
         Outcome::Failed,
         1,
         {kReopen, kLock, kDue, kClean, kUnlock},
         {{QStringLiteral("Permission denied\r\n[/x/ibpt/a.csv]."), kTitle, kErrorFlags}},
         QStringLiteral("closed, button on, compact layout, timer off"),
         {}},
        {"log row cannot be inserted",
         [&](Stage& s) { s.log.insertError = dbError; },
         1,
         Outcome::Failed,
         1,
         {kReopen, kLock, kDue, kClean, kLogStart, kUnlock},
         {{dbError + u'.', kTitle, kErrorFlags}},
         QStringLiteral("closed, button on, compact layout, timer off"),
         {}},
        {"fetch failed (it showed its own message)",
         [](Stage& s) { s.folder.fetchResult = false; },
         1,
         Outcome::FetchFailed,
         1,
         {kReopen, kLock, kDue, kClean, kLogStart, kFetch, kUnlock},
         {},
         QStringLiteral("closed, button on, compact layout, timer off"),
         {}},
        {"no table file (a download that failed at the network or HTTP level)",
         [](Stage& s) {
             // A path in a folder that does not exist, so the file is absent; the folder's failure
             // text follows the not-found message after a line break.
             s.folder.path = QStringLiteral("/nonexistent/ibpt/TabelaIBPTaxRJ.csv");
             s.folder.failure = QStringLiteral("Falha no download de http://ibpt.example/ibpt/TabelaIBPTaxRJ.csv: o "
                                               "servidor respondeu com o status 404.");
         },
         1,
         Outcome::Failed,
         1,
         {kReopen, kLock, kDue, kClean, kLogStart, kFetch, kOldTable, kUnlock},
         {{QStringLiteral("Arquivo informado \"<arquivo>\" não encontrando!\r\nFalha no download de "
                          "http://ibpt.example/ibpt/TabelaIBPTaxRJ.csv: o servidor respondeu com o status 404."),
           kTitle, kErrorFlags}},
         QStringLiteral("closed, button off, compact layout, timer off"),
         kStarted},
        {"no usable record: refused, the old table kept, the file not archived",
         [](Stage& s) { s.writeTable("codigo;ex;tipo;descricao\r\nonly;three;\r\n"); },
         1,
         Outcome::Failed,
         1,
         {kReopen, kLock, kDue, kClean, kLogStart, kFetch, kOldTable, kUnlock},
         {{refused(QStringLiteral("o arquivo \"%1\" não tem nenhum registro válido (1 linhas rejeitadas)")), kTitle,
           kErrorFlags}},
         QStringLiteral("closed, button off, compact layout, timer off"),
         kStarted},
        {"a table no newer than the store's: refused with both dates",
         [](Stage& s) {
             // The store's table runs to 31/03/2025, the same end date as the file's, and an equal
             // date is not newer.
             s.ibpt = {2, QDate(2025, 3, 31)};
         },
         1,
         Outcome::Failed,
         1,
         {kReopen, kLock, kDue, kClean, kLogStart, kFetch, kOldTable, kUnlock},
         {{refused(QStringLiteral("a vigência do arquivo \"%1\" termina em 31/03/2025, não depois da tabela ibpt "
                                  "atual, que vence em 31/03/2025")),
           kTitle, kErrorFlags}},
         QStringLiteral("closed, button off, compact layout, timer off"),
         kStarted},
        {"a table of fewer than half the store's rows: refused with both counts",
         [](Stage& s) {
             // Three records against 1000 rows is under half, 500, so the table is refused.
             s.ibpt = {1000, QDate(2024, 2, 29)};
         },
         1,
         Outcome::Failed,
         1,
         {kReopen, kLock, kDue, kClean, kLogStart, kFetch, kOldTable, kUnlock},
         {{refused(QStringLiteral("o arquivo \"%1\" tem 3 registros, menos da metade dos 1000 da tabela ibpt atual")),
           kTitle, kErrorFlags}},
         QStringLiteral("closed, button off, compact layout, timer off"),
         kStarted},
        {"a store outside the state: no fetch, no file read",
         [](Stage& s) {
             // A lowercase state stops this run at the gate before any fetch; removing the file
             // shows the run does not read it.
             s.store.states = {QStringLiteral("rj")};
             QFile::remove(s.folder.path);
         },
         1,
         Outcome::StateGate,
         0,
         {kReopen, kLock, kDue, kClean, kLogStart, kOldTable, QStringLiteral("archive at 10:00:02"), kUnlock},
         {kGateBox},
         QStringLiteral("closed, button off, compact layout, timer off"),
         kStarted},
        {"the state read again at the gate is no longer RJ",
         [](Stage& s) {
             // The state is read three times by the gate, and only the third reading gives SP, so
             // this gate comes after the fetch, as the calls show.
             s.store.states = {QStringLiteral("RJ"), QStringLiteral("RJ"), QStringLiteral("SP")};
         },
         1,
         Outcome::StateGate,
         0,
         {kReopen, kLock, kDue, kClean, kLogStart, kFetch, kOldTable, QStringLiteral("archive at 10:00:02"), kUnlock},
         {kGateBox},
         QStringLiteral("closed, button off, compact layout, timer off"),
         kStarted},
        {"storing failed after the first row",
         [](Stage& s) {
             // Row 0 goes in and row 1 fails with the store's own message, which the box shows
             // unchanged.
             s.table.failAt = 1;
             s.table.failure = QStringLiteral("Duplicate entry '10000001' for key 'codigo_unico'");
         },
         1,
         Outcome::Failed,
         1,
         {kReopen, kLock, kDue, kClean, kLogStart, kFetch, kOldTable, kReplace, kUnlock},
         {{QStringLiteral("Duplicate entry '10000001' for key 'codigo_unico'"), kTitle, kErrorFlags}},
         QStringLiteral("closed, button off, result layout, timer off"),
         storingFailed},
        {"storing threw what is not an exception class",
         [](Stage& s) { s.table.failAt = 1; },
         1,
         Outcome::Failed,
         1,
         {kReopen, kLock, kDue, kClean, kLogStart, kFetch, kOldTable, kReplace, kUnlock},
         {{QStringLiteral("Erro interno inesperado, sem descrição."), kTitle, kErrorFlags}},
         QStringLiteral("closed, button off, result layout, timer off"),
         storingFailed},
        {"log completion failed",
         [&](Stage& s) { s.log.completeError = dbError; },
         1,
         Outcome::Failed,
         1,
         {kReopen, kLock, kDue, kClean, kLogStart, kFetch, kOldTable, kReplace, kReopen, kLogComplete, kUnlock},
         {{dbError + u'.', kTitle, kErrorFlags}},
         QStringLiteral("closed, button off, result layout, timer off"),
         kStored},
        {"report failed",
         [](Stage& s) { s.report.failure = QStringLiteral("SMTP Error: Unable to Login.\r\nConnection refused"); },
         1,
         Outcome::Failed,
         1,
         {kReopen, kLock, kDue, kClean, kLogStart, kFetch, kOldTable, kReplace, kReopen, kLogComplete, kSend, kUnlock},
         {{QStringLiteral("SMTP Error: Unable to Login.\r\nConnection refused\r\n\r\n"
                          "A tabela ibpt foi atualizada com 3 registros; só o relatório por e-mail não pôde ser "
                          "enviado."),
           kTitle, kErrorFlags}},
         QStringLiteral("closed, button off, result layout, timer off"),
         kStored},
        {"the store configuration could not be read at start; it can now",
         [](Stage& s) { s.store.open = false; },
         1,
         Outcome::Completed,
         0,
         {kReopen, kReadConfig, kLock, kDue, kClean, kLogStart, kFetch, kOldTable, kReplace, kReopen, kLogComplete,
          kSend, kArchive, kUnlock},
         {kSentBox, kDoneBox},
         QStringLiteral("closed, button off, result layout, timer off"),
         kStored},
        {"the store configuration still cannot be read",
         [](Stage& s) {
             // The configuration was not read at start, so the run reads it now, and this read
             // fails as well.
             s.store.open = false;
             s.store.readError = QStringLiteral("Table 'loja.configuracao' doesn't exist");
         },
         1,
         Outcome::Failed,
         1,
         {kReopen, kReadConfig},
         {{QStringLiteral("A tabela configuracao da loja não pôde ser lida: Table 'loja.configuracao' doesn't exist."),
           kTitle, kErrorFlags}},
         QStringLiteral("closed, button on, compact layout, timer off"),
         {}},
        {"the store configuration has no row",
         [](Stage& s) { s.store.row = false; },
         1,
         Outcome::Failed,
         1,
         {kReopen},
         {{QStringLiteral("A tabela configuracao da loja não tem nenhuma linha; falta o estado da loja."), kTitle,
           kErrorFlags}},
         QStringLiteral("closed, button on, compact layout, timer off"),
         {}},
        {"the store's state is empty",
         [](Stage& s) { s.store.states = {QString()}; },
         1,
         Outcome::Failed,
         1,
         {kReopen},
         {{QStringLiteral("O estado da loja está vazio na tabela configuracao (controle 1)."), kTitle, kErrorFlags}},
         QStringLiteral("closed, button on, compact layout, timer off"),
         {}},
        {"another copy imported meanwhile: nothing due",
         [](Stage& s) {
             // The lock came only after a wait, and by then nothing is due, so the run unlocks
             // without cleaning the folder.
             s.lock.result = StoreImportLock::Result::TakenAfterWait;
             s.due = false;
         },
         1,
         Outcome::NothingDue,
         0,
         {kReopen, kLock, kDue, kUnlock},
         {},
         QStringLiteral("closed, button on, compact layout, timer off"),
         {},
         QStringLiteral("run: 5 ibpt já foi atualizada por outra importação; nada a fazer")},
        {"another copy's import ended and one is still due",
         [](Stage& s) { s.lock.result = StoreImportLock::Result::TakenAfterWait; },
         1,
         Outcome::Completed,
         0,
         {kReopen, kLock, kDue, kClean, kLogStart, kFetch, kOldTable, kReplace, kReopen, kLogComplete, kSend, kArchive,
          kUnlock},
         {kSentBox, kDoneBox},
         QStringLiteral("closed, button off, result layout, timer off"),
         kStored,
         QStringLiteral("run: 5 outra importação do banco loja estava em andamento; esperou por ela")},
        {"another copy's import outlasts the wait",
         [](Stage& s) { s.lock.result = StoreImportLock::Result::Busy; },
         1,
         Outcome::Failed,
         1,
         {kReopen, kLock, kDue},
         {{QStringLiteral("Outra importação de ibpt no banco loja passou de 600 s sem terminar; nada foi alterado."),
           kTitle, kErrorFlags}},
         QStringLiteral("closed, button on, compact layout, timer off"),
         {}},
        {"the import lock was lost with the store connection before the replacement",
         [](Stage& s) { s.lock.lost = true; },
         1,
         Outcome::Failed,
         1,
         {kReopen, kLock, kDue, kClean, kLogStart, kFetch, kOldTable, kUnlock},
         {{QStringLiteral("A trava da importação do banco loja se perdeu com a conexão ao servidor da loja; ibpt não "
                          "foi alterada."),
           kTitle, kErrorFlags}},
         QStringLiteral("closed, button off, compact layout, timer off"),
         kStarted},
        {"the log row's id did not come back: the counts go into a row of their own",
         [](Stage& s) { s.log.noId = true; },
         1,
         Outcome::Completed,
         0,
         {kReopen, kLock, kDue, kClean, kLogStart, kFetch, kOldTable, kReplace, kReopen,
          QStringLiteral("log complete 0, 3, 2"), kSend, kArchive, kUnlock},
         {kSentBox, kDoneBox},
         QStringLiteral("closed, button off, result layout, timer off"),
         kStored,
         QStringLiteral("run: 6 aviso: ibptatualizado não devolveu o id da nova linha; as contagens irão numa linha "
                        "nova ao final")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh Stage per case, so no call, box, file or clock reading carries over.
        Stage s;
        c.arrange(s);
        // More than one attempt plays the timer firing again after a Reconnecting outcome.
        for (int i = 0; i < c.attempts; ++i)
            s.run().attempt();
        EXPECT_EQ(s.run().outcome(), c.outcome);
        EXPECT_EQ(s.run().exitCode(), c.exitCode);
        EXPECT_EQ(s.calls, c.calls);
        QList<DialogRecorder::Box> boxes = s.dialogs.boxes;
        // Each Stage's table path lies in its own temporary folder, so boxes are compared with it
        // replaced by <arquivo>.
        for (DialogRecorder::Box& box : boxes)
            box.text.replace(s.folder.path, QStringLiteral("<arquivo>"));
        EXPECT_EQ(boxes, c.boxes);
        EXPECT_EQ(s.view.summary(), c.view);
        EXPECT_EQ(s.view.captions, c.captions);
        // The run log is read as UTF-8 and searched for the case's line.
        if (!c.logged.isEmpty()) {
            QFile logFile(s.runLog.path());
            ASSERT_TRUE(logFile.open(QIODevice::ReadOnly));
            EXPECT_TRUE(QString::fromUtf8(logFile.readAll()).contains(c.logged));
        }
    }
}

// The report is formatted from the run's own values, exactly as the window
// shows them; a run across midnight keeps its negative elapsed time.
TEST(ImportRunCases, TheReportCarriesTheValuesTheWindowShows)
{
    struct Case
    {
        const char* name;
        QTime clockStart;
        ReportValues expected;
    };
    const QString store = QStringLiteral("Mercado Teste");
    const QString version = QStringLiteral("25.1.B");
    // Across midnight the clock passes into 4 Feb: start is 23:59:59.499 and end 00:00:00.999, and
    // -23:59:58 matches end minus start as times of day, -86398.5 s, cut toward zero.
    const Case cases[] = {
        {"same day",
         QTime(9, 59, 59, 999),
         {QStringLiteral("10:00:01"), QStringLiteral("10:00:02"), QStringLiteral("00:00:01"), QStringLiteral("3"),
          QStringLiteral("2"), kLocal, version, store}},
        {"across midnight",
         QTime(23, 59, 57, 999),
         {QStringLiteral("23:59:59"), QStringLiteral("00:00:00"), QStringLiteral("-23:59:58"), QStringLiteral("3"),
          QStringLiteral("2"), kLocal, version, store}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stage s(c.clockStart);
        s.run().attempt();
        ASSERT_EQ(s.report.sent.size(), 1);
        EXPECT_EQ(s.report.sent[0], c.expected);
        const Captions& shown = s.view.captions;
        // Compares the sent report with the captions the view recorded, so the report and the
        // window cannot drift apart even if both expected literals changed together.
        EXPECT_EQ(s.report.sent[0], (ReportValues{shown[QStringLiteral("start")], shown[QStringLiteral("end")],
                                                  shown[QStringLiteral("elapsed")], shown[QStringLiteral("total")],
                                                  shown[QStringLiteral("lastIndex")], kLocal, version, store}));
        // After a completed run the state holds the store's state as read, the log row id from
        // StandInLog, and the same totals as the captions.
        const TImportRun& state = s.run().state();
        EXPECT_EQ(state.StoreState, QStringLiteral("RJ"));
        EXPECT_EQ(state.LogId, StandInLog::kLogId);
        EXPECT_EQ(state.LocalIdentity, kLocal);
        EXPECT_EQ(state.TotalRecords, 3);
        EXPECT_EQ(state.LastIndex, 2);
    }
}

// Timer3 is held while a box of the run is open, and a click that arrives
// meanwhile does not start a second run inside the first.
TEST(ImportRunCases, AttemptsNeverNest)
{
    Stage s;
    QStringList timerWhileOpen;
    // Runs while each box is open: it notes whether the timer is active and tries a second attempt
    // from inside the first.
    s.dialogs.whileOpen = [&](const DialogRecorder::Box&) {
        timerWhileOpen << (s.view.timerActive ? QStringLiteral("on") : QStringLiteral("off"));
        // Had this attempt run, the folder would be cleaned twice and more boxes would appear; the
        // expectations below rule out both.
        s.run().attempt();
    };
    s.run().attempt();
    EXPECT_EQ(s.run().outcome(), Outcome::Completed);
    // Only the outer attempt reached the cleaning step.
    EXPECT_EQ(s.calls.count(kClean), 1);
    EXPECT_EQ(s.dialogs.boxes, (QList<DialogRecorder::Box>{kSentBox, kDoneBox}));
    // One entry per open box, and the timer is off for both.
    EXPECT_EQ(timerWhileOpen, (QStringList{QStringLiteral("off"), QStringLiteral("off")}));
}
