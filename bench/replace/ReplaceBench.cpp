// SPDX-License-Identifier: GPL-3.0-or-later
// Measures how long replacing the store's `ibpt` takes, against the two
// yardsticks: one autocommitted INSERT per row (how the table used to be
// refilled) and LOAD DATA LOCAL INFILE through the mariadb client (the floor).
// Beside them, for the record: our fill as a server without bulk execution gets
// it (multi-row executes of 100 rows) and the former fill with escaped INSERT
// text. The fast ways take turns in every repetition, so that a busy machine
// weighs on all of them alike.
//
//   bench_replace [--reps N] [--batch N] [--sweep] [--skip-rowwise] TABLEFILE...
// The server comes from IBPT_TEST_DB_PORT and IBPT_TEST_DB_SOCKET (scripts/bench).

#include "bench/replace/FormerFill.h"
#include "bench/support/BenchDatabase.h"
#include "ibpt_reader/IBPTax.h"
#include "import/IbptBulkFill.h"
#include "import/IbptRowMapping.h"
#include "import/LocalTaxTable.h"
#include "platform/core/AnsiText.h"
#include "platform/core/Exception.h"
#include "platform/db/MyConnection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace {

using namespace BenchDatabase;

// The bench's own database and the user it connects as, granted on the test server before any
// table is read.
const QString kDatabase = QStringLiteral("bench_replace");
const QString kUser = QStringLiteral("bench_replace");
const QString kPassword = QStringLiteral("bench-replace-pw");

// Command-line settings; files holds the table files in the order they were given.
struct Options
{
    int reps = 5;
    int batch = LocalTaxTable::kDefaultBatchRows;
    bool sweep = false;
    // Cleared by --skip-rowwise, which leaves out the slow one-INSERT-per-row way.
    bool rowwise = true;
    QStringList files;
};

