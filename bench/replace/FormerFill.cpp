// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/replace/FormerFill.h"

#include "ibpt_reader/IBPTax.h"
#include "import/IbptRowMapping.h"
#include "platform/core/Exception.h"
#include "platform/db/MyConnection.h"

#include <QLocale>
#include <QSqlDriver>
#include <QSqlField>
#include <QSqlQuery>

#include <cmath>

namespace FormerFill {

namespace {

// Name of the copy that is filled and then swapped in as `ibpt`; with the suffix _descarte it also
// names the replaced table until it is dropped.
const QString kCopy = QStringLiteral("ibpt_recarga_antiga");
constexpr int kBatchRows = 1000;
// The batch loop compares sql.size(), counted in UTF-16 units, against a third of this, since one
// unit takes at most three UTF-8 bytes; the check runs before each row, so the last row can take a
// statement past the third.
constexpr qsizetype kMaxStatementBytes = 512 * 1024;

// Turns values into SQL literal text; text goes through the connection's driver so that the
// driver's own escaping and quoting are used.
class LiteralWriter
{
public:
    explicit LiteralWriter(const QSqlDriver* driver)
        : m_driver(driver), m_field(QString(), QMetaType(QMetaType::QByteArray))
    {
    }

    void text(QString& out, const QString& value)
    {
        // The text is set as UTF-8 bytes in a byte-array field, which the driver formats as a
        // quoted string literal.
        m_field.setValue(value.toUtf8());
        const QString literal = m_driver->formatValue(m_field);
        // A result that does not start with a quote is not a quoted literal, so the fill stops
        // with an exception instead of sending it.
        if (!literal.startsWith(u'\''))
            throw EDatabaseError(QStringLiteral("the MySQL driver could not escape a value"));
        out += literal;
    }

    // Uses the shortest text that reads back as the same double, for example 0.1 as 0.1; NaN and
    // infinities become NULL.
    static void number(QString& out, double value)
    {
        if (std::isfinite(value))
            out += QString::number(value, 'g', QLocale::FloatingPointShortest);
        else
            out += QStringLiteral("NULL");
    }

    static void date(QString& out, QDate value)
    {
        // Invalid dates become NULL; valid ones are quoted as yyyy-MM-dd.
        if (value.isValid())
            out += u'\'' + value.toString(Qt::ISODate) + u'\'';
        else
            out += QStringLiteral("NULL");
    }

private:
    const QSqlDriver* m_driver;
    QSqlField m_field;
};

// Writes one row in the column order of the INSERT head: codigo, ex, tipo and descricao, then the
// four rates, then the tail with the remaining eight columns and the closing parenthesis.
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

void fill(MyConnection& local, const TIBPTax& reader)
{
    const TIBPTaxRegistros& records = reader.Itens();
    const IbptHeaderColumns header = IbptRowMapping::headerColumns(reader);
    QSqlDatabase db = local.database();
    LiteralWriter writer(db.driver());
    const QString head =
        QStringLiteral("INSERT INTO `%1` (`codigo`,`ex`,`tipo`,`descricao`,`nacionalfederal`,`importadosfederal`,"
                       "`estadual`,`municipal`,`vigenciainicio`,`vigenciafim`,`chave`,`versao`,`fonte`,`Ativa`,`uf`,"
                       "`datavenc`) VALUES ")
            .arg(kCopy);
    // The last eight columns are taken from an empty record mapped with the file's header,
    // rendered once into the tail and appended unchanged to every row.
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

    local.exec(QStringLiteral("ALTER TABLE `%1` DISABLE KEYS").arg(kCopy));
    local.exec(QStringLiteral("SET autocommit = 0"));
    local.exec(QStringLiteral("LOCK TABLES `%1` WRITE").arg(kCopy));
    QString sql;
    int index = 0;
    // Each pass sends one statement of up to 1,000 rows; 2,500 short records go as 1,000, 1,000
    // and 500.
    while (index < records.Count()) {
        sql = head;
        for (int rows = 0; index < records.Count() && rows < kBatchRows && sql.size() < kMaxStatementBytes / 3;
             ++rows) {
            if (rows > 0)
                sql += u',';
            appendRow(sql, writer, IbptRowMapping::mapRow(records[index], header), tail);
            ++index;
        }
        local.exec(sql);
    }
    // Keys are enabled again while the lock is still held, and the commit comes before the unlock.
    local.exec(QStringLiteral("ALTER TABLE `%1` ENABLE KEYS").arg(kCopy));
    local.exec(QStringLiteral("COMMIT"));
    local.exec(QStringLiteral("UNLOCK TABLES"));
    local.exec(QStringLiteral("SET autocommit = 1"));
}

} // namespace

void replaceContents(MyConnection& local, const TIBPTax& reader)
{
    const QString old = kCopy + QStringLiteral("_descarte");
    QSqlQuery found = local.exec(QStringLiteral("SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = "
                                                "DATABASE() AND table_name IN (?, ?)"),
                                 {kCopy, old});
    // When either table is left over, or the count cannot be read, both are dropped first so that
    // CREATE TABLE finds the name free.
    if (!found.next() || found.value(0).toInt() != 0)
        local.exec(QStringLiteral("DROP TABLE IF EXISTS `%1`, `%2`").arg(kCopy, old));
    local.exec(QStringLiteral("CREATE TABLE `%1` LIKE `ibpt`").arg(kCopy));
    fill(local, reader);
    // Both renames run in one statement, so `ibpt` is swapped for the filled copy in a single
    // step.
    local.exec(QStringLiteral("RENAME TABLE `ibpt` TO `%1`, `%2` TO `ibpt`").arg(old, kCopy));
    local.exec(QStringLiteral("DROP TABLE `%1`").arg(old));
}

} // namespace FormerFill
