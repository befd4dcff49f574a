// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/db/MyBulkInsert.h"

#include "platform/core/Exception.h"
#include "platform/db/MyConnection.h"

#include <QMetaType>
#include <QSqlDriver>

#include <mysql.h>

#include <algorithm>
#include <map>
#include <vector>

namespace {

// MyRowBatch marks NULLs with 1 and values with 0: the client's own indicators.
static_assert(STMT_INDICATOR_NONE == 0 && STMT_INDICATOR_NULL == 1);

// The driver hands out its MYSQL*; its type name depends on how the client
// headers spell the struct ("st_mysql*" with MariaDB's), the type does not.
MYSQL* nativeHandle(MyConnection& connection)
{
    // The handle must have exactly the MYSQL* meta type; any other type raises with its type name
    // rather than being read as a pointer.
    const QVariant handle = connection.database().driver()->handle();
    if (handle.metaType() != QMetaType::fromType<MYSQL*>())
        throw EDatabaseError(QStringLiteral("o driver MySQL não deu o seu MYSQL* (tipo %1)")
                                 .arg(QString::fromLatin1(handle.typeName())));
    MYSQL* mysql = handle.value<MYSQL*>();
    // A null pointer means the driver has no open connection.
    if (!mysql)
        throw EDatabaseError(QStringLiteral("a conexão MySQL com %1 não está aberta").arg(connection.host()));
    return mysql;
}

QString quoted(const QString& identifier)
{
    // Backticks inside a name are doubled, so a`b becomes `a``b`.
    return u'`' + QString(identifier).replace(u'`', QStringLiteral("``")) + u'`';
}

// Raises with the statement's message and error number.
[[noreturn]] void raise(MYSQL_STMT* stmt)
{
    throw EDatabaseError(QString::fromUtf8(mysql_stmt_error(stmt)), static_cast<int>(mysql_stmt_errno(stmt)));
}

// Raises with the connection's message and error number.
[[noreturn]] void raise(MYSQL* mysql)
{
    throw EDatabaseError(QString::fromUtf8(mysql_error(mysql)), static_cast<int>(mysql_errno(mysql)));
}

// Dates are sent as text, so Text and Date both bind as MYSQL_TYPE_STRING; a value outside the
// enum gives MYSQL_TYPE_NULL.
enum_field_types fieldType(MyRowBatch::Type type)
{
    switch (type) {
    case MyRowBatch::Type::Int:
        return MYSQL_TYPE_LONG;
    case MyRowBatch::Type::Double:
        return MYSQL_TYPE_DOUBLE;
    case MyRowBatch::Type::Text:
    case MyRowBatch::Type::Date:
        return MYSQL_TYPE_STRING;
    }
    return MYSQL_TYPE_NULL;
}

} // namespace

// binds and textPointers are rebuilt for each batch and point into that batch, so they hold only
// for the length of one insert() call; the statements live as long as the object.
struct MyBulkInsert::Native
{
    MYSQL* mysql = nullptr;
    QString head; // INSERT INTO ... VALUES
    QString rowPlaceholders;
    int columns = 0;
    // The method in use after the server's check, which can differ from the one asked for.
    Method method = Method::ArrayBinding;
    // Starts at kMaxExecuteBytes and is lowered by the constructor when max_allowed_packet is
    // known.
    qsizetype maxBytes = kMaxExecuteBytes;
    MYSQL_STMT* arrayStmt = nullptr;
    // Multi-row statements by their number of rows: the full one and the last short one.
    std::map<int, MYSQL_STMT*> multiRowStmts;

    // One entry a column for ArrayBinding, or rows times columns for one multi-row execute.
    std::vector<MYSQL_BIND> binds;
    // One vector of char* a column, each entry pointing at one row's text.
    std::vector<std::vector<char*>> textPointers;

    ~Native()
    {
        // Safe on a closed handle: closing it detaches its statements.
        if (arrayStmt)
            mysql_stmt_close(arrayStmt);
        // Closes both the full-size statement and any short one still held.
        for (auto& [rows, stmt] : multiRowStmts)
            mysql_stmt_close(stmt);
    }

