// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/local_table/LocalTableTestSupport.h"

#include "platform/core/BuiltInValues.h"

#include <QFile>
#include <QRegularExpression>
#include <QSqlQuery>

namespace LocalTableTest {

namespace {

// The connection points at the loopback address and the port of the scratch server, with the given
// account and database.
std::unique_ptr<MyConnection> connection(const QString& user, const QString& password, const QString& database)
{
    auto c = std::make_unique<MyConnection>(user, password);
    c->setHost(QStringLiteral("127.0.0.1"));
    c->setPort(ScratchDatabases::port());
    c->setDatabase(database);
    return c;
}

} // namespace

// Uses the program's compiled-in local account, so the tests reach the server with the same rights
// the program has.
std::unique_ptr<MyConnection> localConnection(const ScratchDatabases& dbs)
{
    const BuiltInValues built = BuiltInValues::compiled();
    return connection(built.localDbUser, built.localDbPassword, dbs.local());
}

std::unique_ptr<MyConnection> centralConnection(const ScratchDatabases& dbs)
{
    const BuiltInValues built = BuiltInValues::compiled();
    return connection(built.centralDbUser, built.centralDbPassword, dbs.central());
}

QString dataLine(const QString& codigo, const QString& tipo, const QString& descricao)
{
    // Writes thirteen semicolon-separated fields: ex empty, the description quoted, fixed rates,
    // and the same header fields on every line. For example, dataLine("NEW0") starts with
    // NEW0;;0;"Produto";7.85;9.85;18.00;0.00.
    return QStringLiteral("%1;;%2;\"%3\";7.85;9.85;18.00;0.00;20/01/2024;29/02/2024;24F470;24.1.A;"
                          "IBPT/empresometro.com.br")
        .arg(codigo, tipo, descricao);
}

QStringList dataLines(int count, const QString& prefix)
{
    // dataLines(3) gives the codes NEW0, NEW1 and NEW2 in that order, so a file's order can be
    // read back from the codes.
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines.append(dataLine(prefix + QString::number(i)));
    return lines;
}

QString writeTableFile(const QTemporaryDir& dir, const QStringList& dataLines)
{
    // The file name is fixed, so each call replaces the previous file in the folder. Truncate
    // keeps a shorter new file from leaving the old file's tail behind.
    const QString path = dir.filePath(QStringLiteral("TabelaIBPTaxRJ.csv"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write the table file");
    QStringList lines{QStringLiteral("codigo;ex;tipo;descricao;nacionalfederal;importadosfederal;estadual;"
                                     "municipal;vigenciainicio;vigenciafim;chave;versao;fonte")};
    lines += dataLines;
    // The byte-order mark goes out as raw bytes ahead of the UTF-8 text. Every line ends in CRLF,
    // the last one included.
    file.write("\xEF\xBB\xBF");
    file.write((lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
    return path;
}

QList<IbptRow> storedRows(ScratchDatabases& dbs, const QString& table)
{
    // The select list follows IbptRow's field order and needs an id column, since rows come back
    // in id order. The table name is pasted between backticks.
    QSqlQuery q = dbs.exec(dbs.local(), QStringLiteral("SELECT codigo, ex, tipo, descricao, vigenciainicio, "
                                                       "vigenciafim, chave, versao, fonte, nacionalfederal, "
                                                       "importadosfederal, estadual, municipal, Ativa, uf, datavenc "
                                                       "FROM `%1` ORDER BY id")
                                            .arg(table));
    QList<IbptRow> rows;
    while (q.next()) {
        // Each value index matches its position in the select list above. Nulls come back as empty
        // strings or zero.
        IbptRow r;
        r.codigo = q.value(0).toString();
        r.ex = q.value(1).toString();
        r.tipo = q.value(2).toInt();
        r.descricao = q.value(3).toString();
        r.vigenciainicio = q.value(4).toString();
        r.vigenciafim = q.value(5).toString();
        r.chave = q.value(6).toString();
        r.versao = q.value(7).toString();
        r.fonte = q.value(8).toString();
        r.nacionalfederal = q.value(9).toDouble();
        r.importadosfederal = q.value(10).toDouble();
        r.estadual = q.value(11).toDouble();
        r.municipal = q.value(12).toDouble();
        r.ativa = q.value(13).toString();
        r.uf = q.value(14).toString();
        r.datavenc = q.value(15).toDate();
        rows.append(r);
    }
    return rows;
}

QString tableDefinition(ScratchDatabases& dbs, const QString& table)
{
    // SHOW CREATE TABLE puts the name in column 0 and the statement in column 1. When there is no
    // row, the result is an empty string.
    QSqlQuery q = dbs.exec(dbs.local(), QStringLiteral("SHOW CREATE TABLE `%1`").arg(table));
    if (!q.next())
        return {};
    // Without this, a definition taken before a fill would differ from the one taken after it only
    // by the counter.
    return q.value(1).toString().remove(QRegularExpression(QStringLiteral(" AUTO_INCREMENT=\\d+")));
}

QStringList tableNames(ScratchDatabases& dbs)
{
    QSqlQuery q = dbs.exec(dbs.local(), QStringLiteral("SHOW TABLES"));
    QStringList names;
    while (q.next())
        names.append(q.value(0).toString());
    // Sorted, so the comparisons do not depend on the order in which the server lists the tables.
    names.sort();
    return names;
}

void fillOldRows(ScratchDatabases& dbs, int count)
{
    // One INSERT per row, codes OLD0, OLD1 and so on bound as a parameter. None of them share a
    // code with the NEW rows.
    for (int i = 0; i < count; ++i)
        dbs.exec(dbs.local(),
                 QStringLiteral("INSERT INTO ibpt (codigo, tipo, descricao, Ativa, uf, datavenc) "
                                "VALUES (?, 0, 'antigo', 'S', 'RJ', '2023-12-31')"),
                 {QStringLiteral("OLD%1").arg(i)});
}

} // namespace LocalTableTest

// Rates are printed with 17 significant digits, so values that differ only in the last bit, such
// as 0.1 + 0.2 and 0.3, print differently when a comparison fails.
void PrintTo(const IbptRow& r, std::ostream* os)
{
    *os << QStringList{r.codigo,
                       r.ex,
                       QString::number(r.tipo),
                       r.descricao,
                       r.vigenciainicio,
                       r.vigenciafim,
                       r.chave,
                       r.versao,
                       r.fonte,
                       QString::number(r.nacionalfederal, 'g', 17),
                       QString::number(r.importadosfederal, 'g', 17),
                       QString::number(r.estadual, 'g', 17),
                       QString::number(r.municipal, 'g', 17),
                       r.ativa,
                       r.uf,
                       r.datavenc.toString(Qt::ISODate)}
               .join(QStringLiteral(" | "))
               .toStdString();
}

// Uses the same " | " joined form as the row printer, with datavenc in ISO form.
void PrintTo(const IbptHeaderColumns& h, std::ostream* os)
{
    *os << QStringList{h.vigenciainicio, h.vigenciafim, h.chave, h.versao, h.fonte, h.datavenc.toString(Qt::ISODate)}
               .join(QStringLiteral(" | "))
               .toStdString();
}
