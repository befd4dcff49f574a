// SPDX-License-Identifier: GPL-3.0-or-later
#include "import/ImportRun.h"

#include "ibpt_reader/IBPTax.h"
#include "import/ImportView.h"
#include "import/ReportSender.h"
#include "import/StoreImportLock.h"
#include "import/StoreValues.h"
#include "import/TableCheck.h"
#include "import/TableFolderSteps.h"
#include "import/TaxTableStore.h"
#include "import/UpdateLogWriter.h"
#include "platform/core/Application.h"
#include "platform/core/DialogPresenter.h"
#include "platform/core/Exception.h"
#include "platform/core/MessageBoxFlags.h"
#include "platform/core/OleDate.h"
#include "platform/core/RegionalFormats.h"

namespace {

const QString kStateWithTable = QStringLiteral("RJ");
const QString kCaption = QStringLiteral("Atenção");

// The run's values as the window shows them and the report prints them. The
// times go through their OLE form and back: a time of day keeps its
// milliseconds exactly on that trip, so the text is that of the clock's time.
QString startTimeText(const TImportRun& run)
{
    return RegionalFormats::longTime(OleDate::toTime(run.StartTime));
}

QString endTimeText(const TImportRun& run)
{
    return RegionalFormats::longTime(OleDate::toTime(run.EndTime));
}

QString elapsedText(const TImportRun& run)
{
    return RegionalFormats::elapsed(run.Elapsed);
}

QString totalRecordsText(const TImportRun& run)
{
    return RegionalFormats::generalNumber(run.TotalRecords);
}

QString lastIndexText(const TImportRun& run)
{
    return RegionalFormats::generalNumber(run.LastIndex);
}

// Added to the mail error when everything but the report is done.
QString reportNotSentNote(const TImportRun& run)
{
    return QStringLiteral("A tabela ibpt foi atualizada com %1 %2; só o relatório por e-mail não pôde ser enviado")
        .arg(totalRecordsText(run), run.TotalRecords == 1 ? QStringLiteral("registro") : QStringLiteral("registros"));
}

QString progressText(double total, int index)
{
    return QStringLiteral("Total de Registro para Atulizar ") + RegionalFormats::generalNumber(total) +
           QStringLiteral(" / Resgistros Atualizados : ") + QString::number(index);
}

} // namespace

ImportRun::ImportRun(Services services) : m_s(std::move(services)) {}

QTime ImportRun::timeOfDay() const
{
    return m_s.now().time();
}

void ImportRun::step(const QString& what)
{
    m_s.app.log(QStringLiteral("run: ") + what);
}

int ImportRun::exitCode() const
{
    return m_outcome == Outcome::Failed || m_outcome == Outcome::FetchFailed ? 1 : 0;
}

ReportValues ImportRun::reportValues() const
{
    return {startTimeText(m_run), endTimeText(m_run),  elapsedText(m_run),         totalRecordsText(m_run),
            lastIndexText(m_run), m_run.LocalIdentity, m_s.reader.VersaoArquivo(), m_s.store.nome()};
}

void ImportRun::attempt()
{
    if (m_attempting)
        return;
    m_attempting = true;
    // Timer3 is held while the run (and any error dialog of it) is in
    // progress, so attempts never nest; after a failed re-connection the next
    // attempt comes three seconds after the dialog was closed.
    const bool timerWasActive = m_s.view.timer3Active();
    m_s.view.stopTimer3();
    m_s.app.guard([this] { btn1Click(); });
    m_attempting = false;

    switch (m_outcome) {
    case Outcome::Reconnecting:
        if (timerWasActive)
            m_s.view.startTimer3();
        break;
    case Outcome::Failed:
    case Outcome::FetchFailed:
        // Unattended: a run that ended early must not leave a hidden process
        // that blocks every later start. The error has been shown; end.
        m_s.app.log(QStringLiteral("run ended early; closing the import window"));
        m_s.view.closeWindow();
        break;
    default:
        break;
    }
}

