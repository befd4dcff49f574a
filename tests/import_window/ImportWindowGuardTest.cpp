// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/import_window/ImportWindowFixture.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// A later copy of the program is ended by the window's guard once the
// components exist and before the create handler has run.
TEST_F(ImportWindowFixture, ALaterCopyEndsBeforeTheCreateHandler)
{
    QTemporaryDir dir;
    // Both copies must run from the same path, since that path is what the guard is given.
    const QString program = dir.filePath(QStringLiteral("instance_probe"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(INSTANCE_PROBE_PATH), program));
    QProcess first;
    first.start(program, {});
    ASSERT_TRUE(first.waitForStarted(5000));
    QByteArray out;
    // Waits up to 10 seconds until the first copy has printed "first" before the second copy is
    // made.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            out += first.readAllStandardOutput();
            return out.startsWith("first\n");
        },
        10000));

    struct Seen
    {
        bool ended = false;
        QString caption;
        bool timerActive = true;
    } seen;
    auto guard = std::make_unique<TAppInstances>(program);
    // The end handler runs inside the window's constructor; the design caption and the stopped
    // timer it records show the create handler had not run yet.
    guard->setEndProcess([&seen] {
        seen.ended = true;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* window = qobject_cast<TFrmImportaarquivoIbpt*>(w)) {
                seen.caption = window->windowTitle();
                seen.timerActive = window->Timer3->isActive();
            }
        }
    });
    auto w = std::make_unique<TFrmImportaarquivoIbpt>(
        app, local, [this] { return storeName; }, std::move(guard));
    EXPECT_TRUE(seen.ended);
    EXPECT_EQ(seen.caption, TFrmImportaarquivoIbpt::designCaption());
    EXPECT_FALSE(seen.timerActive);
    // The first copy reports "activated" once the later copy has ended; its write channel is
    // closed before waiting for it to finish.
    EXPECT_TRUE(QTest::qWaitFor([&] { return first.readAllStandardOutput().startsWith("activated"); }, 10000));
    first.closeWriteChannel();
    EXPECT_TRUE(first.waitForFinished(5000));
}