// A fresh store database whose `ibpt` has the given engine.
void freshDatabase(QSqlDatabase& db, const QString& engine)
{
    // The store database is rebuilt first, then only its `ibpt` is switched to the engine under
    // test.
    freshStoreDatabase(db, kDatabase);
    exec(db, QStringLiteral("ALTER TABLE `%1`.ibpt ENGINE=%2").arg(kDatabase, engine));
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    // Returns the middle value, or the mean of the two middle ones for an even count: {4, 1, 3, 2}
    // sorts to 1, 2, 3, 4 and gives 2.5. The vector must not be empty; parse rejects fewer than
    // one repetition.
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Wall-clock time of work in milliseconds from the nanosecond timer: 2,500,000 ns gives 2.5.
double timeMs(const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e6;
}

double medianMs(int reps, const std::function<void()>& before, const std::function<void()>& work)
{
    std::vector<double> runs;
    for (int i = 0; i < reps; ++i) {
        // The preparation runs before each timed run and stays outside the measured time.
        before();
        runs.push_back(timeMs(work));
    }
    return median(runs);
}

int rowCount(MyConnection& local)
{
    QSqlQuery q = local.exec(QStringLiteral("SELECT COUNT(*) FROM ibpt"));
    // Returns -1 when the count query gives no row, a value that never equals a real row count.
    return q.next() ? q.value(0).toInt() : -1;
}

void expectRows(MyConnection& local, int rows, const char* way)
{
    // Checked after every way, so a way that stores more or fewer rows than the file holds stops
    // the bench with a message naming it.
    const int stored = rowCount(local);
    if (stored != rows)
        fail(QStringLiteral("%1 stored %2 rows, not %3").arg(QLatin1String(way)).arg(stored).arg(rows));
}

// How the table used to be refilled: emptied, then one INSERT per row, each
// committed on its own.
void rowByRow(MyConnection& local, const TIBPTax& reader)
{
    // Emptied first, so the inserts below build the table from nothing.
    local.exec(QStringLiteral("TRUNCATE TABLE ibpt"));
    QSqlQuery insert(local.database());
    // Prepared once and executed per row with new bindings; the sixteen placeholders follow the
    // column list in its order.
    if (!insert.prepare(QStringLiteral("INSERT INTO ibpt (codigo,ex,tipo,descricao,vigenciainicio,vigenciafim,chave,"
                                       "versao,fonte,nacionalfederal,importadosfederal,estadual,municipal,Ativa,uf,"
                                       "datavenc) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)")))
        MyConnection::raise(insert.lastError());
    const IbptHeaderColumns header = IbptRowMapping::headerColumns(reader);
    for (int i = 0; i < reader.Itens().Count(); ++i) {
        const IbptRow r = IbptRowMapping::mapRow(reader.Itens()[i], header);
        const QVariant values[] = {
            r.codigo,    r.ex,     r.tipo,  r.descricao,       r.vigenciainicio,    r.vigenciafim,
            r.chave,     r.versao, r.fonte, r.nacionalfederal, r.importadosfederal, r.estadual,
            r.municipal, r.ativa,  r.uf,    r.datavenc};
        // Binds by position, so the array's order has to follow the column list of the statement.
        for (int c = 0; c < 16; ++c)
            insert.bindValue(c, values[c]);
        if (!insert.exec())
            MyConnection::raise(insert.lastError());
    }
}

// Our fill alone, into a fresh empty copy: the replacement without the
// creation of the copy and the swap, to show which part takes the time. The
// CPU time this process spent in it tells the client's share from the server's.
struct FillTimes
{
    double ms = 0;
    double clientCpuMs = 0;
};

// Creates an empty copy with `ibpt`'s structure, times only the fill into it, then drops it, so
// `ibpt` itself stays as the previous way left it.
FillTimes fillOnlyMs(MyConnection& local, const TIBPTax& reader)
{
    const QString copy = QStringLiteral("ibpt_so_carga");
    local.exec(QStringLiteral("DROP TABLE IF EXISTS `%1`").arg(copy));
    local.exec(QStringLiteral("CREATE TABLE `%1` LIKE ibpt").arg(copy));
    IbptBulkFill fill(local, copy, {});
    const IbptHeaderColumns header = IbptRowMapping::headerColumns(reader);
    // std::clock counts CPU time of the whole process, so time spent waiting for the server adds
    // little to it: half of CLOCKS_PER_SEC ticks gives 500 ms.
    const std::clock_t cpuStart = std::clock();
    const double ms = timeMs([&] { fill.fill(reader.Itens(), header, {}); });
    const double cpuMs = 1000.0 * static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    local.exec(QStringLiteral("DROP TABLE `%1`").arg(copy));
    return {ms, cpuMs};
}

QByteArray tsvField(const QString& text)
{
    QByteArray bytes = AnsiText::encode(text);
    // Backslashes are doubled first, so the backslashes added for tab, newline and carriage return
    // are not doubled again: a tab between a and b becomes the four bytes a, backslash, t, b.
    bytes.replace('\\', "\\\\").replace('\t', "\\t").replace('\n', "\\n").replace('\r', "\\r");
    return bytes;
}

// The same rows as LOAD DATA input: Windows-1252 bytes, tab-separated.
void writeLoadFile(const TIBPTax& reader, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        fail(QStringLiteral("cannot write ") + path);
    const IbptHeaderColumns header = IbptRowMapping::headerColumns(reader);
    QByteArray out;
    for (int i = 0; i < reader.Itens().Count(); ++i) {
        const IbptRow r = IbptRowMapping::mapRow(reader.Itens()[i], header);
        // Fields follow the column list of the LOAD DATA statement; rates use 17 significant
        // digits so that each double reads back unchanged.
        const QByteArrayList fields = {tsvField(r.codigo),
                                       tsvField(r.ex),
                                       QByteArray::number(r.tipo),
                                       tsvField(r.descricao),
                                       tsvField(r.vigenciainicio),
                                       tsvField(r.vigenciafim),
                                       tsvField(r.chave),
                                       tsvField(r.versao),
                                       tsvField(r.fonte),
                                       QByteArray::number(r.nacionalfederal, 'g', 17),
                                       QByteArray::number(r.importadosfederal, 'g', 17),
                                       QByteArray::number(r.estadual, 'g', 17),
                                       QByteArray::number(r.municipal, 'g', 17),
                                       tsvField(r.ativa),
                                       tsvField(r.uf),
                                       r.datavenc.toString(Qt::ISODate).toLatin1()};
        out += fields.join('\t');
        out += '\n';
    }
    // The whole file is built in memory and written in one call.
    file.write(out);
}

void loadData(const QString& path)
{
    // Emptying and loading go to the client as one -e script of two statements. MariaDB's latin1
    // is Windows-1252, the encoding the file is written in.
    const QString sql = QStringLiteral("TRUNCATE TABLE ibpt; LOAD DATA LOCAL INFILE '%1' INTO TABLE ibpt CHARACTER SET "
                                       "latin1 (codigo,ex,tipo,descricao,vigenciainicio,vigenciafim,chave,versao,"
                                       "fonte,nacionalfederal,importadosfederal,estadual,municipal,Ativa,uf,datavenc)")
                            .arg(path);
    QProcess client;
    // --no-defaults keeps option files out of the connection, and --local-infile=1 lets the client
    // send the local file; it connects over TCP to the test port as the bench user.
    client.start(QStringLiteral("mariadb"),
                 {QStringLiteral("--no-defaults"), QStringLiteral("--local-infile=1"), QStringLiteral("-h127.0.0.1"),
                  QStringLiteral("-P%1").arg(qEnvironmentVariable("IBPT_TEST_DB_PORT")), QStringLiteral("-u") + kUser,
                  QStringLiteral("-p") + kPassword, kDatabase, QStringLiteral("-e"), sql});
    // Waits at most ten minutes; a timeout, a crash or a non-zero exit stops the bench with the
    // client's error output.
    if (!client.waitForFinished(600000) || client.exitStatus() != QProcess::NormalExit || client.exitCode() != 0)
        fail(QStringLiteral("mariadb client failed: ") + QString::fromLocal8Bit(client.readAllStandardError()));
}

void report(const char* what, int rows, double ms)
{
    // Rows per second come from milliseconds: 100,000 rows in 2,000 ms print 50000 rows/s.
    std::printf("  %-34s %9.1f ms  %10.0f rows/s\n", what, ms, rows / (ms / 1000.0));
    std::fflush(stdout);
}

Options parse(const QStringList& args)
{
    Options o;
    // Index 0 is the program. Any argument that is not an option, and a --reps or --batch with no
    // value after it, is taken as a table file.
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QStringLiteral("--reps") && i + 1 < args.size())
            o.reps = args[++i].toInt();
        else if (a == QStringLiteral("--batch") && i + 1 < args.size())
            o.batch = args[++i].toInt();
        else if (a == QStringLiteral("--sweep"))
            o.sweep = true;
        else if (a == QStringLiteral("--skip-rowwise"))
            o.rowwise = false;
        else
            o.files.append(a);
    }
    // A --reps value that is not a number reads as 0 and is rejected here.
    if (o.files.isEmpty() || o.reps < 1)
        fail(QStringLiteral("usage: bench_replace [--reps N] [--batch N] [--sweep] [--skip-rowwise] TABLEFILE..."));
    return o;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const Options options = parse(app.arguments());
    // Both variables must be set before anything connects.
    if (qEnvironmentVariableIsEmpty("IBPT_TEST_DB_PORT") || qEnvironmentVariableIsEmpty("IBPT_TEST_DB_SOCKET"))
        fail(QStringLiteral("IBPT_TEST_DB_PORT and IBPT_TEST_DB_SOCKET must name a MariaDB (see scripts/bench)"));
    QSqlDatabase adminDb = rootSession(QStringLiteral("bench-admin"));
    grantUser(adminDb, kDatabase, kUser, kPassword);
    // The load file lives here and is removed with the directory when work goes out of scope; each
    // table file overwrites it.
    QTemporaryDir work;
    QStringList summary;

    try {
        for (const QString& path : options.files) {
            TIBPTax reader;
            if (!reader.AbrirTabela(path))
                fail(QStringLiteral("no records in ") + path);
            const int rows = reader.Itens().Count();
            const QString loadFile = work.filePath(QStringLiteral("rows.tsv"));
            writeLoadFile(reader, loadFile);

            // Each engine gets a freshly built database, so the second engine does not start from
            // what the first one left.
            for (const QString& engine : {QStringLiteral("MyISAM"), QStringLiteral("InnoDB")}) {
                std::printf("%s: %d rows into %s, median of %d\n", qPrintable(QFileInfo(path).fileName()), rows,
                            qPrintable(engine), options.reps);
                freshDatabase(adminDb, engine);
                // The connection under test uses the granted user over TCP, not the administrator
                // session.
                MyConnection local(kUser, kPassword);
                local.setHost(QStringLiteral("127.0.0.1"));
                local.setPort(qEnvironmentVariableIntValue("IBPT_TEST_DB_PORT"));
                local.setDatabase(kDatabase);
                LocalTaxTable table(local);
                const auto nothing = [] {};

                if (options.sweep) {
                    for (const int batch : {500, 1000, 2500, 5000, 10000}) {
                        table.setBatchRows(batch);
                        const double ms = medianMs(options.reps, nothing, [&] { table.replaceContents(reader, {}); });
                        report(qPrintable(QStringLiteral("ours, %1-row executes").arg(batch)), rows, ms);
                    }
                }
                // The sweep leaves the last size in the table, so the size from --batch is set
                // again before the main runs.
                table.setBatchRows(options.batch);
                LocalTaxTable fallback(local);
                // Runs the same replacement limited to multi-row executes.
                fallback.setFillMethod(MyBulkInsert::Method::MultiRow);
                std::vector<double> oursRuns, loaddataRuns, fallbackRuns, formerRuns, fillRuns, fillCpuRuns;
                // Within each repetition every way replaces what the one before it stored, and the
                // row count is checked after each.
                for (int rep = 0; rep < options.reps; ++rep) {
                    oursRuns.push_back(timeMs([&] { table.replaceContents(reader, {}); }));
                    expectRows(local, rows, "our replacement");
                    loaddataRuns.push_back(timeMs([&] { loadData(loadFile); }));
                    expectRows(local, rows, "LOAD DATA");
                    fallbackRuns.push_back(timeMs([&] { fallback.replaceContents(reader, {}); }));
                    expectRows(local, rows, "our multi-row fallback");
                    formerRuns.push_back(timeMs([&] { FormerFill::replaceContents(local, reader); }));
                    expectRows(local, rows, "the former fill");
                    // The fill alone runs last; it works on its own copy and does not touch
                    // `ibpt`.
                    const FillTimes fillTimes = fillOnlyMs(local, reader);
                    fillRuns.push_back(fillTimes.ms);
                    fillCpuRuns.push_back(fillTimes.clientCpuMs);
                }
                const double ours = median(oursRuns);
                const double loaddata = median(loaddataRuns);
                report(qPrintable(QStringLiteral("ours (array binding, up to %1 rows)").arg(options.batch)), rows,
                       ours);
                report("ours as without bulk execution", rows, median(fallbackRuns));
                report("former fill (INSERT text)", rows, median(formerRuns));
                report("ours, the fill alone (no copy, no swap)", rows, median(fillRuns));
                report("  of which CPU time of this client", rows, median(fillCpuRuns));

                // At a few hundred rows a second on InnoDB, repeating the slow way on a big
                // table would take most of an hour; once is enough to show the order.
                const int rowwiseReps = rows > 20000 ? 1 : options.reps;
                // Stays 0 with --skip-rowwise, so the rowwise/ours ratio prints 0.0 and the
                // summary shows rowwise_ms=0.
                double rowwise = 0;
                if (options.rowwise) {
                    rowwise = medianMs(rowwiseReps, nothing, [&] { rowByRow(local, reader); });
                    expectRows(local, rows, "row by row");
                    report(rowwiseReps == options.reps ? "one autocommitted INSERT per row"
                                                       : "one INSERT per row (run once)",
                           rows, rowwise);
                }

                report("LOAD DATA LOCAL INFILE (mariadb)", rows, loaddata);
                // rowwise/ours tells how many times as long one INSERT per row takes as our
                // replacement; ours/loaddata tells how many times as long ours takes as LOAD DATA.
                std::printf("  rowwise/ours = %.1f, ours/loaddata = %.2f\n\n", rowwise / ours, ours / loaddata);

                // One machine-readable line per file and engine, with milliseconds rounded to
                // whole numbers, printed after all the reports.
                summary.append(
                    QStringLiteral("replace rows=%1 engine=%2 ours_ms=%3 rowwise_ms=%4 loaddata_ms=%5 fill_ms=%6 "
                                   "fill_client_cpu_ms=%7")
                        .arg(rows)
                        .arg(engine)
                        .arg(qRound(ours))
                        .arg(qRound(rowwise))
                        .arg(qRound(loaddata))
                        .arg(qRound(median(fillRuns)))
                        .arg(qRound(median(fillCpuRuns))));
            }
        }
        // Dropped after the last file; an exception from the loop skips this step.
        exec(adminDb, QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(kDatabase));
    } catch (const Exception& e) {
        fail(e.message());
    }
    // Summary lines come last, after all the human-readable reports.
    for (const QString& line : summary)
        std::printf("%s\n", qPrintable(line));
    return 0;
}
