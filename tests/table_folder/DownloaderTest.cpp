// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/http/Downloader.h"
#include "platform/core/Exception.h"
#include "tests/support/HttpTestServer.h"
#include "tests/table_folder/FileFlags.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace std::chrono_literals;
using Folder = QMap<QString, QByteArray>;

namespace {

// The name a finished table gets.
const QString kTable = QStringLiteral("TabelaIBPTaxRJ.csv");
// Bytes are written under this name during a transfer; the tests below expect it renamed to kTable
// when complete and left for a resume otherwise.
const QString kPart = QStringLiteral("TabelaIBPTaxRJ.csv.part");

// Big enough to arrive in many pieces, varied enough that a misplaced piece shows.
QByteArray tableContent()
{
    // Lines are added until the content reaches at least 300000 bytes, so the last one may pass
    // it; tests needing the exact size use content.size().
    QByteArray content;
    for (int i = 0; content.size() < 300000; ++i)
        content += "0101" + QByteArray::number(i).rightJustified(6, '0') + ";0;Produto " + QByteArray::number(i * 7) +
                   ";4,20;10,50;18,00;0,00\r\n";
    return content;
}

// Every file is read, hidden ones included, so a leftover partial or dot-file shows in the
// comparison; folders are not listed.
Folder folderContents(const QString& path)
{
    Folder contents;
    const QDir dir(path);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot)) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        contents.insert(name, file.readAll());
    }
    return contents;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    // ASSERT_TRUE here returns only from this helper; the calling test carries on.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A TCP port on 127.0.0.1 that is bound but not listening: connections to it are refused.
class RefusingPort
{
public:
    // The socket stays open for the object's life, so the port stays bound to it and nothing else
    // listens there.
    RefusingPort() : m_fd(::socket(AF_INET, SOCK_STREAM, 0)) { port = bindLoopback(m_fd); }
    ~RefusingPort() { ::close(m_fd); }
    quint16 port = 0;

    static quint16 bindLoopback(int fd)
    {
        // Loopback with port 0, so the kernel picks a free port.
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof addr;
        // getsockname reads back the port the kernel chose; 0 comes back if either call fails.
        if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), length) != 0 ||
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length) != 0)
            return 0;
        return ntohs(addr.sin_port);
    }

private:
    int m_fd;
};

// Accepts connections (the kernel completes them from the backlog) and never answers.
class SilentServer
{
public:
    SilentServer() : m_fd(::socket(AF_INET, SOCK_STREAM, 0))
    {
        port = RefusingPort::bindLoopback(m_fd);
        ::listen(m_fd, 8);
    }
    ~SilentServer() { ::close(m_fd); }
    quint16 port = 0;

private:
    int m_fd;
};

class DownloaderTest : public ::testing::Test
{
protected:
    // Each test starts from its own empty temporary folder, with the table file named kTable.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        downloader.setDownloadDest(dir.path());
        downloader.setDownloadNomeArq(kTable);
    }

    // The tests read the folder right after this returns, relying on StartDownload to end only
    // when the transfer has.
    void download(const QString& url)
    {
        downloader.setDownloadUrl(url);
        downloader.StartDownload();
    }

    QTemporaryDir dir;
    HttpTestServer server;
    TDownloader downloader;
    const QByteArray content = tableContent();
};

} // namespace

TEST_F(DownloaderTest, PlainGetStoresTheBodyAsTheTableFile)
{
    server.setAnswer(QStringLiteral("/ibpt/TabelaIBPTaxRJ.csv"), HttpTestServer::file(content));
    download(server.url(QStringLiteral("/ibpt/TabelaIBPTaxRJ.csv")));

    // Only the table file remains; no partial file is left beside it.
    EXPECT_EQ(folderContents(dir.path()), (Folder{{kTable, content}}));
    ASSERT_EQ(server.requests().size(), 1);
    // With no partial file there is nothing to resume, so no Range header goes out; header names
    // are looked up in lowercase.
    EXPECT_FALSE(server.requests()[0].headers.contains("range"));
}

