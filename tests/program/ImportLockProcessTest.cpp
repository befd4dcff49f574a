// SPDX-License-Identifier: GPL-3.0-or-later
// Two copies of the real program, from two folders, on one store database.
#include "platform/core/BuiltInValues.h"
#include "tests/program/ProgramFolder.h"
#include "tests/support/SmtpTestServer.h"

#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Serves one file at the built-in download address of a test build, whose
// port is fixed. A QTcpServer like the other program test's listener on that
// port, so that the connections it closed do not keep that listener from
// binding the port afterwards. Answers on the test thread's event loop.
class DownloadServer
{
public:
    bool listen(quint16 port) { return m_server.listen(QHostAddress::LocalHost, port); }

    void serve(QByteArray body)
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this, body] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, body] {
                    m_request[socket] += socket->readAll();
                    if (!m_request[socket].contains("\r\n\r\n"))
                        return;
                    ++requests;
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/csv\r\nConnection: close\r\n"
                                  "Content-Length: " +
                                  QByteArray::number(body.size()) + "\r\n\r\n" + body);
                    socket->disconnectFromHost();
                });
            }
        });
    }

    int requests = 0;

private:
    QTcpServer m_server;
    QMap<QTcpSocket*, QByteArray> m_request;
};

QByteArray tableFile(int records)
{
    QByteArray out = "codigo;ex;tipo;descricao;nacionalfederal;importadosfederal;estadual;municipal;vigenciainicio;"
                     "vigenciafim;chave;versao;fonte\r\n";
    for (int i = 0; i < records; ++i)
        out += QByteArray::number(10000000 + i) +
               ";;0;\"Produto\";4.20;12.50;18.00;0.00;01/02/2025;31/03/2025;A1B2C3;25.1.B;IBPT/empresometro.com.br\r\n";
    return out;
}

} // namespace

// Both copies find the table expired and open their import windows. One takes
// the store database's import lock and imports; the other waits at the lock
// having touched nothing. The first is then ended while its closing boxes are
// open (the server lets go of the lock with its connection); the second finds
// the table no longer due and ends as nothing due: one import, one log row,
// one mail.
TEST(ProgramImportLock, TwoCopiesFromTwoFoldersOnOneStoreDatabaseImportOnce)
{
    REQUIRE_TEST_DB();
    const QUrl download(BuiltInValues::compiled().downloadUrl);
    DownloadServer http;
    if (!http.listen(quint16(download.port())))
        GTEST_SKIP() << "port " << download.port() << " of the built-in download address is in use";
    http.serve(tableFile(5));
    SmtpTestServer::Options options;
    options.authMechanisms = {QStringLiteral("PLAIN"), QStringLiteral("LOGIN")};
    SmtpTestServer smtp(options);

    ScratchDatabases dbs;
    dbs.exec(dbs.local(), QStringLiteral("insert into configuracao values (1, 'Loja', 'RJ', 1)"));
    dbs.exec(dbs.local(), QStringLiteral("insert into ibpt (codigo, tipo, datavenc) values ('OLD', 0, '2024-12-31')"));
    dbs.exec(dbs.central(), QStringLiteral("insert into ibptvigente (datavigencia) values ('2025-02-01')"));

    ProgramFolder a(dbs, smtp.port());
    ProgramFolder b(dbs, smtp.port());
    QProcess aProcess;
    QProcess bProcess;
    a.start(aProcess);
    b.start(bProcess);
    const QString reportSent = QStringLiteral("run: 21 report sent");
    ASSERT_TRUE(QTest::qWaitFor([&] { return a.log().contains(reportSent) || b.log().contains(reportSent); }, 60000))
        << a.log().toStdString() << b.log().toStdString();
    const bool aFirst = a.log().contains(reportSent);
    QProcess& firstProcess = aFirst ? aProcess : bProcess;
    ProgramFolder& second = aFirst ? b : a;
    QProcess& secondProcess = aFirst ? bProcess : aProcess;
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return second.log().contains(QStringLiteral("run: 5 trava da importação")); }, 30000))
        << second.log().toStdString();
    EXPECT_FALSE(second.log().contains(QStringLiteral("clean table folder"))) << second.log().toStdString();
    EXPECT_EQ(secondProcess.state(), QProcess::Running);

    firstProcess.kill();
    firstProcess.waitForFinished(10000);
    ASSERT_TRUE(secondProcess.waitForFinished(60000)) << second.log().toStdString();
    EXPECT_EQ(secondProcess.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(secondProcess.exitCode(), 0);
    const QString log = second.log();
    EXPECT_TRUE(log.contains(
        QStringLiteral("run: 5 outra importação do banco %1 estava em andamento; esperou por ela").arg(dbs.local())))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("run: 5 ibpt já foi atualizada por outra importação; nada a fazer")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("end, exit code 0"))) << log.toStdString();

    EXPECT_EQ(smtp.messages().size(), 1);
    EXPECT_EQ(http.requests, 1);
    EXPECT_EQ(dbs.scalar(dbs.central(), QStringLiteral("select group_concat(concat(inicio, '/', final)) from "
                                                       "ibptatualizado")),
              QVariant(QStringLiteral("5/5")));
    EXPECT_EQ(dbs.scalar(dbs.local(), QStringLiteral("select group_concat(codigo order by codigo) from ibpt")),
              QVariant(QStringLiteral("10000000,10000001,10000002,10000003,10000004")));
    EXPECT_FALSE(second.hasTableFolder());
}
