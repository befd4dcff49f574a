// SPDX-License-Identifier: GPL-3.0-or-later
#include "import/TableFolder.h"

#include "platform/core/Application.h"
#include "platform/core/Exception.h"
#include "platform/core/MessageBoxFlags.h"
#include "platform/http/Downloader.h"
#include "tests/support/DialogRecorder.h"
#include "tests/support/HttpTestServer.h"
#include "tests/table_folder/FileFlags.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A fatal assertion in a void helper returns only from the helper. The test goes on, and its
    // later checks then fail.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // A missing file reads as this marker, so an equality check cannot confuse it with an empty
    // file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Every path under root, relative to it, sorted.
QStringList tree(const QString& root)
{
    QStringList paths;
    // Hidden and system entries are listed too, so leftovers such as ".oculto" show up. The . and
    // .. entries are kept out.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        paths.append(QDir(root).relativeFilePath(it.next()));
    // Sorting removes the file system's order, so the result can be compared with a literal list.
    paths.sort();
    return paths;
}

// Each test gets a fresh temporary program folder. The members are built in declaration order, so
// programDir, app, downloader and server already exist when folder's initializer uses them.
class TableFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(programDir.isValid());
        // Expected dialog captions are compared against this title.
        app.setTitle(QStringLiteral("Atualização de Ibpt"));
    }

    QString ibpt(const QString& name = QString()) const
    {
        // With no name this gives the ibpt folder itself.
        return name.isEmpty() ? programDir.filePath(QStringLiteral("ibpt"))
                              : programDir.filePath(QStringLiteral("ibpt/") + name);
    }

    QTemporaryDir programDir;
    DialogRecorder dialogs;
    Application app{dialogs};
    HttpTestServer server;
    TDownloader downloader;
    TableFolder folder{programDir.path(), app, downloader, server.url(QStringLiteral("/ibpt/TabelaIBPTaxRJ.csv"))};
};

} // namespace

TEST_F(TableFolderTest, PathsLieBesideTheProgram)
{
    EXPECT_EQ(folder.folderPath(), programDir.path() + QStringLiteral("/ibpt"));
    EXPECT_EQ(folder.tableFilePath(), programDir.path() + QStringLiteral("/ibpt/TabelaIBPTaxRJ.csv"));
}

TEST_F(TableFolderTest, CleaningWithoutAFolderDoesNothing)
{
    EXPECT_NO_THROW(folder.CleanTableFolder());
    EXPECT_EQ(tree(programDir.path()), QStringList());
}

TEST_F(TableFolderTest, CleaningDeletesEveryFileAndTheEmptyFolder)
{
    QDir().mkpath(ibpt());
    writeFile(ibpt(QStringLiteral("TabelaIBPTaxRJ01022024101112.csv")), "archive");
    writeFile(ibpt(QStringLiteral("TabelaIBPTaxRJ.csv.part")), "partial");
    writeFile(ibpt(QStringLiteral(".oculto")), "hidden");
    writeFile(ibpt(QStringLiteral("somente-leitura.txt")), "read-only");
    // Unlinking depends on the folder's permissions, not the file's, so cleaning must still remove
    // this owner-read-only file.
    QFile::setPermissions(ibpt(QStringLiteral("somente-leitura.txt")), QFileDevice::ReadOwner);

    folder.CleanTableFolder();
    EXPECT_EQ(tree(programDir.path()), QStringList());
}

TEST_F(TableFolderTest, CleaningKeepsSubfoldersAndTheFolderHoldingThem)
{
    QDir().mkpath(ibpt(QStringLiteral("antigos/2023")));
    writeFile(ibpt(QStringLiteral("antigos/velho.csv")), "old");
    writeFile(ibpt(QStringLiteral("TabelaIBPTaxRJ.csv")), "table");

    folder.CleanTableFolder();
    // Only plain files directly in ibpt are removed. Subfolders and their contents remain, and
    // ibpt stays because it is not empty.
    EXPECT_EQ(tree(programDir.path()),
              (QStringList{QStringLiteral("ibpt"), QStringLiteral("ibpt/antigos"), QStringLiteral("ibpt/antigos/2023"),
                           QStringLiteral("ibpt/antigos/velho.csv")}));
}

TEST_F(TableFolderTest, TheFirstFileThatCannotBeDeletedStopsTheCleaning)
{
    QDir().mkpath(ibpt());
    // With five files, the stuck third file has files both before and after it in listing order.
    for (const char* name : {"a.csv", "b.csv", "c.csv", "d.csv", "e.csv"})
        writeFile(ibpt(QString::fromLatin1(name)), name);
    QStringList listed; // the file system's own order, which the cleaning follows
    for (QDirIterator it(ibpt(), QDir::Files); it.hasNext();)
        listed.append(QFileInfo(it.next()).fileName());
    ASSERT_EQ(listed.size(), 5);
    // Files listed before the immutable one are deleted and the cleaning stops at it. It and the
    // files after it remain, which listed.mid(2) checks.
    const QString stuck = ibpt(listed[2]);
    const ScopedFileFlag immutable(stuck, ScopedFileFlag::Immutable);
    // The test skips rather than fails where the file system or its privileges refuse the flag.
    if (!immutable.active())
        GTEST_SKIP() << immutable.failure().toStdString();

    try {
        folder.CleanTableFolder();
        FAIL() << "no error";
    } catch (const EFileError& e) {
        // The message is the error text, then CR LF, then the stuck path in brackets.
        EXPECT_EQ(e.message(), QStringLiteral("Operation not permitted\r\n[") + stuck + u']');
    }
    // Unsorted keeps the file system's order, so the result compares directly with listed.
    EXPECT_EQ(QDir(ibpt()).entryList(QDir::Files, QDir::Unsorted), listed.mid(2));
}

