// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/shell/AppInstances.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A copy of the probe program in a folder of its own, so every test has its
// own executable path and therefore its own list of processes.
QString copyProbe(const QTemporaryDir& dir, const QString& folder)
{
    // mkpath creates the folder inside the temporary directory and the copy lands at
    // <folder>/instance_probe, so two calls with different folder names give two distinct
    // executable paths, while repeated starts of one copy share a path.
    QDir(dir.path()).mkpath(folder);
    const QString target = dir.filePath(folder + QStringLiteral("/instance_probe"));
    // QFile::copy does not overwrite an existing target, so each folder name is used only once per
    // temporary directory.
    EXPECT_TRUE(QFile::copy(QStringLiteral(INSTANCE_PROBE_PATH), target));
    // Adds owner execute permission to the copy so QProcess can start it.
    QFile::setPermissions(target, QFile::permissions(target) | QFile::ExeOwner);
    return target;
}

// Owns one started probe and gathers everything it wrote to stdout in out; the destructor kills a
// probe still running, so a failed assertion leaves no probe behind.
struct Probe
{
    std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
    // Grows across calls, since waitForLine and waitForEnd both append to it, so lines read in an
    // earlier wait can still be matched and printed.
    QByteArray out;

    Probe(const QString& program, const QStringList& args)
    {
        process->start(program, args);
        // A start that fails is only recorded as a test failure; the constructor still returns
        // normally.
        EXPECT_TRUE(process->waitForStarted(5000));
    }
    ~Probe()
    {
        // Only a running process is killed, and the wait after kill lets it end before the
        // QProcess is destroyed.
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(5000);
        }
    }
    // Waits for a line while keeping this process's event loop going, which
    // an in-process guard needs to answer.
    bool waitForLine(const QByteArray& line, bool prefix = false, int timeoutMs = 10000)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (!deadline.hasExpired()) {
            out += process->readAllStandardOutput();
            // All lines gathered so far are scanned in each round, so a line that arrived earlier
            // matches too; with prefix set, "activated" matches "activated --from-second".
            for (const QByteArray& l : out.split('\n')) {
                if (prefix ? l.startsWith(line) : l == line)
                    return true;
            }
            // Checked after the scan, so output written just before the process ended is still
            // examined.
            if (process->state() == QProcess::NotRunning)
                return false;
            // qWait runs this test process's own events while it waits, which is what lets an
            // in-process TAppInstances answer a probe.
            QTest::qWait(20);
        }
        return false;
    }
    bool waitForEnd(int timeoutMs = 15000)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (process->state() != QProcess::NotRunning && !deadline.hasExpired())
            QTest::qWait(20);
        // One last read after the process ended or the deadline passed, so expectEndedSilently
        // sees all the output.
        out += process->readAllStandardOutput();
        return process->state() == QProcess::NotRunning;
    }
    void quit()
    {
        // Closing stdin asks the probe to quit: its stdin notifier fires and it leaves its event
        // loop.
        process->closeWriteChannel();
        EXPECT_TRUE(waitForEnd());
    }
};

// The second process of a path must end silently with exit code 0.
void expectEndedSilently(Probe& p)
{
    ASSERT_TRUE(p.waitForEnd());
    EXPECT_EQ(p.process->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.process->exitCode(), 0);
    // An empty out means the probe printed neither "first" nor "not-first", so the guard ended it
    // before it could report.
    EXPECT_EQ(p.out, QByteArray());
}

} // namespace

TEST(AppInstances, KeyIgnoresCaseAndSeparatesFolders)
{
    // Paths that differ only in letter case give the same key; the same file name in different
    // folders gives different keys.
    EXPECT_EQ(TAppInstances::keyFor(QStringLiteral("/opt/Qor/Ibpt/Atualiza")),
              TAppInstances::keyFor(QStringLiteral("/OPT/qor/IBPT/atualiza")));
    EXPECT_NE(TAppInstances::keyFor(QStringLiteral("/opt/qor/a/atualiza")),
              TAppInstances::keyFor(QStringLiteral("/opt/qor/b/atualiza")));
}

