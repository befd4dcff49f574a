// SPDX-License-Identifier: GPL-3.0-or-later
#include "LocalTaxTable.h"

#include "Exception.h"
#include "IBPTax.h"
#include "MyConnection.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

// The store's own statement, kept to the character (the missing blank after
// `vigenciainicio` included): stores compare their schema against it.
const QString kCreateOldTable = QStringLiteral(
    "CREATE TABLE if not exists ibpt_old ( `id` INT(11) NOT NULL AUTO_INCREMENT, `Codigo` VARCHAR(15) NULL DEFAULT "
    "NULL, `ex` VARCHAR(50) NULL DEFAULT NULL, `tipo` INT(11) NOT NULL, `descricao` VARCHAR(500) NULL DEFAULT NULL, "
    "`nacionalfederal` DOUBLE NULL DEFAULT NULL, `importadosfederal` DOUBLE NULL DEFAULT NULL, `estadual` DOUBLE NULL "
    "DEFAULT NULL, `municipal` DOUBLE NULL DEFAULT NULL, `vigenciainicio`VARCHAR(50) NULL DEFAULT NULL, `vigenciafim` "
    "VARCHAR(50) NULL DEFAULT NULL, `chave` VARCHAR(50) NULL DEFAULT NULL, `versao` VARCHAR(50) NULL DEFAULT NULL, "
    "`fonte` VARCHAR(50) NULL DEFAULT NULL, `ativa` VARCHAR(1) NULL DEFAULT NULL, `uf` VARCHAR(2) NULL DEFAULT NULL, "
    "`datavenc` DATE NULL DEFAULT NULL, PRIMARY KEY (`id`) ) COLLATE='latin1_swedish_ci' ENGINE=MyISAM "
    "ROW_FORMAT=REDUNDANT AUTO_INCREMENT=0;");

constexpr int kColumns = 16;

QString insertStatement(int rows)
{
    QString sql = QStringLiteral("INSERT INTO `%1` (`codigo`,`ex`,`tipo`,`descricao`,`vigenciainicio`,`vigenciafim`,"
                                 "`chave`,`versao`,`fonte`,`nacionalfederal`,`importadosfederal`,`estadual`,"
                                 "`municipal`,`Ativa`,`uf`,`datavenc`) VALUES ")
                      .arg(LocalTaxTable::kFillingCopy);
    const QString tuple = QStringLiteral("(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    sql.reserve(sql.size() + rows * (tuple.size() + 1));
    for (int i = 0; i < rows; ++i) {
        if (i > 0)
            sql += u',';
        sql += tuple;
    }
    return sql;
}

void bindRow(QSqlQuery& query, int firstPlaceholder, const IbptRow& row)
{
    const QVariant values[kColumns] = {
        row.codigo,          row.ex,       row.tipo,           row.descricao,         row.vigenciainicio,
        row.vigenciafim,     row.chave,    row.versao,         row.fonte,             row.nacionalfederal,
        row.importadosfederal, row.estadual, row.municipal,    row.ativa,             row.uf,
        row.datavenc,
    };
    for (int c = 0; c < kColumns; ++c)
        query.bindValue(firstPlaceholder + c, values[c]);
}

} // namespace

const QString LocalTaxTable::kFillingCopy = QStringLiteral("ibpt_recarga");
const QString LocalTaxTable::kReplacedCopy = QStringLiteral("ibpt_descarte");

LocalTaxTable::LocalTaxTable(MyConnection& local) : m_local(local) {}

void LocalTaxTable::createOldTable()
{
    m_local.exec(kCreateOldTable);
}

void LocalTaxTable::replaceContents(const TIBPTax& reader, const Progress& progress)
{
    replaceContents(reader.Itens(), IbptRowMapping::headerColumns(reader), progress);
}

void LocalTaxTable::replaceContents(const TIBPTaxRegistros& records, const IbptHeaderColumns& header,
                                    const Progress& progress)
{
    dropLeftoverCopies();
    // LIKE keeps the columns, keys, engine, character set and row format of the store's table.
    m_local.exec(QStringLiteral("CREATE TABLE `%1` LIKE `ibpt`").arg(kFillingCopy));
    try {
        fillCopy(records, header, progress);
        // One statement for both renames: no reader can find `ibpt` missing or half-filled.
        m_local.exec(QStringLiteral("RENAME TABLE `ibpt` TO `%1`, `%2` TO `ibpt`").arg(kReplacedCopy, kFillingCopy));
    } catch (...) {
        try {
            m_local.exec(QStringLiteral("DROP TABLE IF EXISTS `%1`").arg(kFillingCopy));
        } catch (const EDatabaseError&) {
            // The connection may be the thing that failed; the next run drops the copy.
        }
        throw;
    }
    try {
        m_local.exec(QStringLiteral("DROP TABLE IF EXISTS `%1`").arg(kReplacedCopy));
    } catch (const EDatabaseError&) {
        // The new contents are in place; the next run drops the old copy.
    }
}

void LocalTaxTable::dropLeftoverCopies()
{
    m_local.exec(QStringLiteral("DROP TABLE IF EXISTS `%1`, `%2`").arg(kFillingCopy, kReplacedCopy));
}

void LocalTaxTable::fillCopy(const TIBPTaxRegistros& records, const IbptHeaderColumns& header,
                             const Progress& progress)
{
    const int count = records.Count();
    if (count == 0)
        return;
    QSqlDatabase db = m_local.database();
    // One transaction for the whole copy: InnoDB then writes its log once instead
    // of once per statement. MyISAM ignores it; the copy is invisible either way.
    m_local.exec(QStringLiteral("START TRANSACTION"));

    QSqlQuery query(db);
    int preparedRows = 0;
    for (int first = 0; first < count; first += m_batchRows) {
        const int rows = std::min(m_batchRows, count - first);
        if (rows != preparedRows) {
            query = QSqlQuery(db);
            if (!query.prepare(insertStatement(rows)))
                MyConnection::raise(query.lastError());
            preparedRows = rows;
        }
        for (int r = 0; r < rows; ++r)
            bindRow(query, r * kColumns, IbptRowMapping::mapRow(records[first + r], header));
        if (!query.exec())
            MyConnection::raise(query.lastError());
        if (progress)
            progress(first + rows - 1);
    }
    m_local.exec(QStringLiteral("COMMIT"));
}