TEST_F(TableFolderTest, FetchDownloadsTheTableFileIntoANewFolder)
{
    server.setAnswer(QStringLiteral("/ibpt/TabelaIBPTaxRJ.csv"), HttpTestServer::file("NCM;EX;Tipo\r\n"));

    EXPECT_TRUE(folder.FetchTableFile());
    EXPECT_EQ(tree(programDir.path()),
              (QStringList{QStringLiteral("ibpt"), QStringLiteral("ibpt/TabelaIBPTaxRJ.csv")}));
    EXPECT_EQ(readFile(folder.tableFilePath()), QByteArray("NCM;EX;Tipo\r\n"));
    EXPECT_EQ(downloader.DownloadDest(), folder.folderPath());
    EXPECT_EQ(downloader.DownloadNomeArq(), QStringLiteral("TabelaIBPTaxRJ.csv"));
    EXPECT_EQ(downloader.DownloadUrl(), server.url(QStringLiteral("/ibpt/TabelaIBPTaxRJ.csv")));
    EXPECT_EQ(dialogs.boxes, QList<DialogRecorder::Box>());
}

TEST_F(TableFolderTest, FetchGoesOnQuietlyAfterAnHttpErrorAndKeepsItsCauseForTheRun)
{
    // No answer has been set yet, so the server answers 404. The fetch still returns true and
    // shows no dialog, but it records the cause. The later successful fetch clears that cause
    // again.
    EXPECT_TRUE(folder.FetchTableFile()); // the test server answers 404
    EXPECT_EQ(tree(programDir.path()), (QStringList{QStringLiteral("ibpt")}));
    EXPECT_EQ(dialogs.boxes, QList<DialogRecorder::Box>());
    EXPECT_EQ(folder.downloadFailure(),
              QStringLiteral("Falha no download de %1: o servidor respondeu com o status 404.")
                  .arg(server.url(QStringLiteral("/ibpt/TabelaIBPTaxRJ.csv"))));

    server.setAnswer(QStringLiteral("/ibpt/TabelaIBPTaxRJ.csv"), HttpTestServer::file("NCM;EX;Tipo\r\n"));
    EXPECT_TRUE(folder.FetchTableFile());
    EXPECT_EQ(folder.downloadFailure(), QString());
}

TEST_F(TableFolderTest, FetchShowsAFileErrorAndReturnsFalse)
{
    // A plain file named ibpt makes writing the .part file inside it fail with "Not a directory".
    // The error goes to a dialog captioned with the app title, and no request reaches the server.
    writeFile(ibpt(), "a file where the table folder should be");

    EXPECT_FALSE(folder.FetchTableFile());
    const QList<DialogRecorder::Box> expected = {
        {QStringLiteral("Erro Not a directory\r\n[") + ibpt(QStringLiteral("TabelaIBPTaxRJ.csv.part")) + u']',
         QStringLiteral("Atualização de Ibpt"), MessageBoxFlags::Ok},
    };
    EXPECT_EQ(dialogs.boxes, expected);
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(TableFolderTest, ArchiveNameCarriesTheLocalDateAndTime)
{
    QDir().mkpath(ibpt());
    writeFile(folder.tableFilePath(), "table");

    // The archive name is two-digit day, month, four-digit year, then hour, minute and second. So
    // 2024-03-05 07:08:09 becomes 05032024070809.
    folder.ArchiveTableFile(QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9)));
    EXPECT_EQ(tree(programDir.path()),
              (QStringList{QStringLiteral("ibpt"), QStringLiteral("ibpt/TabelaIBPTaxRJ05032024070809.csv")}));
    EXPECT_EQ(folder.archiveFilePath(QDateTime(QDate(2024, 12, 31), QTime(23, 59, 58))),
              ibpt(QStringLiteral("TabelaIBPTaxRJ31122024235958.csv")));
}

TEST_F(TableFolderTest, ASecondArchiveInTheSameSecondNeverOverwritesTheFirst)
{
    const QDateTime now(QDate(2024, 3, 5), QTime(7, 8, 9));
    QDir().mkpath(ibpt());
    writeFile(folder.tableFilePath(), "first");
    folder.ArchiveTableFile(now);
    writeFile(folder.tableFilePath(), "second");

    // Archiving twice in the same second must neither throw nor overwrite: the first archive and
    // the new table file both stay as they were.
    EXPECT_NO_THROW(folder.ArchiveTableFile(now));
    EXPECT_EQ(readFile(folder.archiveFilePath(now)), QByteArray("first"));
    EXPECT_EQ(readFile(folder.tableFilePath()), QByteArray("second"));
}

TEST_F(TableFolderTest, ArchivingWithoutATableFileDoesNothing)
{
    // With no table file there is nothing to rename, and no folder is created.
    EXPECT_NO_THROW(folder.ArchiveTableFile());
    EXPECT_EQ(tree(programDir.path()), QStringList());
}
