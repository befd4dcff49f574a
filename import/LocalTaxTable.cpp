// SPDX-License-Identifier: GPL-3.0-or-later
#include "import/LocalTaxTable.h"

#include "ibpt_reader/IBPTax.h"
#include "import/IbptBulkFill.h"
#include "import/IbptDependents.h"
#include "platform/core/Exception.h"
#include "platform/db/MyConnection.h"

#include <QSqlQuery>
#include <QThread>

namespace {

// The statement as the store's software has always run it, kept to the
// character (the missing blank after `vigenciainicio` included).
const QString kCreateOldTable = QStringLiteral(
    "CREATE TABLE if not exists ibpt_old ( `id` INT(11) NOT NULL AUTO_INCREMENT, `Codigo` VARCHAR(15) NULL DEFAULT "
    "NULL, `ex` VARCHAR(50) NULL DEFAULT NULL, `tipo` INT(11) NOT NULL, `descricao` VARCHAR(500) NULL DEFAULT NULL, "
    "`nacionalfederal` DOUBLE NULL DEFAULT NULL, `importadosfederal` DOUBLE NULL DEFAULT NULL, `estadual` DOUBLE NULL "
    "DEFAULT NULL, `municipal` DOUBLE NULL DEFAULT NULL, `vigenciainicio`VARCHAR(50) NULL DEFAULT NULL, `vigenciafim` "
    "VARCHAR(50) NULL DEFAULT NULL, `chave` VARCHAR(50) NULL DEFAULT NULL, `versao` VARCHAR(50) NULL DEFAULT NULL, "
    "`fonte` VARCHAR(50) NULL DEFAULT NULL, `ativa` VARCHAR(1) NULL DEFAULT NULL, `uf` VARCHAR(2) NULL DEFAULT NULL, "
    "`datavenc` DATE NULL DEFAULT NULL, PRIMARY KEY (`id`) ) COLLATE='latin1_swedish_ci' ENGINE=MyISAM "
    "ROW_FORMAT=REDUNDANT AUTO_INCREMENT=0;");

// The session's waits for locks held by other sessions (table and metadata
// locks, InnoDB row locks) are short while the table is replaced, and back to
// what they were afterwards on every path.
class SessionLockWaits
{
public:
    SessionLockWaits(MyConnection& local, int seconds) : m_local(local)
    {
        QSqlQuery q =
            m_local.exec(QStringLiteral("SELECT @@SESSION.lock_wait_timeout, @@SESSION.innodb_lock_wait_timeout"));
        if (q.next()) {
            m_lockWait = q.value(0).toLongLong();
            m_innodbLockWait = q.value(1).toLongLong();
        }
        m_local.exec(QStringLiteral("SET SESSION lock_wait_timeout = %1, innodb_lock_wait_timeout = %1").arg(seconds));
    }
    ~SessionLockWaits()
    {
        if (m_lockWait <= 0 || m_innodbLockWait <= 0)
            return;
        try {
            m_local.exec(QStringLiteral("SET SESSION lock_wait_timeout = %1, innodb_lock_wait_timeout = %2")
                             .arg(m_lockWait)
                             .arg(m_innodbLockWait));
        } catch (...) {
            // A lost connection takes the settings with it.
        }
    }
    SessionLockWaits(const SessionLockWaits&) = delete;
    SessionLockWaits& operator=(const SessionLockWaits&) = delete;

private:
    MyConnection& m_local;
    qlonglong m_lockWait = 0;
    qlonglong m_innodbLockWait = 0;
};

void rollbackQuietly(MyConnection& local) noexcept
{
    try {
        local.exec(QStringLiteral("ROLLBACK"));
    } catch (...) {
        // A lost connection has rolled back with the session.
    }
}

// A foreign key refused the replacement: said in the store's terms, with the
// server's text, which names the key.
EDatabaseError keyViolation(const EDatabaseError& e)
{
    switch (e.errorNumber()) {
    case 1216: // ER_NO_REFERENCED_ROW
    case 1452: // ER_NO_REFERENCED_ROW_2
        return EDatabaseError(
            QStringLiteral("Uma linha nova de ibpt não tem par na tabela que a sua chave estrangeira refere; ibpt "
                           "não foi alterada. (%1)")
                .arg(e.message()),
            e.errorNumber());
    case 1217: // ER_ROW_IS_REFERENCED
    case 1451: // ER_ROW_IS_REFERENCED_2
        return EDatabaseError(QStringLiteral("Outra tabela refere linhas de ibpt por chave estrangeira; ibpt não foi "
                                             "alterada. (%1)")
                                  .arg(e.message()),
                              e.errorNumber());
    default:
        return e;
    }
}

QString quoted(const QString& identifier)
{
    QString text = identifier;
    return u'`' + text.replace(u'`', QStringLiteral("``")) + u'`';
}

} // namespace

