// SPDX-License-Identifier: GPL-3.0-or-later
#include "import/IbptDependents.h"

#include "platform/db/MyConnection.h"

#include <QSqlQuery>

namespace {

// Returns one entry per constraint, ordered by schema, table and name so the log line comes out
// the same each run. The condition is pasted into the query text. GROUP_CONCAT joins a key's
// columns with newlines in position order, and they are split back into a list here.
QList<IbptDependents::ForeignKey> foreignKeys(MyConnection& local, const QString& where)
{
    QSqlQuery q = local.exec(
        QStringLiteral("SELECT rc.CONSTRAINT_SCHEMA, rc.TABLE_NAME, rc.CONSTRAINT_NAME, rc.DELETE_RULE, "
                       "GROUP_CONCAT(k.COLUMN_NAME ORDER BY k.ORDINAL_POSITION SEPARATOR '\\n') "
                       "FROM information_schema.REFERENTIAL_CONSTRAINTS rc "
                       "JOIN information_schema.KEY_COLUMN_USAGE k ON k.CONSTRAINT_SCHEMA = rc.CONSTRAINT_SCHEMA "
                       "AND k.TABLE_NAME = rc.TABLE_NAME AND k.CONSTRAINT_NAME = rc.CONSTRAINT_NAME "
                       "WHERE %1 GROUP BY rc.CONSTRAINT_SCHEMA, rc.TABLE_NAME, rc.CONSTRAINT_NAME, rc.DELETE_RULE "
                       "ORDER BY rc.CONSTRAINT_SCHEMA, rc.TABLE_NAME, rc.CONSTRAINT_NAME")
            .arg(where));
    QList<IbptDependents::ForeignKey> keys;
    while (q.next())
        keys.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                     q.value(4).toString().split(u'\n')});
    return keys;
}

} // namespace

IbptDependents IbptDependents::inspect(MyConnection& local)
{
    IbptDependents d;
    // With no row, the engine stays empty and exists() is false; the engine text also serves as
    // the sign that `ibpt` exists.
    QSqlQuery engine = local.exec(QStringLiteral("SELECT ENGINE, TABLE_SCHEMA FROM information_schema.TABLES "
                                                 "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 'ibpt'"));
    if (engine.next()) {
        d.m_engine = engine.value(0).toString();
        d.m_schema = engine.value(1).toString();
    }
    // A missing table returns with empty trigger and key lists, so plain() is true for it as well.
    if (!d.exists())
        return d;
    QSqlQuery triggers = local.exec(QStringLiteral("SELECT TRIGGER_NAME FROM information_schema.TRIGGERS WHERE "
                                                   "EVENT_OBJECT_SCHEMA = DATABASE() AND EVENT_OBJECT_TABLE = 'ibpt' "
                                                   "ORDER BY TRIGGER_NAME"));
    while (triggers.next())
        d.m_triggers.append(triggers.value(0).toString());
    // Keys that `ibpt` itself declares, matched by the declaring table's schema and name.
    d.m_declared = foreignKeys(local, QStringLiteral("rc.CONSTRAINT_SCHEMA = DATABASE() AND rc.TABLE_NAME = 'ibpt'"));
    // Keys of other databases on the same server count as well.
    d.m_referencing = foreignKeys(
        local, QStringLiteral("rc.UNIQUE_CONSTRAINT_SCHEMA = DATABASE() AND rc.REFERENCED_TABLE_NAME = 'ibpt'"));
    return d;
}

bool IbptDependents::transactional() const
{
    // Only InnoDB counts, compared without case; MyISAM, any other engine and an empty engine all
    // give false.
    return m_engine.compare(QStringLiteral("InnoDB"), Qt::CaseInsensitive) == 0;
}

QString IbptDependents::summary() const
{
    // An empty list is written as "nenhum" so each part of the line always shows a value.
    const auto list = [](const QStringList& names) {
        return names.isEmpty() ? QStringLiteral("nenhum") : names.join(QStringLiteral(", "));
    };
    const auto keys = [&list](const QList<ForeignKey>& keys) {
        QStringList names;
        // A key is named table.name without its schema, so keys from two databases with the same
        // table and key names look alike here.
        for (const ForeignKey& k : keys)
            names.append(k.table + u'.' + k.name);
        return list(names);
    };
    // With a single referencing key the line reads, for example, "motor InnoDB; gatilhos: nenhum;
    // chaves de ibpt: nenhum; chaves que referem ibpt: itens.fk_ibpt".
    return QStringLiteral("motor %1; gatilhos: %2; chaves de ibpt: %3; chaves que referem ibpt: %4")
        .arg(m_engine, list(m_triggers), keys(m_declared), keys(m_referencing));
}
