// SPDX-License-Identifier: GPL-3.0-or-later
// bench_reader FILE...: reads each table file with TIBPTax::AbrirTabela several
// times and prints per file
//   reader file=NAME bytes=N ms=T mb_per_s=X peak_rss_kb=M
// Every read runs in a fresh child process, as the tool itself reads one table
// per process: no run inherits the heap another run left behind. ms is the
// median wall time of AbrirTabela over the runs; MB is 10^6 bytes.
// peak_rss_kb is the child's VmHWM with the table read and still held, minus
// its VmRSS just before the read (the baseline: Qt loaded, nothing read); the
// highest of the runs is printed.
#include "bench/reader/ProcessMemory.h"
#include "ibpt_reader/IBPTax.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// In the child: one read; prints "bytes wall_ms cpu_ms records peak_kb".
int measureOnce(const QString& file)
{
    const qint64 bytes = QFileInfo(file).size();
    TIBPTax reader;
    const qint64 baselineKb = ProcessMemory::residentKb();
    const double cpuStart = threadCpuMs();
    QElapsedTimer timer;
    timer.start();
    if (!reader.AbrirTabela(file)) {
        std::fprintf(stderr, "no record read from %s\n", qPrintable(file));
        return 1;
    }
    const double wallMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    const double cpuMs = threadCpuMs() - cpuStart;
    const qint64 peakKb = ProcessMemory::peakKb() - baselineKb;
    std::printf("%lld %.3f %.3f %d %lld\n", static_cast<long long>(bytes), wallMs, cpuMs, reader.Itens().Count(),
                static_cast<long long>(peakKb));
    std::fflush(stdout);
    // The process ends here; freeing the records is not part of the read.
    std::_Exit(0);
}

struct Run
{
    qint64 bytes = 0;
    double wallMs = 0;
    double cpuMs = 0;
    int records = 0;
    qint64 peakKb = 0;
};

bool runChild(const QString& file, Run& run)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), file});
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return false;
    QString text = QString::fromLatin1(child.readAllStandardOutput()).trimmed();
    QTextStream in(&text);
    in >> run.bytes >> run.wallMs >> run.cpuMs >> run.records >> run.peakKb;
    return in.status() == QTextStream::Ok;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    if (args.size() == 2 && args.at(0) == QStringLiteral("--child"))
        return measureOnce(args.at(1));
    if (args.isEmpty()) {
        std::fputs("usage: bench_reader FILE...\n", stderr);
        return 2;
    }

    QStringList summary;
    int failures = 0;
    for (const QString& file : args) {
        const int runs = QFileInfo(file).size() > 50'000'000 ? 3 : 9;
        std::vector<double> wall, cpu;
        Run run;
        qint64 peakKb = 0;
        bool ok = true;
        for (int i = 0; i < runs && ok; ++i) {
            ok = runChild(file, run);
            wall.push_back(run.wallMs);
            cpu.push_back(run.cpuMs);
            peakKb = std::max(peakKb, run.peakKb);
        }
        if (!ok) {
            std::fprintf(stderr, "bench_reader: %s failed\n", qPrintable(file));
            ++failures;
            continue;
        }
        const double ms = median(wall);
        const QString name = QFileInfo(file).fileName();
        std::printf("#   %s: %d records, %.0f records/s, %d runs, wall ms min %.1f median %.1f, cpu ms median %.1f "
                    "(%.1f MB/s on cpu time), peak %.2fx the file size\n",
                    qPrintable(name), run.records, run.records / (ms / 1000.0), runs,
                    *std::min_element(wall.begin(), wall.end()), ms, median(cpu),
                    static_cast<double>(run.bytes) / 1e6 / (median(cpu) / 1000.0),
                    static_cast<double>(peakKb) * 1024.0 / static_cast<double>(run.bytes));
        std::fflush(stdout);
        summary << QStringLiteral("reader file=%1 bytes=%2 ms=%3 mb_per_s=%4 peak_rss_kb=%5")
                       .arg(name)
                       .arg(run.bytes)
                       .arg(ms, 0, 'f', 1)
                       .arg(static_cast<double>(run.bytes) / 1e6 / (ms / 1000.0), 0, 'f', 1)
                       .arg(peakKb);
    }
    for (const QString& line : summary)
        std::printf("%s\n", qPrintable(line));
    return failures ? 1 : 0;
}