const QString LocalTaxTable::kFillingCopy = QStringLiteral("ibpt_recarga");
const QString LocalTaxTable::kReplacedCopy = QStringLiteral("ibpt_descarte");

LocalTaxTable::LocalTaxTable(MyConnection& local, Log log) : m_local(local), m_log(std::move(log)) {}

void LocalTaxTable::log(const QString& line) const
{
    if (m_log)
        m_log(line);
}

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
    // Looked at before anything changes, so a table that cannot be replaced
    // safely is refused whole.
    const IbptDependents dependents = IbptDependents::inspect(m_local);
    const bool inPlace = dependents.exists() && !dependents.plain() && dependents.transactional();
    if (dependents.exists() && !dependents.plain())
        log(QStringLiteral("ibpt: %1; %2")
                .arg(dependents.summary(),
                     inPlace ? QStringLiteral("substituição numa transação") : QStringLiteral("troca por cópia")));
    if (dependents.exists() && !dependents.transactional() && !dependents.triggers().isEmpty())
        throw EDatabaseError(QStringLiteral("A tabela ibpt tem o gatilho %1 e usa o motor %2: a importação só mantém "
                                            "gatilhos numa tabela InnoDB. ibpt não foi alterada.")
                                 .arg(dependents.triggers().join(QStringLiteral(", ")), dependents.engine()));

    SessionLockWaits waits(m_local, m_limits.lockWaitSeconds);
    BusyRetry busy(
        m_limits, m_pause ? m_pause : [](int ms) { QThread::msleep(ulong(ms)); }, m_log);
    if (inPlace)
        replaceInPlace(busy, dependents, records, header, progress);
    else
        replaceByCopy(busy, records, header, progress);
}

void LocalTaxTable::replaceByCopy(BusyRetry& busy, const TIBPTaxRegistros& records, const IbptHeaderColumns& header,
                                  const Progress& progress)
{
    const QString copyLeft = QStringLiteral("a próxima importação a apaga");
    try {
        busy.run(
            QStringLiteral("cópia"),
            [&] {
                dropLeftoverCopies();
                // LIKE keeps the columns, keys, engine, character set and row
                // format of the store's table; a plain table has nothing else.
                m_local.exec(QStringLiteral("CREATE TABLE `%1` LIKE `ibpt`").arg(kFillingCopy));
                fill(kFillingCopy, true, records, header, progress);
            },
            [&] { dropQuietly(kFillingCopy, copyLeft); });
        // One statement for both renames: no reader can find `ibpt` missing or
        // half-filled. While it waits for a session holding `ibpt`, every new
        // reader queues behind it: hence the short waits.
        busy.run(QStringLiteral("troca"), [&] {
            m_local.exec(
                QStringLiteral("RENAME TABLE `ibpt` TO `%1`, `%2` TO `ibpt`").arg(kReplacedCopy, kFillingCopy));
        });
    } catch (...) {
        dropQuietly(kFillingCopy, copyLeft);
        throw;
    }
    dropQuietly(kReplacedCopy, copyLeft);
}