// A store machine with a proxy in its environment must still reach the server directly.
TEST_F(DownloaderTest, ProxiesFromTheEnvironmentAreIgnored)
{
    // If any of these variables were used, the request would go to this port and be refused.
    const RefusingPort deadProxy;
    const QByteArray proxy = "http://127.0.0.1:" + QByteArray::number(deadProxy.port);
    for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
        qputenv(name, proxy);
    server.setAnswer(QStringLiteral("/t.csv"), HttpTestServer::file(content));
    download(server.url(QStringLiteral("/t.csv")));
    // Cleared right after the download so the proxy setting does not reach later tests.
    for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
        qunsetenv(name);

    EXPECT_EQ(folderContents(dir.path()), (Folder{{kTable, content}}));
}

TEST_F(DownloaderTest, AnOlderTableFileIsReplaced)
{
    writeFile(dir.filePath(kTable), "old table");
    server.setAnswer(QStringLiteral("/t.csv"), HttpTestServer::file(content));
    download(server.url(QStringLiteral("/t.csv")));

    EXPECT_EQ(folderContents(dir.path()), (Folder{{kTable, content}}));
}

TEST_F(DownloaderTest, APartialFileIsResumedFromItsSize)
{
    // A 1000-byte partial file: the request must ask for bytes=1000- and the result equal the
    // whole content, so the old bytes and the rest join with no gap or overlap.
    writeFile(dir.filePath(kPart), content.left(1000));
    server.setAnswer(QStringLiteral("/t.csv"), HttpTestServer::file(content));
    download(server.url(QStringLiteral("/t.csv")));

    EXPECT_EQ(folderContents(dir.path()), (Folder{{kTable, content}}));
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests()[0].headers.value("range"), QByteArray("bytes=1000-"));
}

TEST_F(DownloaderTest, AServerIgnoringTheRangeStartsThePartialFileAgain)
{
    writeFile(dir.filePath(kPart), content.left(1000));
    // A 200 with the whole body: the 1000 bytes already held must be dropped, not left in front of
    // the full body.
    server.setAnswer(QStringLiteral("/t.csv"), {200, content, {}, false, -1});
    download(server.url(QStringLiteral("/t.csv")));

    EXPECT_EQ(folderContents(dir.path()), (Folder{{kTable, content}}));
}

// A resume the server cannot continue: the partial file can never become the
// table file through it, so it goes. libcurl reports success for the first
// exchange; only the 416 status tells that nothing was received.
TEST_F(DownloaderTest, AResumeTheServerCannotContinueIsAbandonedWithItsPartialFile)
{
    // A partial file as long as the whole table makes the resume ask from past the end, which
    // draws the 416 checked below.
    writeFile(dir.filePath(kPart), content);
    server.setAnswer(QStringLiteral("/past-the-end"), HttpTestServer::file(content));
    download(server.url(QStringLiteral("/past-the-end")));
    // The partial file is removed, since no later resume could turn it into the table.
    EXPECT_EQ(folderContents(dir.path()), Folder{});
    EXPECT_EQ(downloader.lastOutcome().text(), QStringLiteral("o servidor respondeu com o status 416"));

    writeFile(dir.filePath(kPart), content.left(1000));
    // A 206 from byte 0 answers a resume from byte 1000, so its bytes cannot follow the partial
    // file.
    server.setAnswer(QStringLiteral("/elsewhere"),
                     {206, content.left(500), {{"Content-Range", "bytes 0-499/300000"}}, false, -1});
    download(server.url(QStringLiteral("/elsewhere")));
    EXPECT_EQ(folderContents(dir.path()), Folder{});
    EXPECT_EQ(downloader.lastOutcome().text(),
              QStringLiteral("o servidor não continuou o arquivo parcial (status 206)"));
}