    MYSQL_STMT* prepare(int rows)
    {
        // The head plus one placeholder group a row, joined by commas: with two columns and rows
        // 3, the SQL ends in (?,?),(?,?),(?,?).
        QString sql = head;
        for (int r = 0; r < rows; ++r) {
            if (r > 0)
                sql += u',';
            sql += rowPlaceholders;
        }
        const QByteArray utf8 = sql.toUtf8();
        MYSQL_STMT* stmt = mysql_stmt_init(mysql);
        // When init returns null, the message comes from the connection handle, since there is no
        // statement to ask.
        if (!stmt)
            raise(mysql);
        if (mysql_stmt_prepare(stmt, utf8.constData(), static_cast<unsigned long>(utf8.size())) != 0) {
            // The message is copied out before the statement that holds it is closed, and only
            // then thrown.
            const EDatabaseError error(QString::fromUtf8(mysql_stmt_error(stmt)),
                                       static_cast<int>(mysql_stmt_errno(stmt)));
            mysql_stmt_close(stmt);
            throw error;
        }
        return stmt;
    }

    // Statements are cached by row count: the kMultiRowRows one stays for good and at most one
    // short one sits beside it, so 250 rows use 100, 100 and 50, and a later 30-row tail closes
    // the 50-row statement.
    MYSQL_STMT* multiRowStmt(int rows)
    {
        const auto found = multiRowStmts.find(rows);
        if (found != multiRowStmts.end())
            return found->second;
        // Keep the full-size statement; a short one is replaced by the next short one.
        for (auto it = multiRowStmts.begin(); it != multiRowStmts.end();) {
            if (it->first != kMultiRowRows) {
                mysql_stmt_close(it->second);
                it = multiRowStmts.erase(it);
            } else {
                ++it;
            }
        }
        MYSQL_STMT* stmt = prepare(rows);
        multiRowStmts.emplace(rows, stmt);
        return stmt;
    }

    // Column-wise binding takes a text column as an array of pointers, one a
    // row, rebuilt for each batch from the batch's own text.
    void prepareColumns(const MyRowBatch& rows)
    {
        // Each pointer is the column's text buffer plus a row's offset, so the pointers go stale
        // once the batch's text changes.
        textPointers.resize(static_cast<std::size_t>(columns));
        for (int c = 0; c < columns; ++c) {
            const MyRowBatch::Column& column = rows.column(c);
            auto& pointers = textPointers[static_cast<std::size_t>(c)];
            pointers.clear();
            // The client only reads through these pointers.
            char* base = const_cast<char*>(column.text.data());
            for (const std::size_t offset : column.offsets)
                pointers.push_back(base + offset);
        }
    }

    void executeArrays(const MyRowBatch& rows)
    {
        prepareColumns(rows);
        // assign zero-fills every MYSQL_BIND, so fields that are not set here, such as
        // buffer_length and the indicator, start at zero.
        binds.assign(static_cast<std::size_t>(columns), MYSQL_BIND{});
        for (int c = 0; c < columns; ++c) {
            const MyRowBatch::Column& column = rows.column(c);
            MYSQL_BIND& b = binds[static_cast<std::size_t>(c)];
            b.buffer_type = fieldType(column.type);
            // Column-wise binding: each bind points at the column's array.
            switch (column.type) {
            case MyRowBatch::Type::Int:
                b.buffer = const_cast<qint32*>(column.ints.data());
                break;
            case MyRowBatch::Type::Double:
                b.buffer = const_cast<double*>(column.doubles.data());
                break;
            case MyRowBatch::Type::Text:
            case MyRowBatch::Type::Date:
                // For text the buffer is the array of row pointers and length the array of row
                // lengths.
                b.buffer = textPointers[static_cast<std::size_t>(c)].data();
                b.length = const_cast<unsigned long*>(column.lengths.data());
                break;
            }
            // An indicator array is bound only for a column that has a NULL; for the others it
            // stays null.
            if (column.anyNull)
                b.u.indicator = const_cast<char*>(column.isNull.data());
        }
        // The array size makes the single-row statement from prepare(1) run once for each bound
        // row within one execute.
        unsigned int size = static_cast<unsigned int>(rows.rowCount());
        if (mysql_stmt_attr_set(arrayStmt, STMT_ATTR_ARRAY_SIZE, &size) != 0)
            raise(arrayStmt);
        execute(arrayStmt, rows.rowCount());
    }

