// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/http/Downloader.h"
#include "platform/core/Exception.h"
#include "tests/support/HttpTestServer.h"
#include "tests/table_folder/FileFlags.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace std::chrono_literals;
using Folder = QMap<QString, QByteArray>;

namespace {

const QString kTable = QStringLiteral("TabelaIBPTaxRJ.csv");
const QString kPart = QStringLiteral("TabelaIBPTaxRJ.csv.part");

// Big enough to arrive in many pieces, varied enough that a misplaced piece shows.
QByteArray tableContent()
{
    QByteArray content;
    for (int i = 0; content.size() < 300000; ++i)
        content += "0101" + QByteArray::number(i).rightJustified(6, '0') + ";0;Produto " + QByteArray::number(i * 7) +
                   ";4,20;10,50;18,00;0,00\r\n";
    return content;
}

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
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A TCP port on 127.0.0.1 that is bound but not listening: connections to it are refused.
class RefusingPort
{
public:
    RefusingPort() : m_fd(::socket(AF_INET, SOCK_STREAM, 0)) { port = bindLoopback(m_fd); }
    ~RefusingPort() { ::close(m_fd); }
    quint16 port = 0;

    static quint16 bindLoopback(int fd)
    {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof addr;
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
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        downloader.setDownloadDest(dir.path());
        downloader.setDownloadNomeArq(kTable);
    }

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

    EXPECT_EQ(folderContents(dir.path()), (Folder{{kTable, content}}));
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_FALSE(server.requests()[0].headers.contains("range"));
}

// A store machine with a proxy in its environment must still reach the server directly.
TEST_F(DownloaderTest, ProxiesFromTheEnvironmentAreIgnored)
{
    const RefusingPort deadProxy;
    const QByteArray proxy = "http://127.0.0.1:" + QByteArray::number(deadProxy.port);
    for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
        qputenv(name, proxy);
    server.setAnswer(QStringLiteral("/t.csv"), HttpTestServer::file(content));
    download(server.url(QStringLiteral("/t.csv")));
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
    server.setAnswer(QStringLiteral("/t.csv"), {200, content, {}, false, -1});
    download(server.url(QStringLiteral("/t.csv")));

    EXPECT_EQ(folderContents(dir.path()), (Folder{{kTable, content}}));
}

// libcurl reports success for this exchange; only the 416 status tells that
// nothing was received.
TEST_F(DownloaderTest, AResumePastTheEndLeavesThePartialFileAlone)
{
    writeFile(dir.filePath(kPart), content);
    server.setAnswer(QStringLiteral("/t.csv"), HttpTestServer::file(content));
    download(server.url(QStringLiteral("/t.csv")));

    EXPECT_EQ(folderContents(dir.path()), (Folder{{kPart, content}}));
}

TEST_F(DownloaderTest, ARangeThatStartsElsewhereIsAbandoned)
{
    writeFile(dir.filePath(kPart), content.left(1000));
    server.setAnswer(QStringLiteral("/t.csv"),
                     {206, content.left(500), {{"Content-Range", "bytes 0-499/300000"}}, false, -1});
    download(server.url(QStringLiteral("/t.csv")));

    EXPECT_EQ(folderContents(dir.path()), (Folder{{kPart, content.left(1000)}}));
}

TEST_F(DownloaderTest, RedirectsAreFollowedAndOnlyAFinal200BecomesTheTableFile)
{
    server.setAnswer(QStringLiteral("/copy.csv"), HttpTestServer::file(content));
    server.setAnswer(QStringLiteral("/moved.csv"), HttpTestServer::redirect(server.url(QStringLiteral("/copy.csv"))));
    server.setAnswer(QStringLiteral("/relative.csv"), HttpTestServer::redirect(QStringLiteral("/moved.csv")));
    server.setAnswer(QStringLiteral("/gone.csv"), HttpTestServer::redirect(QStringLiteral("/missing.csv")));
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
        {QStringLiteral("/gone.csv"), {{kPart, "not found"}}},  // the 404 page never becomes the table
        {QStringLiteral("/loop1"), {{kTable, content}}},        // five redirects in a row
        {QStringLiteral("/loop0"), {{kPart, ""}}},              // six are too many
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        download(server.url(c.path));
        EXPECT_EQ(folderContents(dir.path()), c.folder);
    }
}

TEST_F(DownloaderTest, ErrorAnswersAndNetworkFailuresRaiseNothingAndLeaveOnlyThePartialFile)
{
    server.setAnswer(QStringLiteral("/404"), {404, "<h1>Not Found</h1>", {}, false, -1});
    server.setAnswer(QStringLiteral("/500"), {500, "<h1>Internal Server Error</h1>", {}, false, -1});
    server.setAnswer(QStringLiteral("/cut"), {200, content.left(400), {}, false, 1000});
    server.setAnswer(QStringLiteral("/big"), HttpTestServer::file(content));
    const RefusingPort refusing;
    const SilentServer silent;
    downloader.setWaitLimit(1s);
    downloader.setMaxBodyBytes(100000);

    struct Case
    {
        QString url;
        QByteArray partial;
    };
    const Case cases[] = {
        {server.url(QStringLiteral("/404")), "<h1>Not Found</h1>"},
        {server.url(QStringLiteral("/500")), "<h1>Internal Server Error</h1>"},
        {server.url(QStringLiteral("/cut")), content.left(400)}, // broke off before its Content-Length
        {server.url(QStringLiteral("/big")), ""},                // announced beyond the size limit
        {QStringLiteral("http://127.0.0.1:%1/t.csv").arg(refusing.port), ""},
        {QStringLiteral("http://127.0.0.1:%1/t.csv").arg(silent.port), ""},
        {QStringLiteral("http://ibpt-download.invalid/t.csv"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        QFile::remove(dir.filePath(kPart));
        EXPECT_NO_THROW(download(c.url));
        EXPECT_EQ(folderContents(dir.path()), (Folder{{kPart, c.partial}}));
    }
}

TEST_F(DownloaderTest, ABodyWithoutLengthIsAbandonedAtTheSizeLimit)
{
    HttpTestServer::Answer endless{200, content, {}, false, -1};
    endless.chunked = true;
    server.setAnswer(QStringLiteral("/t.csv"), endless);
    downloader.setMaxBodyBytes(100000);
    download(server.url(QStringLiteral("/t.csv")));

    const Folder folder = folderContents(dir.path());
    EXPECT_EQ(folder.keys(), QStringList{kPart});
    EXPECT_LE(folder.value(kPart).size(), 100000);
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
    EXPECT_EQ(folderContents(dir.path()), (Folder{{kPart, content}}));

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
    if (!appendOnly.active())
        GTEST_SKIP() << appendOnly.failure().toStdString();
    try {
        download(server.url(QStringLiteral("/t.csv")));
        FAIL() << "no error";
    } catch (const EFileError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Não foi possível renomear o arquivo: %1 para %2")
                                   .arg(dir.filePath(kPart), dir.filePath(kTable)));
    }
    EXPECT_EQ(folderContents(dir.path()), (Folder{{kPart, content}}));
}