TEST_F(DownloaderTest, RedirectsAreFollowedAndOnlyAFinal200BecomesTheTableFile)
{
    server.setAnswer(QStringLiteral("/copy.csv"), HttpTestServer::file(content));
    server.setAnswer(QStringLiteral("/moved.csv"), HttpTestServer::redirect(server.url(QStringLiteral("/copy.csv"))));
    server.setAnswer(QStringLiteral("/relative.csv"), HttpTestServer::redirect(QStringLiteral("/moved.csv")));
    server.setAnswer(QStringLiteral("/gone.csv"), HttpTestServer::redirect(QStringLiteral("/missing.csv")));
    // /loopN redirects to /loopN+1 for N from 0 to 5 and /loop6 serves the table, so /loop1 needs
    // five redirects and /loop0 six.
    for (int i = 0; i < 6; ++i)
        server.setAnswer(QStringLiteral("/loop%1").arg(i),
                         HttpTestServer::redirect(QStringLiteral("/loop%1").arg(i + 1)));
    server.setAnswer(QStringLiteral("/loop6"), HttpTestServer::file(content));

    struct Case
    {
        QString path;
        Folder folder;
    };
    const Case cases[] = {
        {QStringLiteral("/moved.csv"), {{kTable, content}}},
        {QStringLiteral("/relative.csv"), {{kTable, content}}}, // two in a row, the first one relative
        {QStringLiteral("/gone.csv"), {}},                      // the 404 page never becomes the table
        {QStringLiteral("/loop1"), {{kTable, content}}},        // five redirects in a row
        {QStringLiteral("/loop0"), {}},                         // six are too many
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // Emptied between cases so a table stored by one case cannot satisfy the next.
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        download(server.url(c.path));
        EXPECT_EQ(folderContents(dir.path()), c.folder);
    }
}

