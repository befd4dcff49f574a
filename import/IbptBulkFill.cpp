// SPDX-License-Identifier: GPL-3.0-or-later
#include "import/IbptBulkFill.h"

#include "ibpt_reader/IBPTaxRegistros.h"
#include "platform/db/MyConnection.h"
#include "platform/db/MyRowBatch.h"

#include <QSqlQuery>

#include <algorithm>
#include <future>
#include <optional>
#include <string>
#include <string_view>

namespace {

using Type = MyRowBatch::Type;

// The columns in the order the store's software has always written them.
const QStringList kColumns = {QStringLiteral("codigo"),
                              QStringLiteral("ex"),
                              QStringLiteral("tipo"),
                              QStringLiteral("descricao"),
                              QStringLiteral("nacionalfederal"),
                              QStringLiteral("importadosfederal"),
                              QStringLiteral("estadual"),
                              QStringLiteral("municipal"),
                              QStringLiteral("vigenciainicio"),
                              QStringLiteral("vigenciafim"),
                              QStringLiteral("chave"),
                              QStringLiteral("versao"),
                              QStringLiteral("fonte"),
                              QStringLiteral("Ativa"),
                              QStringLiteral("uf"),
                              QStringLiteral("datavenc")};
const QList<Type> kTypes = {Type::Text,   Type::Text,   Type::Int,  Type::Text, Type::Double, Type::Double,
                            Type::Double, Type::Double, Type::Text, Type::Text, Type::Text,   Type::Text,
                            Type::Text,   Type::Text,   Type::Text, Type::Date};

// The INSERT statements this fill replaced wrote a rate as its shortest
// decimal text, which the server reads back as the same double except for a
// negative zero, which it reads as zero. MariaDB stores a bound negative zero
// as zero as well; made explicit so that no server can tell the two apart.
double storedRate(double value)
{
    return value == 0 ? 0.0 : value;
}

// A column whose value is the same in every row (the header's texts, Ativa,
// uf): encoded to UTF-8 once, again only if the value ever changes.
class RepeatedText
{
public:
    std::string_view utf8(const QString& value)
    {
        if (!m_known || value != m_value) {
            m_value = value;
            m_utf8 = value.toStdString();
            m_known = true;
        }
        return m_utf8;
    }

private:
    QString m_value;
    std::string m_utf8;
    bool m_known = false;
};

struct RepeatedColumns
{
    RepeatedText vigenciainicio, vigenciafim, chave, versao, fonte, ativa, uf;
};

void appendRow(MyRowBatch& batch, RepeatedColumns& repeated, const IbptRow& row, std::optional<int> id)
{
    if (id)
        batch.addInt(*id);
    batch.addText(row.codigo);
    batch.addText(row.ex);
    batch.addInt(row.tipo);
    batch.addText(row.descricao);
    batch.addDouble(storedRate(row.nacionalfederal));
    batch.addDouble(storedRate(row.importadosfederal));
    batch.addDouble(storedRate(row.estadual));
    batch.addDouble(storedRate(row.municipal));
    batch.addUtf8(repeated.vigenciainicio.utf8(row.vigenciainicio));
    batch.addUtf8(repeated.vigenciafim.utf8(row.vigenciafim));
    batch.addUtf8(repeated.chave.utf8(row.chave));
    batch.addUtf8(repeated.versao.utf8(row.versao));
    batch.addUtf8(repeated.fonte.utf8(row.fonte));
    batch.addUtf8(repeated.ativa.utf8(row.ativa));
    batch.addUtf8(repeated.uf.utf8(row.uf));
    batch.addDate(row.datavenc);
}

// Holds the table for the session while it is filled: with the table locked,
// MyISAM writes its index blocks once at the end instead of after every
// statement, and with autocommit off InnoDB writes its log once. Only this
// table is locked; the store's `ibpt` stays readable by everyone, and by this
// session again once the lock is released. The session's autocommit is
// restored on every path, so a failure leaves the connection as it found it.
class TableLock
{
public:
    TableLock(MyConnection& local, const QString& table) : m_local(local)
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
    ~TableLock() { abandon(); }
    TableLock(const TableLock&) = delete;
    TableLock& operator=(const TableLock&) = delete;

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

} // namespace

IbptBulkFill::IbptBulkFill(MyConnection& local, QString table, Options options)
    : m_local(local), m_table(std::move(table)), m_options(options)
{
}

bool IbptBulkFill::tableHasAutoIncrementId()
{
    QSqlQuery q = m_local.exec(QStringLiteral("SELECT COUNT(*) FROM information_schema.COLUMNS WHERE table_schema = "
                                              "DATABASE() AND table_name = ? AND column_name = 'id' AND "
                                              "EXTRA LIKE '%auto_increment%'"),
                               {m_table});
    return q.next() && q.value(0).toInt() > 0;
}

void IbptBulkFill::fill(const TIBPTaxRegistros& records, const IbptHeaderColumns& header, const Progress& progress)
{
    const int count = records.Count();
    if (count == 0)
        return;
    // Sending the id keeps it 1..N in file order: InnoDB may reserve
    // auto-increment values for a bulk execute in steps and leave gaps.
    const bool withId = tableHasAutoIncrementId();
    QStringList columns = kColumns;
    QList<Type> types = kTypes;
    if (withId) {
        columns.prepend(QStringLiteral("id"));
        types.prepend(Type::Int);
    }
    MyBulkInsert insert(m_local, m_table, columns, m_options.method);
    int maxRows = insert.maxRowsPerExecute();
    if (m_options.maxRowsPerExecute > 0)
        maxRows = std::min(maxRows, m_options.maxRowsPerExecute);
    // Two batches take turns: one is sent while the next is built, so the
    // client's work on the rows overlaps the server's. Only the sending
    // thread touches the connection until the fill ends.
    MyRowBatch batches[2] = {MyRowBatch(types), MyRowBatch(types)};
    int building = 0;
    RepeatedColumns repeated;

    std::optional<TableLock> lock;
    if (m_options.exclusive) {
        // MyISAM then builds the table's secondary indexes once, by sorting,
        // when the keys are enabled again below, instead of row by row; other
        // engines ignore both statements.
        m_local.exec(QStringLiteral("ALTER TABLE `%1` DISABLE KEYS").arg(m_table));
        lock.emplace(m_local, m_table);
    }
    // Declared after the lock: on any failure it waits for the batch in
    // flight before the lock rolls back on the same connection.
    std::future<void> sending;
    int sendingLast = -1;
    const auto finishSending = [&] {
        if (!sending.valid())
            return;
        sending.get(); // rethrows the server's error
        if (progress)
            progress(sendingLast);
    };
    for (int index = 0; index < count; ++index) {
        MyRowBatch& batch = batches[building];
        appendRow(batch, repeated, IbptRowMapping::mapRow(records[index], header),
                  withId ? std::optional<int>(index + 1) : std::nullopt);
        if (batch.rowCount() >= maxRows || batch.wireBytes() >= insert.maxBytesPerExecute() || index == count - 1) {
            finishSending();
            sendingLast = index;
            sending = std::async(std::launch::async, [&insert, &batch] { insert.insert(batch); });
            building = 1 - building;
            batches[building].clear();
        }
    }
    finishSending();
    if (lock) {
        m_local.exec(QStringLiteral("ALTER TABLE `%1` ENABLE KEYS").arg(m_table));
        lock->commit();
    }
}
