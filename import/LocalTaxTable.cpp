// SPDX-License-Identifier: GPL-3.0-or-later
#include "import/LocalTaxTable.h"

#include "ibpt_reader/IBPTax.h"
#include "import/IbptDependents.h"
#include "platform/core/Exception.h"
#include "platform/db/MyConnection.h"

#include <QLocale>
#include <QSqlDriver>
#include <QSqlField>
#include <QSqlQuery>
#include <QThread>

#include <cmath>
#include <optional>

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

// Statements stay well below the smallest max_allowed_packet a store's server
// is likely to have (1 MB on old MySQL), whatever the rows hold.
constexpr qsizetype kMaxStatementBytes = 512 * 1024;

// Renders values as SQL literals. Texts go through the client library's own
// escaping (mysql_real_escape_string, which the Qt driver applies to byte
// arrays), so quotes, backslashes and the session's NO_BACKSLASH_ESCAPES mode
// are handled by the one party that knows the connection.
class LiteralWriter
{
public:
    explicit LiteralWriter(const QSqlDriver* driver)
        : m_driver(driver), m_field(QString(), QMetaType(QMetaType::QByteArray))
    {
    }

    // Empty texts are written as empty strings, never as NULL.
    void text(QString& out, const QString& value)
    {
        m_field.setValue(value.toUtf8());
        const QString literal = m_driver->formatValue(m_field);
        // The driver escapes only on an open connection; anything else is refused.
        if (!literal.startsWith(u'\''))
            throw EDatabaseError(QStringLiteral("the MySQL driver could not escape a value"));
        out += literal;
    }

    static void number(QString& out, double value)
    {
        if (std::isfinite(value))
            out += QString::number(value, 'g', QLocale::FloatingPointShortest);
        else
            out += QStringLiteral("NULL");
    }

    static void date(QString& out, QDate value)
    {
        if (value.isValid())
            out += u'\'' + value.toString(Qt::ISODate) + u'\'';
        else
            out += QStringLiteral("NULL");
    }

private:
    const QSqlDriver* m_driver;
    QSqlField m_field;
};

// Holds the copy for the session while it is filled: with the table locked,
// MyISAM writes its index blocks once at the end instead of after every
// statement, and with autocommit off InnoDB writes its log once. Only the copy is
// locked; the store's `ibpt` stays readable by everyone, and by this session
// again once the lock is released. The session's autocommit is restored on
// every path, so a failure leaves the connection as it found it.
class CopyLock
{
public:
    CopyLock(MyConnection& local, const QString& table) : m_local(local)
    {
        QSqlQuery q = m_local.exec(QStringLiteral("SELECT @@autocommit"));
        m_autocommit = q.next() ? q.value(0).toInt() : 1;
        m_locked = true;
        try {
            m_local.exec(QStringLiteral("SET autocommit = 0"));
            m_local.exec(QStringLiteral("LOCK TABLES `%1` WRITE").arg(table));
        } catch (...) {
            abandon();
            throw;
        }
    }
    ~CopyLock() { abandon(); }
    CopyLock(const CopyLock&) = delete;
    CopyLock& operator=(const CopyLock&) = delete;

    void commit()
    {
        m_local.exec(QStringLiteral("COMMIT"));
        release();
    }

private:
    void abandon() noexcept
    {
        if (!m_locked)
            return;
        try {
            m_local.exec(QStringLiteral("ROLLBACK"));
            release();
        } catch (...) {
            // A lost connection has released everything with the session.
        }
    }

    void release()
    {
        m_locked = false;
        m_local.exec(QStringLiteral("UNLOCK TABLES"));
        m_local.exec(QStringLiteral("SET autocommit = %1").arg(m_autocommit));
    }

    MyConnection& m_local;
    int m_autocommit = 1;
    bool m_locked = false;
};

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

QString insertHead(const QString& target)
{
    return QStringLiteral("INSERT INTO `%1` (`codigo`,`ex`,`tipo`,`descricao`,`nacionalfederal`,`importadosfederal`,"
                          "`estadual`,`municipal`,`vigenciainicio`,`vigenciafim`,`chave`,`versao`,`fonte`,`Ativa`,`uf`,"
                          "`datavenc`) VALUES ")
        .arg(target);
}

// The columns that come from the header are the same on every row: rendered once.
QString sharedTail(LiteralWriter& writer, const IbptHeaderColumns& header)
{
    const IbptRow shared = IbptRowMapping::mapRow(TIBPTaxRegistro(), header);
    QString tail;
    for (const QString* text : {&shared.vigenciainicio, &shared.vigenciafim, &shared.chave, &shared.versao,
                                &shared.fonte, &shared.ativa, &shared.uf}) {
        tail += u',';
        writer.text(tail, *text);
    }
    tail += u',';
    LiteralWriter::date(tail, shared.datavenc);
    tail += u')';
    return tail;
}

void appendRow(QString& sql, LiteralWriter& writer, const IbptRow& row, const QString& tail)
{
    sql += u'(';
    writer.text(sql, row.codigo);
    sql += u',';
    writer.text(sql, row.ex);
    sql += u',';
    sql += QString::number(row.tipo);
    sql += u',';
    writer.text(sql, row.descricao);
    for (const double rate : {row.nacionalfederal, row.importadosfederal, row.estadual, row.municipal}) {
        sql += u',';
        LiteralWriter::number(sql, rate);
    }
    sql += tail;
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
    const int count = records.Count();
    if (count == 0)
        return;
    QSqlDatabase db = m_local.database();
    LiteralWriter writer(db.driver());
    const QString head = insertHead(target);
    const QString tail = sharedTail(writer, header);

    // MyISAM then builds the copy's secondary indexes once, by sorting, when
    // the keys are enabled again below, instead of row by row; other engines
    // ignore both statements. The copy is private to this run until the swap.
    // Inside the in-place transaction neither may run: both end a transaction.
    std::optional<CopyLock> lock;
    if (mayLockTables) {
        m_local.exec(QStringLiteral("ALTER TABLE `%1` DISABLE KEYS").arg(target));
        lock.emplace(m_local, target);
    }
    QString sql;
    int index = 0;
    while (index < count) {
        sql = head;
        for (int rows = 0; index < count && rows < m_batchRows && sql.size() < kMaxStatementBytes / 3; ++rows) {
            if (rows > 0)
                sql += u',';
            appendRow(sql, writer, IbptRowMapping::mapRow(records[index], header), tail);
            ++index;
        }
        m_local.exec(sql);
        if (progress)
            progress(index - 1);
    }
    if (lock) {
        m_local.exec(QStringLiteral("ALTER TABLE `%1` ENABLE KEYS").arg(target));
        lock->commit();
    }
}
