// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class MyConnection;

// What ties the store's `ibpt` to the rest of its database: its storage engine,
// its triggers, the foreign keys it declares and those of other tables that
// reference it. A table with none of them can be replaced by a renamed copy;
// a copy made with CREATE TABLE ... LIKE would lose every one of them.
class IbptDependents
{
public:
    struct ForeignKey
    {
        QString schema; // of the table that declares the key
        QString table;
        QString name;
        QString deleteRule;  // RESTRICT, NO ACTION, CASCADE, SET NULL, SET DEFAULT
        QStringList columns; // of the declaring table
    };

    // Read from information_schema for `ibpt` in the connection's database.
    static IbptDependents inspect(MyConnection& local);

    bool exists() const { return !m_engine.isEmpty(); }
    // The database that holds `ibpt`.
    const QString& schema() const { return m_schema; }
    const QString& engine() const { return m_engine; }
    bool transactional() const;
    const QStringList& triggers() const { return m_triggers; }
    const QList<ForeignKey>& declaredKeys() const { return m_declared; }
    const QList<ForeignKey>& referencingKeys() const { return m_referencing; }

    // No trigger, no foreign key in either direction.
    bool plain() const { return m_triggers.isEmpty() && m_declared.isEmpty() && m_referencing.isEmpty(); }
    // One line for the run's log.
    QString summary() const;

private:
    QString m_schema;
    QString m_engine;
    QStringList m_triggers;
    QList<ForeignKey> m_declared;
    QList<ForeignKey> m_referencing;
};