// Nothing raises; lastOutcome() names the cause with its figures, and only
// bytes of the table that a later request could continue stay behind.
TEST_F(DownloaderTest, FailedTransfersNameTheirCauseAndLeaveOnlyResumableBytes)
{
    server.setAnswer(QStringLiteral("/404"), {404, "<h1>Not Found</h1>", {}, false, -1});
    server.setAnswer(QStringLiteral("/500"), {500, "<h1>Internal Server Error</h1>", {}, false, -1});
    // The answer announces 1000 bytes but sends 400 before the connection ends.
    server.setAnswer(QStringLiteral("/cut"), {200, content.left(400), {}, false, 1000});
    // About 300 kB against the 100000-byte cap below, refused from its announced length alone,
    // leaving nothing.
    server.setAnswer(QStringLiteral("/big"), HttpTestServer::file(content));
    HttpTestServer::Answer endless{200, content, {}, false, -1};
    // Chunked, so no length is announced and the cap is met only as the bytes arrive.
    endless.chunked = true;
    server.setAnswer(QStringLiteral("/endless"), endless);
    // Headers at once, then a pause longer than the wait limit before the body.
    server.setAnswer(QStringLiteral("/stall"), HttpTestServer::drip(content.left(3000), 1000, 3000));
    // 100 bytes every 250 ms: never silent for long, but 400 bytes/s.
    server.setAnswer(QStringLiteral("/drip"), HttpTestServer::drip(content.left(30000), 100, 250));
    // 20 kB/s, above the floor, but 90 kB take longer than the whole limit.
    server.setAnswer(QStringLiteral("/long"), HttpTestServer::drip(content.left(90000), 2000, 100));
    const RefusingPort refusing;
    const SilentServer silent;
    // Limits scaled to seconds so each failure shows quickly: a 1 s wait, 1000 bytes/s over 2 s, 3
    // s in all, 100000 bytes.
    DownloadLimits limits;
    limits.wait = 1s;
    limits.speedFloorBytesPerSecond = 1000;
    limits.speedFloorWindow = 2s;
    limits.overall = 3s;
    limits.maxBodyBytes = 100000;
    downloader.setLimits(limits);

    struct Case
    {
        QString url;
        Folder folder;
        DownloadOutcome::Kind kind;
        QString text;
    };
    using Kind = DownloadOutcome::Kind;
    const QString refusingUrl = QStringLiteral("http://127.0.0.1:%1/t.csv").arg(refusing.port);
    const QString silentUrl = QStringLiteral("http://127.0.0.1:%1/t.csv").arg(silent.port);
    // /stall sends headers and then stays silent past the 1 s wait, so it ends Silent at 0 of 3000
    // bytes, while the silent server never sends headers and ends NoAnswer. Only /cut keeps bytes,
    // its 400.
    const Case cases[] = {
        {server.url(QStringLiteral("/404")),
         {},
         Kind::HttpStatus,
         QStringLiteral("o servidor respondeu com o status 404")},
        {server.url(QStringLiteral("/500")),
         {},
         Kind::HttpStatus,
         QStringLiteral("o servidor respondeu com o status 500")},
        {server.url(QStringLiteral("/cut")),
         {{kPart, content.left(400)}},
         Kind::Cut,
         QStringLiteral("a conexão foi interrompida após 400 de 1000 bytes")},
        {server.url(QStringLiteral("/big")),
         {},
         Kind::TooLarge,
         QStringLiteral("o servidor anunciou %1 bytes, acima do limite de 100000 bytes").arg(content.size())},
        {server.url(QStringLiteral("/endless")),
         {},
         Kind::TooLarge,
         QStringLiteral("o arquivo passou do limite de 100000 bytes")},
        {server.url(QStringLiteral("/stall")),
         {},
         Kind::Silent,
         QStringLiteral("o servidor parou de enviar dados por 1 s após 0 de 3000 bytes")},
        {refusingUrl,
         {},
         Kind::ConnectFailed,
         QStringLiteral("não foi possível conectar ao servidor 127.0.0.1 (Connection refused)")},
        {silentUrl, {}, Kind::NoAnswer, QStringLiteral("o servidor não respondeu em 1 s")},
        {QStringLiteral("http://ibpt-download.invalid/t.csv"),
         {},
         Kind::HostNotFound,
         QStringLiteral("o servidor ibpt-download.invalid não foi encontrado")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        // A partial file kept by the case before would turn the next request into a resume.
        QFile::remove(dir.filePath(kPart));
        // HTTP and network failures raise nothing; they show only in lastOutcome.
        EXPECT_NO_THROW(download(c.url));
        EXPECT_EQ(folderContents(dir.path()), c.folder);
        EXPECT_EQ(downloader.lastOutcome().kind, c.kind);
        EXPECT_EQ(downloader.lastOutcome().text(), c.text);
        // The outcome names the URL as first requested.
        EXPECT_EQ(downloader.lastOutcome().url, c.url);
    }

    // The slow ones keep what came, for a resume; how much depends on timing.
    struct Slow
    {
        QString path;
        Kind kind;
        QString textStart;
    };
    // /drip gives 400 bytes/s, under 1000 for a whole 2 s window; /long gives 20 kB/s, but 90000
    // bytes need 4.5 s, past the 3 s limit.
    const Slow slow[] = {
        {QStringLiteral("/drip"), Kind::TooSlow,
         QStringLiteral("a transferência ficou abaixo de 1000 bytes/s por 2 s (")},
        {QStringLiteral("/long"), Kind::OverallLimit, QStringLiteral("o download passou do limite de 3 s (")},
    };
    for (const Slow& c : slow) {
        SCOPED_TRACE(c.path.toStdString());
        QFile::remove(dir.filePath(kPart));
        download(server.url(c.path));
        const DownloadOutcome& outcome = downloader.lastOutcome();
        EXPECT_EQ(outcome.kind, c.kind);
        EXPECT_TRUE(outcome.text().startsWith(c.textStart)) << outcome.text().toStdString();
        const Folder folder = folderContents(dir.path());
        EXPECT_EQ(folder.keys(), QStringList{kPart});
        EXPECT_GT(outcome.received, 0);
        // The kept bytes are exactly the first bytes of the content, as many as the outcome
        // reports received.
        EXPECT_EQ(folder.value(kPart), content.left(outcome.received));
    }
}

// Without a Content-Length the body ends when the connection closes, so a body
// cut short cannot be told from a whole one here: it becomes the table file,
// and the outcome says that its size was never announced. The table check
// catches a cut inside a line.
TEST_F(DownloaderTest, ABodyCutWithoutALengthIsStoredAndSaysItsSizeWasNotAnnounced)
{
    HttpTestServer::Answer cut{200, content.left(150001), {}, false, -1};
    // With noLength no Content-Length is sent, so the closing connection is the only end the body
    // has.
    cut.noLength = true;
    server.setAnswer(QStringLiteral("/t.csv"), cut);
    download(server.url(QStringLiteral("/t.csv")));

    EXPECT_EQ(folderContents(dir.path()), (Folder{{kTable, content.left(150001)}}));
    EXPECT_EQ(downloader.lastOutcome().kind, DownloadOutcome::Kind::Stored);
    EXPECT_EQ(downloader.lastOutcome().text(),
              QStringLiteral("status 200, 150001 bytes recebidos, sem tamanho anunciado pelo servidor"));
}

// A full disk: the partial file is removed so it never keeps the disk full.
TEST_F(DownloaderTest, ADiskErrorRemovesThePartialFileAndRaises)
{
    if (!QFile::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "no /dev/full";
    // The partial file is a symlink to /dev/full, where every write fails with ENOSPC.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), dir.filePath(kPart)));
    server.setAnswer(QStringLiteral("/t.csv"), HttpTestServer::file(content));
    try {
        download(server.url(QStringLiteral("/t.csv")));
        FAIL() << "no error";
    } catch (const EFileError& e) {
        // The message is the system error, CRLF, then the path in brackets.
        EXPECT_EQ(e.message(), QStringLiteral("No space left on device\r\n[") + dir.filePath(kPart) + u']');
    }
    EXPECT_EQ(folderContents(dir.path()), Folder{});
    // The link itself is removed, not just left empty.
    EXPECT_FALSE(QFileInfo(dir.filePath(kPart)).isSymLink());
    // lastOutcome is set even though the error was raised.
    EXPECT_EQ(downloader.lastOutcome().kind, DownloadOutcome::Kind::DiskError);
}

TEST_F(DownloaderTest, FileFailuresRaiseWithTheirMessages)
{
    server.setAnswer(QStringLiteral("/t.csv"), HttpTestServer::file(content));
    const QString url = server.url(QStringLiteral("/t.csv"));

    // A folder in the table file's place cannot be deleted as a file.
    QDir(dir.path()).mkdir(kTable);
    try {
        download(url);
        FAIL() << "no error";
    } catch (const EFileError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Não foi possível excluir o arquivo: ") + dir.filePath(kTable));
    }
    // The complete body stays under the partial name, since only clearing the old table's place
    // failed.
    EXPECT_EQ(folderContents(dir.path()), (Folder{{kPart, content}}));

    // A destination folder that does not exist: the partial file cannot be created, and the
    // message names its path.
    downloader.setDownloadDest(dir.filePath(QStringLiteral("missing")));
    try {
        download(url);
        FAIL() << "no error";
    } catch (const EFileError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("No such file or directory\r\n[%1/missing/%2]").arg(dir.path(), kPart));
    }
}

TEST_F(DownloaderTest, APartialFileThatCannotTakeTheTableNameStays)
{
    server.setAnswer(QStringLiteral("/t.csv"), HttpTestServer::file(content));
    // An append-only folder lets files be created and written but not renamed.
    const ScopedFileFlag appendOnly(dir.path(), ScopedFileFlag::AppendOnly);
    // When the flag cannot be set, the test skips with the reason failure() gives.
    if (!appendOnly.active())
        GTEST_SKIP() << appendOnly.failure().toStdString();
    try {
        download(server.url(QStringLiteral("/t.csv")));
        FAIL() << "no error";
    } catch (const EFileError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Não foi possível renomear o arquivo: %1 para %2")
                                   .arg(dir.filePath(kPart), dir.filePath(kTable)));
    }
    // The complete body stays under the partial name after the rename fails.
    EXPECT_EQ(folderContents(dir.path()), (Folder{{kPart, content}}));
}