    void executeMultiRow(const MyRowBatch& rows)
    {
        prepareColumns(rows);
        // The batch goes in chunks of kMultiRowRows; the last chunk takes what is left, so 250
        // rows give 100, 100 and 50.
        for (int first = 0; first < rows.rowCount(); first += kMultiRowRows) {
            const int count = std::min(kMultiRowRows, rows.rowCount() - first);
            MYSQL_STMT* stmt = multiRowStmt(count);
            binds.assign(static_cast<std::size_t>(count * columns), MYSQL_BIND{});
            for (int r = 0; r < count; ++r) {
                const auto row = static_cast<std::size_t>(first + r);
                for (int c = 0; c < columns; ++c) {
                    const MyRowBatch::Column& column = rows.column(c);
                    // Bind r*columns+c follows the placeholder order, row by row and then column
                    // by column.
                    MYSQL_BIND& b = binds[static_cast<std::size_t>(r * columns + c)];
                    // This statement has no indicators, so a NULL is bound as MYSQL_TYPE_NULL with
                    // no buffer.
                    if (column.isNull[row]) {
                        b.buffer_type = MYSQL_TYPE_NULL;
                        continue;
                    }
                    b.buffer_type = fieldType(column.type);
                    switch (column.type) {
                    case MyRowBatch::Type::Int:
                        b.buffer = const_cast<qint32*>(&column.ints[row]);
                        break;
                    case MyRowBatch::Type::Double:
                        b.buffer = const_cast<double*>(&column.doubles[row]);
                        break;
                    case MyRowBatch::Type::Text:
                    case MyRowBatch::Type::Date:
                        b.buffer = textPointers[static_cast<std::size_t>(c)][row];
                        // Each bind points at this row's own element, and its length is the row's
                        // text length.
                        b.buffer_length = column.lengths[row];
                        b.length = const_cast<unsigned long*>(&column.lengths[row]);
                        break;
                    }
                }
            }
            execute(stmt, count);
        }
    }

    void execute(MYSQL_STMT* stmt, int rowCount)
    {
        // Binding comes right before each execute because binds has just been rebuilt for this
        // batch or chunk.
        if (mysql_stmt_bind_param(stmt, binds.data()) != 0)
            raise(stmt);
        if (mysql_stmt_execute(stmt) != 0)
            raise(stmt);
        // A warning fails the insert even when every row was stored.
        if (mysql_stmt_warning_count(stmt) > 0)
            raiseFirstWarning();
        const my_ulonglong stored = mysql_stmt_affected_rows(stmt);
        // The affected rows must equal the rows sent, so 50 sent and 49 stored raises.
        if (stored != static_cast<my_ulonglong>(rowCount))
            throw EDatabaseError(
                QStringLiteral("o servidor gravou %1 de %2 linhas num INSERT").arg(stored).arg(rowCount));
    }

    // Reads the first warning; column 1 is its code and column 2 its text, and a missing row or
    // empty text gives a fixed message with code 0.
    [[noreturn]] void raiseFirstWarning()
    {
        if (mysql_query(mysql, "SHOW WARNINGS LIMIT 1") != 0)
            raise(mysql);
        MYSQL_RES* result = mysql_store_result(mysql);
        if (!result)
            raise(mysql);
        QString text;
        int code = 0;
        if (MYSQL_ROW row = mysql_fetch_row(result); row && mysql_num_fields(result) >= 3 && row[2]) {
            code = row[1] ? QByteArray(row[1]).toInt() : 0;
            text = QString::fromUtf8(row[2]);
        }
        // The result is freed before the throw so it does not leak.
        mysql_free_result(result);
        throw EDatabaseError(text.isEmpty() ? QStringLiteral("o servidor avisou de um problema num INSERT") : text,
                             code);
    }
};