void ImportRun::btn1Click()
{
    m_outcome = Outcome::Reconnecting;
    step(QStringLiteral("1 re-open central connection"));
    m_s.log.reopenConnection();
    m_outcome = Outcome::Failed;

    m_s.view.stopTimer3();
    m_s.view.hideForRun();
    m_s.view.showTaskbarEntry();

    requireStoreConfiguration();

    // One import per store database: held from here until the run ends,
    // however it ends.
    step(QStringLiteral("5 trava da importação"));
    const StoreImportLock::Result lock = m_s.lock.acquire();
    struct Release
    {
        StoreImportLock* lock;
        ~Release()
        {
            if (lock)
                lock->release();
        }
    } release{lock == StoreImportLock::Result::Busy ? nullptr : &m_s.lock};
    if (!stillDue(lock != StoreImportLock::Result::Taken)) {
        m_outcome = Outcome::NothingDue;
        m_s.view.stopTimer3();
        m_s.view.closeWindow();
        return;
    }
    if (lock == StoreImportLock::Result::Busy)
        throw Exception(QStringLiteral("Outra importação de ibpt no banco %1 passou de %2 s sem terminar; nada foi "
                                       "alterado.")
                            .arg(m_s.lock.database())
                            .arg(m_s.lock.waitSeconds()));

    step(QStringLiteral("5 clean table folder"));
    m_s.folder.CleanTableFolder();

    step(QStringLiteral("6 insert update log row"));
    m_run.LocalIdentity = m_s.localIdentity();
    const std::optional<int> logId =
        m_s.log.insertStart(m_s.store.nome(), m_s.store.codigoqor(), m_run.LocalIdentity, m_s.now());
    // As the log has always worked: without the id the counts go into a row
    // of their own when the run completes.
    m_run.LogId = logId.value_or(0);
    if (!logId)
        step(QStringLiteral("6 aviso: ibptatualizado não devolveu o id da nova linha; as contagens irão numa linha "
                            "nova ao final"));
    step(QStringLiteral("6 log id %1, local %2").arg(m_run.LogId).arg(m_run.LocalIdentity));

    m_run.StoreState = m_s.store.estado();
    const bool stateWithTable = m_run.StoreState == kStateWithTable;
    if (stateWithTable) {
        step(QStringLiteral("7 fetch table file"));
        if (!m_s.folder.FetchTableFile()) {
            m_outcome = Outcome::FetchFailed;
            step(QStringLiteral("7 fetch failed"));
            return;
        }
    } else {
        step(QStringLiteral("7 no fetch for state \"%1\"").arg(m_run.StoreState));
    }

    m_s.view.setButtonEnabled(false);
    m_s.view.showStartTime();
    m_run.StartTime = OleDate::fromTime(timeOfDay());
    m_s.view.setStartTime(startTimeText(m_run));

    step(QStringLiteral("11 create ibpt_old"));
    m_s.table.createOldTable();
    m_run.TotalRecords = 0;

    // A store outside the state has no table file to read: it goes straight
    // to the state gate instead of failing on a file this run never fetched.
    if (stateWithTable)
        readAndCheckTable();

    if (m_s.store.estado() != kStateWithTable) {
        step(QStringLiteral("13 state gate"));
        m_s.app.dialogs().messageBox(QStringLiteral("Tabela em Vigencia\r\n"), kCaption,
                                     MessageBoxFlags::Ok | MessageBoxFlags::IconInformation | MessageBoxFlags::TopMost);
        archiveAndClose(Outcome::StateGate);
        return;
    }

    // The lock goes with the store connection: one that dropped and came back
    // has lost it, and another copy may be replacing the table right now.
    if (!m_s.lock.held())
        throw Exception(QStringLiteral("A trava da importação do banco %1 se perdeu com a conexão ao servidor da loja; "
                                       "ibpt não foi alterada.")
                            .arg(m_s.lock.database()));
    step(QStringLiteral("14 replace local table"));
    m_s.view.suspendTable();
    // The result layout and the timings are set however the storing ended;
    // a failure while setting them must not hide the storing's own error.
    try {
        storeRecords();
    } catch (...) {
        try {
            finishStoring();
        } catch (...) {
        }
        throw;
    }
    finishStoring();
    m_s.view.setLastIndex(lastIndexText(m_run));
    step(QStringLiteral("17 stored %1 of %2 in %3")
             .arg(m_run.LastIndex + 1)
             .arg(totalRecordsText(m_run))
             .arg(elapsedText(m_run)));

    step(QStringLiteral("19 re-open central connection"));
    m_s.log.reopenConnection();
    step(QStringLiteral("20 complete update log row"));
    m_s.log.complete(m_run.LogId, m_run.TotalRecords, m_run.LastIndex);

    step(QStringLiteral("21 send report mail"));
    try {
        m_s.report.send(reportValues());
    } catch (const Exception& e) {
        // The store must not read a mail error as a failed import: its table
        // and the log row are complete, only the report is missing.
        step(QStringLiteral("21 report not sent; table and log row complete"));
        throw Exception(e.message() + QStringLiteral("\r\n\r\n") + reportNotSentNote(m_run));
    }

    step(QStringLiteral("21 report sent"));

    m_s.view.showResult();
    m_s.app.dialogs().messageBox(QStringLiteral("A Messagem Foi Enviada com Sucesso"), kCaption,
                                 MessageBoxFlags::Ok | MessageBoxFlags::IconExclamation);
    m_s.app.dialogs().messageBox(QStringLiteral("Concluido com Sucesso\r\n"), kCaption,
                                 MessageBoxFlags::Ok | MessageBoxFlags::IconInformation | MessageBoxFlags::TopMost);

    step(QStringLiteral("23 boxes confirmed; 24 archive table file"));
    archiveAndClose(Outcome::Completed);
}