TEST(AppInstances, SecondProcessOfThePathBringsTheFirstForwardAndEnds)
{
    QTemporaryDir dir;
    const QString probe = copyProbe(dir, QStringLiteral("loja"));
    Probe first(probe, {});
    // Streaming out after a failed assertion shows what the probe printed.
    ASSERT_TRUE(first.waitForLine("first")) << first.out.constData();

    Probe second(probe, {QStringLiteral("--from-second")});
    expectEndedSilently(second);
    // The first process prints "activated" followed by the later process's arguments without the
    // program name, so this checks that the arguments reached it.
    EXPECT_TRUE(first.waitForLine("activated --from-second")) << first.out.constData();

    // The first one keeps its place for a third start as well.
    Probe third(probe, {QStringLiteral("--from-third")});
    expectEndedSilently(third);
    EXPECT_TRUE(first.waitForLine("activated --from-third")) << first.out.constData();
    first.quit();
    EXPECT_EQ(first.process->exitCode(), 0);
}

TEST(AppInstances, CopiesInDifferentFoldersDoNotSeeEachOther)
{
    QTemporaryDir dir;
    // Each copy is started from its own folder and both must report "first".
    Probe a(copyProbe(dir, QStringLiteral("loja1")), {});
    ASSERT_TRUE(a.waitForLine("first"));
    Probe b(copyProbe(dir, QStringLiteral("loja2")), {});
    EXPECT_TRUE(b.waitForLine("first")) << b.out.constData();
    // The first copy was never asked to come forward by the second.
    EXPECT_FALSE(a.out.contains("activated"));
}

TEST(AppInstances, EndedOrKilledFirstProcessLeavesNoStaleEntry)
{
    QTemporaryDir dir;
    const QString probe = copyProbe(dir, QStringLiteral("loja"));
    {
        Probe ended(probe, {});
        ASSERT_TRUE(ended.waitForLine("first"));
        // This probe ends normally, and the Probe is destroyed at the end of the block.
        ended.quit();
    }
    Probe killed(probe, {});
    ASSERT_TRUE(killed.waitForLine("first")) << killed.out.constData();
    killed.process->kill(); // SIGKILL: no chance to remove the lock or the socket
    ASSERT_TRUE(killed.waitForEnd());

    Probe next(probe, {});
    // After a normal end and a kill, a new process must still become first and a later start must
    // still reach it.
    ASSERT_TRUE(next.waitForLine("first")) << next.out.constData();
    Probe after(probe, {QStringLiteral("--after")});
    expectEndedSilently(after);
    EXPECT_TRUE(next.waitForLine("activated --after"));
}

TEST(AppInstances, AnInactiveFirstProcessLetsTheNextOneGoOn)
{
    QTemporaryDir dir;
    const QString probe = copyProbe(dir, QStringLiteral("loja"));
    // --inactive makes the probe call setActive(false); a second start then goes on as "not-first"
    // instead of ending, and the first is never activated.
    Probe first(probe, {QStringLiteral("--inactive")});
    ASSERT_TRUE(first.waitForLine("first"));
    Probe second(probe, {});
    EXPECT_TRUE(second.waitForLine("not-first")) << second.out.constData();
    EXPECT_FALSE(first.out.contains("activated"));
}

TEST(AppInstances, InProcessFirstGuardIsActivatedWithTheCommandLine)
{
    QTemporaryDir dir;
    const QString probe = copyProbe(dir, QStringLiteral("loja"));
    // A guard in the test process itself for the probe's path; its callbacks run here and are
    // served while Probe waits with qWait.
    TAppInstances guard(probe);
    int activations = 0;
    QStringList received;
    guard.setOnActivate([&] { ++activations; });
    guard.setOnCommandLine([&](const QStringList& args) { received = args; });
    ASSERT_TRUE(guard.check());
    EXPECT_TRUE(guard.isFirst());

    Probe second(probe, {QStringLiteral("a b"), QStringLiteral("c")});
    expectEndedSilently(second);
    EXPECT_EQ(activations, 1);
    // The received command line starts with the program path and keeps "a b" as a single argument.
    EXPECT_EQ(received, (QStringList{probe, QStringLiteral("a b"), QStringLiteral("c")}));
}

TEST(AppInstances, LaterGuardRunsTheInjectedEndAction)
{
    QTemporaryDir dir;
    const QString probe = copyProbe(dir, QStringLiteral("loja"));
    Probe first(probe, {});
    ASSERT_TRUE(first.waitForLine("first"));

    // This guard is the later one; setEndProcess replaces the default end action, so check returns
    // false instead of ending the test process.
    TAppInstances guard(probe);
    bool ended = false;
    guard.setEndProcess([&] { ended = true; });
    EXPECT_FALSE(guard.check());
    EXPECT_TRUE(ended);
    EXPECT_FALSE(guard.isFirst());
    // A prefix match, since any arguments may follow the word.
    EXPECT_TRUE(first.waitForLine("activated", true)) << first.out.constData();
}