void LocalTaxTable::replaceInPlace(BusyRetry& busy, const IbptDependents& dependents, const TIBPTaxRegistros& records,
                                   const IbptHeaderColumns& header, const Progress& progress)
{
    busy.run(QStringLiteral("substituição"), [&] {
        m_local.exec(QStringLiteral("START TRANSACTION"));
        try {
            refuseCascades(dependents);
            // DELETE, not TRUNCATE: TRUNCATE commits at once and is refused on
            // a table that other tables' keys reference.
            m_local.exec(QStringLiteral("DELETE FROM `ibpt`"));
            fill(QStringLiteral("ibpt"), false, records, header, progress);
            m_local.exec(QStringLiteral("COMMIT"));
        } catch (const EDatabaseError& e) {
            rollbackQuietly(m_local);
            throw keyViolation(e);
        } catch (...) {
            rollbackQuietly(m_local);
            throw;
        }
    });
}

void LocalTaxTable::refuseCascades(const IbptDependents& dependents)
{
    // Emptying `ibpt` would make such a key delete or change the store's own
    // rows in the other table, which the new rows cannot give back.
    for (const IbptDependents::ForeignKey& key : dependents.referencingKeys()) {
        if (key.deleteRule == QStringLiteral("RESTRICT") || key.deleteRule == QStringLiteral("NO ACTION"))
            continue;
        if (key.schema == dependents.schema() && key.table == QStringLiteral("ibpt"))
            continue;
        QStringList notNull;
        for (const QString& column : key.columns)
            notNull.append(quoted(column) + QStringLiteral(" IS NOT NULL"));
        QSqlQuery q =
            m_local.exec(QStringLiteral("SELECT COUNT(*) FROM %1.%2 WHERE %3")
                             .arg(quoted(key.schema), quoted(key.table), notNull.join(QStringLiteral(" AND "))));
        const qlonglong rows = q.next() ? q.value(0).toLongLong() : 0;
        if (rows > 0)
            throw EDatabaseError(QStringLiteral("A chave %1 da tabela %2 (ON DELETE %3) mudaria %4 linhas dela ao "
                                                "esvaziar ibpt. ibpt não foi alterada.")
                                     .arg(key.name, key.table, key.deleteRule)
                                     .arg(rows));
    }
}

void LocalTaxTable::dropQuietly(const QString& table, const QString& why) noexcept
{
    try {
        // Looked up first: a DROP, even of nothing, waits for a backup's global read lock.
        QSqlQuery found = m_local.exec(QStringLiteral("SELECT COUNT(*) FROM information_schema.tables WHERE "
                                                      "table_schema = DATABASE() AND table_name = ?"),
                                       {table});
        if (found.next() && found.value(0).toInt() == 0)
            return;
        m_local.exec(QStringLiteral("DROP TABLE IF EXISTS `%1`").arg(table));
    } catch (const Exception& e) {
        // The connection may be the thing that failed; the old or new contents
        // are whole either way.
        try {
            log(QStringLiteral("ibpt: a tabela %1 não pôde ser apagada (%2); %3").arg(table, e.message(), why));
        } catch (...) {
        }
    }
}

void LocalTaxTable::dropLeftoverCopies()
{
    // Looked up first: even a DROP of nothing costs the server a synced DDL log entry.
    QSqlQuery found = m_local.exec(QStringLiteral("SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = "
                                                  "DATABASE() AND table_name IN (?, ?)"),
                                   {kFillingCopy, kReplacedCopy});
    if (found.next() && found.value(0).toInt() == 0)
        return;
    m_local.exec(QStringLiteral("DROP TABLE IF EXISTS `%1`, `%2`").arg(kFillingCopy, kReplacedCopy));
}

void LocalTaxTable::fill(const QString& target, bool mayLockTables, const TIBPTaxRegistros& records,
                         const IbptHeaderColumns& header, const Progress& progress)
{
    // Inside the in-place transaction the fill may neither lock the table nor
    // disable its keys: both would end the transaction.
    IbptBulkFill filler(m_local, target, {mayLockTables, m_batchRows, m_fillMethod});
    filler.fill(records, header, progress);
}
