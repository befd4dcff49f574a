// SPDX-License-Identifier: GPL-3.0-or-later
#include "import/LocalTaxTable.h"

#include "ibpt_reader/IBPTax.h"
#include "platform/core/Exception.h"
#include "platform/db/MyConnection.h"

#include <QLocale>
#include <QSqlDriver>
#include <QSqlField>
#include <QSqlQuery>

#include <cmath>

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
    explicit CopyLock(MyConnection& local) : m_local(local)
    {
        QSqlQuery q = m_local.exec(QStringLiteral("SELECT @@autocommit"));
        m_autocommit = q.next() ? q.value(0).toInt() : 1;
        m_locked = true;
        try {
            m_local.exec(QStringLiteral("SET autocommit = 0"));
            m_local.exec(QStringLiteral("LOCK TABLES `%1` WRITE").arg(LocalTaxTable::kFillingCopy));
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

QString insertHead()
{
    return QStringLiteral("INSERT INTO `%1` (`codigo`,`ex`,`tipo`,`descricao`,`nacionalfederal`,`importadosfederal`,"
                          "`estadual`,`municipal`,`vigenciainicio`,`vigenciafim`,`chave`,`versao`,`fonte`,`Ativa`,`uf`,"
                          "`datavenc`) VALUES ")
        .arg(LocalTaxTable::kFillingCopy);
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
        swapIn();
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

void LocalTaxTable::swapIn()
{
    // The swap needs `ibpt` to itself for an instant. A session of the store's
    // software that keeps a transaction open on it would make the swap wait, and
    // every reader queue behind the swap, for as long as the server's default
    // (a year): so the wait is bounded, and if it runs out the run fails with the
    // old table whole.
    QSqlQuery q = m_local.exec(QStringLiteral("SELECT @@SESSION.lock_wait_timeout"));
    const qlonglong previous = q.next() ? q.value(0).toLongLong() : 0;
    m_local.exec(QStringLiteral("SET SESSION lock_wait_timeout = %1").arg(m_swapLockWaitSeconds));
    try {
        // One statement for both renames: no reader can find `ibpt` missing or half-filled.
        m_local.exec(QStringLiteral("RENAME TABLE `ibpt` TO `%1`, `%2` TO `ibpt`").arg(kReplacedCopy, kFillingCopy));
    } catch (...) {
        restoreLockWait(previous);
        throw;
    }
    restoreLockWait(previous);
}

void LocalTaxTable::restoreLockWait(qlonglong previous) noexcept
{
    if (previous <= 0)
        return;
    try {
        m_local.exec(QStringLiteral("SET SESSION lock_wait_timeout = %1").arg(previous));
    } catch (...) {
        // A lost connection takes the setting with it.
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

void LocalTaxTable::fillCopy(const TIBPTaxRegistros& records, const IbptHeaderColumns& header, const Progress& progress)
{
    const int count = records.Count();
    if (count == 0)
        return;
    QSqlDatabase db = m_local.database();
    LiteralWriter writer(db.driver());
    const QString head = insertHead();
    const QString tail = sharedTail(writer, header);

    // MyISAM then builds the copy's secondary indexes once, by sorting, when
    // the keys are enabled again below, instead of row by row; other engines
    // ignore both statements. The copy is private to this run until the swap.
    m_local.exec(QStringLiteral("ALTER TABLE `%1` DISABLE KEYS").arg(kFillingCopy));
    CopyLock lock(m_local);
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
    m_local.exec(QStringLiteral("ALTER TABLE `%1` ENABLE KEYS").arg(kFillingCopy));
    lock.commit();
}