MyBulkInsert::MyBulkInsert(MyConnection& connection, const QString& table, const QStringList& columns, Method method)
    : m_native(std::make_unique<Native>())
{
    Native& n = *m_native;
    n.mysql = nativeHandle(connection);
    n.columns = static_cast<int>(columns.size());
    // The check accepts any name that starts with utf8, such as utf8 and utf8mb4.
    const QString charset = QString::fromLatin1(mysql_character_set_name(n.mysql));
    // Texts are bound as UTF-8, so the connection must read them so.
    if (!charset.startsWith(QStringLiteral("utf8")))
        throw EDatabaseError(QStringLiteral("a conexão MySQL usa o conjunto de caracteres %1, não UTF-8").arg(charset));

    QStringList names;
    for (const QString& column : columns)
        names.append(quoted(column));
    n.head = QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(quoted(table), names.join(u','));
    // Columns a and b of table t give "INSERT INTO `t` (`a`,`b`) VALUES " and "(?,?)".
    n.rowPlaceholders = u'(' + QStringList(columns.size(), QStringLiteral("?")).join(u',') + u')';

    QSqlQuery packet = connection.exec(QStringLiteral("SELECT @@max_allowed_packet"));
    // A failed or empty query keeps kMaxExecuteBytes; otherwise a quarter of the packet, capped at
    // 4 MiB, so 16 MiB gives 4 MiB and 4 MiB gives 1 MiB.
    const qlonglong maxPacket = packet.next() ? packet.value(0).toLongLong() : 0;
    if (maxPacket > 0)
        n.maxBytes = std::min(kMaxExecuteBytes, static_cast<qsizetype>(maxPacket / kPacketShare));

    // Array binding is used only when it is asked for and the server has bulk execution; every
    // other case falls back to MultiRow.
    n.method =
        method == Method::ArrayBinding && serverHasBulkExecution(connection) ? Method::ArrayBinding : Method::MultiRow;
    // The first statement is prepared here, so a wrong table or column name fails in the
    // constructor and not at the first insert.
    if (n.method == Method::ArrayBinding)
        n.arrayStmt = n.prepare(1);
    else
        n.multiRowStmt(kMultiRowRows);
}

// Defaulted where Native is complete, which the unique_ptr needs in order to delete it.
MyBulkInsert::~MyBulkInsert() = default;

bool MyBulkInsert::serverHasBulkExecution(MyConnection& connection)
{
    MYSQL* mysql = nativeHandle(connection);
    unsigned long capabilities = 0;
    unsigned long extended = 0;
    // When either capability cannot be read, the server is taken to lack bulk execution.
    if (mariadb_get_infov(mysql, MARIADB_CONNECTION_SERVER_CAPABILITIES, &capabilities) != 0 ||
        mariadb_get_infov(mysql, MARIADB_CONNECTION_EXTENDED_SERVER_CAPABILITIES, &extended) != 0)
        return false;
    // A MySQL server says so with CLIENT_MYSQL; MariaDB's extended flags are shifted down by 32.
    return (capabilities & CLIENT_MYSQL) == 0 && (extended & (MARIADB_CLIENT_STMT_BULK_OPERATIONS >> 32)) != 0;
}

MyBulkInsert::Method MyBulkInsert::method() const
{
    return m_native->method;
}

int MyBulkInsert::maxRowsPerExecute() const
{
    // Matches the method in use: up to kMaxArrayRows for array binding, or one chunk size for
    // multi-row.
    return m_native->method == Method::ArrayBinding ? kMaxArrayRows : kMultiRowRows;
}

qsizetype MyBulkInsert::maxBytesPerExecute() const
{
    return m_native->maxBytes;
}

void MyBulkInsert::insert(const MyRowBatch& rows)
{
    // A batch whose column count differs from the statement's is refused before anything is bound.
    if (rows.columnCount() != m_native->columns)
        throw EDatabaseError(QStringLiteral("um lote de %1 colunas para um INSERT de %2")
                                 .arg(rows.columnCount())
                                 .arg(m_native->columns));
    // An empty batch sends nothing to the server.
    if (rows.rowCount() == 0)
        return;
    if (m_native->method == Method::ArrayBinding)
        m_native->executeArrays(rows);
    else
        m_native->executeMultiRow(rows);
}
