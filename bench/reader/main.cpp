// SPDX-License-Identifier: GPL-3.0-or-later
// bench_reader FILE...: reads each table file with TIBPTax::AbrirTabela several
// times and prints per file
//   reader file=NAME bytes=N ms=T mb_per_s=X peak_rss_kb=M
// ms is the median of the runs; MB is 10^6 bytes. Each file is measured in a
// fresh child process so one file's heap cannot inflate the next one's figure:
// peak_rss_kb is that child's VmHWM after its first read minus its VmRSS just
// before it (the process baseline: Qt loaded, nothing read).
#include "IBPTax.h"
#include "ProcessMemory.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

int runsFor(qint64 bytes)
{
    return bytes > 50'000'000 ? 3 : 9;
}

// In the child: prints "bytes median_ms records peak_kb runs min_ms".
int measure(const QString& file)
{
    const qint64 bytes = QFileInfo(file).size();
    const qint64 baselineKb = ProcessMemory::residentKb();
    std::vector<double> ms;
    qint64 peakKb = 0;
    int records = 0;
    const int runs = runsFor(bytes);
    for (int run = 0; run < runs; ++run) {
        TIBPTax reader;
        QElapsedTimer timer;
        timer.start();
        if (!reader.AbrirTabela(file)) {
            std::fprintf(stderr, "no record read from %s\n", qPrintable(file));
            return 1;
        }
        // The time of the read alone; freeing the reader afterwards is not part of it.
        ms.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        records = reader.Itens().Count();
        // The reader still holds everything here, as it does for the import.
        if (run == 0)
            peakKb = ProcessMemory::peakKb() - baselineKb;
    }
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    std::printf("%lld %.3f %d %lld %d %.3f\n", static_cast<long long>(bytes), sorted[sorted.size() / 2], records,
                static_cast<long long>(peakKb), runs, sorted.front());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    if (args.size() == 2 && args.at(0) == QStringLiteral("--child"))
        return measure(args.at(1));
    if (args.isEmpty()) {
        std::fputs("usage: bench_reader FILE...\n", stderr);
        return 2;
    }

    QStringList summary;
    int failures = 0;
    for (const QString& file : args) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), file});
        if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
            std::fprintf(stderr, "bench_reader: %s failed\n", qPrintable(file));
            ++failures;
            continue;
        }
        QString text = QString::fromLatin1(child.readAllStandardOutput()).trimmed();
        QTextStream in(&text);
        qint64 bytes = 0, peakKb = 0;
        double ms = 0, minMs = 0;
        int records = 0, runs = 0;
        in >> bytes >> ms >> records >> peakKb >> runs >> minMs;
        const double seconds = ms / 1000.0;
        const QString name = QFileInfo(file).fileName();
        std::printf("#   %s: %d records, %.0f records/s, %d runs, fastest %.1f ms, peak %.2fx the file size\n",
                    qPrintable(name), records, records / seconds, runs, minMs,
                    static_cast<double>(peakKb) * 1024.0 / static_cast<double>(bytes));
        summary << QStringLiteral("reader file=%1 bytes=%2 ms=%3 mb_per_s=%4 peak_rss_kb=%5")
                       .arg(name)
                       .arg(bytes)
                       .arg(ms, 0, 'f', 1)
                       .arg(static_cast<double>(bytes) / 1e6 / seconds, 0, 'f', 1)
                       .arg(peakKb);
    }
    for (const QString& line : summary)
        std::printf("%s\n", qPrintable(line));
    return failures ? 1 : 0;
}