void ImportRun::requireStoreConfiguration()
{
    // Without the store's state the run cannot tell which table the store
    // needs; ending here, before the log row, leaves nothing behind.
    step(QStringLiteral("4 confere a configuracao da loja"));
    try {
        m_s.store.openIfClosed();
    } catch (const EDatabaseError& e) {
        throw Exception(QStringLiteral("A tabela configuracao da loja não pôde ser lida: %1").arg(e.message()));
    }
    if (!m_s.store.hasRow())
        throw Exception(QStringLiteral("A tabela configuracao da loja não tem nenhuma linha; falta o estado da loja."));
    if (m_s.store.estado().trimmed().isEmpty())
        throw Exception(QStringLiteral("O estado da loja está vazio na tabela configuracao (controle %1).")
                            .arg(m_s.store.controle()));
}

bool ImportRun::stillDue(bool waited)
{
    if (waited)
        step(QStringLiteral("5 outra importação do banco %1 estava em andamento; esperou por ela")
                 .arg(m_s.lock.database()));
    // Asked even when the lock was free at once: another copy may have ended
    // its import between this copy's update check and now.
    if (!m_s.importDue || m_s.importDue())
        return true;
    step(QStringLiteral("5 ibpt já foi atualizada por outra importação; nada a fazer"));
    return false;
}

void ImportRun::readAndCheckTable()
{
    const QString path = m_s.folder.tableFilePath();
    step(QStringLiteral("12 read table file"));
    try {
        m_s.reader.AbrirTabela(path);
    } catch (const EIBPTax& e) {
        // A download that failed leaves no table file; the reader's message
        // alone would blame a missing local file.
        const QString cause = m_s.folder.downloadFailure();
        if (cause.isEmpty())
            throw;
        throw EIBPTax(e.message() + QStringLiteral("\r\n") + cause);
    }
    const TableCheck::Table table = TableCheck::Table::of(m_s.reader, path);
    const StoreTableFigures store = m_s.storeTableFigures();
    step(QStringLiteral("12 read %1 records, version %2, %3 with a fallback, %4 lines rejected, last line %5 of %6 "
                        "fields; ibpt holds %7 rows, earliest datavenc %8")
             .arg(table.records)
             .arg(m_s.reader.VersaoArquivo())
             .arg(table.figures.recordsWithFallback)
             .arg(table.figures.rejectedLines)
             .arg(table.figures.lastLineFields)
             .arg(table.figures.titleFields)
             .arg(store.rows)
             .arg(store.earliestDatavenc.toString(Qt::ISODate)));
    const TableCheck::Verdict verdict = TableCheck::judge(table, store);
    if (verdict.refused()) {
        step(QStringLiteral("12 table refused"));
        throw ETableRefused(verdict.message);
    }
}

void ImportRun::archiveAndClose(Outcome outcome)
{
    m_s.folder.ArchiveTableFile(m_s.now());
    m_outcome = outcome;
    m_s.view.stopTimer3();
    m_s.view.closeWindow();
}

void ImportRun::storeRecords()
{
    m_s.view.setStatus(QStringLiteral("Atualizando tabela IBPT..."));
    const int count = m_s.reader.Itens().Count();
    m_run.TotalRecords = count;
    if (count == 0)
        return;
    m_lastPaintMs = -1;
    m_paintClock.start();
    m_s.table.replaceContents(m_s.reader,
                              [this, count](int lastStored) { reportProgress(lastStored, lastStored == count - 1); });
}

void ImportRun::reportProgress(int index, bool last)
{
    m_run.CurrentIndex = index;
    m_run.LastIndex = index;
    // Painting is throttled; the last text is always painted, so it is exact.
    const qint64 nowMs = m_paintClock.elapsed();
    if (!last && m_lastPaintMs >= 0 && nowMs - m_lastPaintMs < kProgressPaintMs)
        return;
    m_lastPaintMs = nowMs;
    m_s.view.setStatus(progressText(m_run.TotalRecords, index));
    m_s.view.paintStatus();
    m_s.app.processMessages();
}

void ImportRun::finishStoring()
{
    m_s.view.resumeTable();
    m_s.view.setResultLayout();
    m_run.EndTime = OleDate::fromTime(timeOfDay());
    m_s.view.setEndTime(endTimeText(m_run));
    m_run.Elapsed = m_run.EndTime - m_run.StartTime;
    m_s.view.setElapsed(elapsedText(m_run));
    m_s.view.setTotalRecords(totalRecordsText(m_run));
}
