// SPDX-License-Identifier: GPL-3.0-or-later
// What the replacement of `ibpt` keeps (triggers, foreign keys both ways) and
// how it behaves while other sessions hold the table.
#include "import/LocalTaxTable.h"
#include "platform/core/Exception.h"
#include "tests/local_table/LocalTableFixture.h"
#include "tests/local_table/LocalTableTestSupport.h"

#include <QSqlQuery>

#include <gtest/gtest.h>

using namespace LocalTableTest;

namespace {

// Short waits so that each case takes seconds.
const BusyRetry::Limits kShort{1, 50, 4};

// Each case starts from the fixture's scratch databases with five new rows ready in `reader`. The
// helpers read back the names, triggers, keys and codes that the checks compare before and after a
// replacement.
class TableReplacementTest : public LocalTableFixture
{
protected:
    void SetUp() override
    {
        LocalTableFixture::SetUp();
        // A skipped or failed fixture leaves no database to set up, so nothing more runs.
        if (IsSkipped() || HasFatalFailure())
            return;
        // A reader that would be stuck behind the replacement fails instead of hanging the test.
        dbs->exec(dbs->local(), QStringLiteral("SET SESSION lock_wait_timeout = 10"));
        // The checks below expect the replacement to leave the codes NEW0..NEW4 from these five
        // lines.
        read(dataLines(5));
    }

    // The old contents: three rows, OLD0..OLD2.
    void prepare(const QString& engine)
    {
        // The engine decides which path the replacement takes, so every case sets it before it
        // fills any rows.
        dbs->exec(dbs->local(), QStringLiteral("ALTER TABLE ibpt ENGINE=%1").arg(engine));
        fillOldRows(*dbs, 3);
    }

    QString codes()
    {
        // GROUP_CONCAT ordered by codigo gives one comparable string, for example "OLD0,OLD1,OLD2"
        // after prepare().
        return dbs->scalar(dbs->local(), QStringLiteral("SELECT GROUP_CONCAT(codigo ORDER BY codigo) FROM ibpt"))
            .toString();
    }

    QStringList triggers()
    {
        // ACTION_STATEMENT is part of each line, so a trigger recreated with another body would
        // not compare equal.
        QSqlQuery q = dbs->exec(
            dbs->local(), QStringLiteral("SELECT TRIGGER_NAME, ACTION_TIMING, EVENT_MANIPULATION, ACTION_STATEMENT "
                                         "FROM information_schema.TRIGGERS WHERE EVENT_OBJECT_SCHEMA = DATABASE() "
                                         "AND EVENT_OBJECT_TABLE = 'ibpt' ORDER BY TRIGGER_NAME"));
        QStringList list;
        while (q.next())
            list.append(
                QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()}
                    .join(u' '));
        return list;
    }

    // Every foreign key that names `ibpt` as its parent, as "table.key -> parent".
    QStringList referencingKeys()
    {
        // TABLE_NAME <> 'ibpt' leaves out ibpt's own key to estado, and each line shows the
        // referenced table so the expected lists can check the parent.
        QSqlQuery q =
            dbs->exec(dbs->local(), QStringLiteral("SELECT TABLE_NAME, CONSTRAINT_NAME, REFERENCED_TABLE_NAME "
                                                   "FROM information_schema.REFERENTIAL_CONSTRAINTS WHERE "
                                                   "CONSTRAINT_SCHEMA = DATABASE() AND TABLE_NAME <> 'ibpt' "
                                                   "ORDER BY TABLE_NAME"));
        QStringList list;
        while (q.next())
            list.append(q.value(0).toString() + u'.' + q.value(1).toString() + QStringLiteral(" -> ") +
                        q.value(2).toString());
        return list;
    }
};

} // namespace

// An InnoDB `ibpt` with a trigger, a key of its own and a key of another table
// pointing at it: replaced in one transaction, everything kept; the trigger
// runs for every row deleted and inserted.
TEST_F(TableReplacementTest, InnoDbKeepsItsTriggersAndForeignKeysBothWays)
{
    prepare(QStringLiteral("InnoDB"));
    // estado and ibpt_estado give ibpt a key of its own, which the replacement must keep and the
    // new rows must satisfy.
    dbs->exec(dbs->local(), QStringLiteral("CREATE TABLE estado (uf VARCHAR(2) PRIMARY KEY) ENGINE=InnoDB"));
    dbs->exec(dbs->local(), QStringLiteral("INSERT INTO estado VALUES ('RJ')"));
    dbs->exec(dbs->local(), QStringLiteral("ALTER TABLE ibpt ADD CONSTRAINT ibpt_estado FOREIGN KEY (uf) "
                                           "REFERENCES estado (uf)"));
    // produto.ncm points at ibpt.codigo, the key in the other direction.
    dbs->exec(dbs->local(), QStringLiteral("CREATE TABLE produto (id INT PRIMARY KEY, ncm VARCHAR(15), "
                                           "CONSTRAINT produto_ncm FOREIGN KEY (ncm) REFERENCES ibpt (codigo)) "
                                           "ENGINE=InnoDB"));
    dbs->exec(dbs->local(), QStringLiteral("CREATE TABLE auditoria (acao VARCHAR(10), codigo VARCHAR(15)) "
                                           "ENGINE=InnoDB"));
    // One AFTER trigger for INSERT and one for DELETE log each row touched into auditoria.
    dbs->exec(dbs->local(), QStringLiteral("CREATE TRIGGER ibpt_insercao AFTER INSERT ON ibpt FOR EACH ROW "
                                           "INSERT INTO auditoria VALUES ('insere', NEW.codigo)"));
    dbs->exec(dbs->local(), QStringLiteral("CREATE TRIGGER ibpt_remocao AFTER DELETE ON ibpt FOR EACH ROW "
                                           "INSERT INTO auditoria VALUES ('apaga', OLD.codigo)"));
    // The log starts empty, so the expected list below holds only what replaceContents did.
    dbs->exec(dbs->local(), QStringLiteral("DELETE FROM auditoria"));
    const QString definition = tableDefinition(*dbs, QStringLiteral("ibpt"));
    const QStringList triggersBefore = triggers();
    ASSERT_EQ(triggersBefore.size(), 2);
    const QStringList keysBefore = referencingKeys();
    ASSERT_EQ(keysBefore, (QStringList{QStringLiteral("produto.produto_ncm -> ibpt")}));

    QStringList logged;
    // The callback gathers every line the replacement logs, so the check below can tell which path
    // it took.
    LocalTaxTable table(*local, [&](const QString& line) { logged.append(line); });
    table.replaceContents(reader, {});

    EXPECT_EQ(codes(), QStringLiteral("NEW0,NEW1,NEW2,NEW3,NEW4"));
    EXPECT_EQ(tableDefinition(*dbs, QStringLiteral("ibpt")), definition);
    EXPECT_EQ(triggers(), triggersBefore);
    EXPECT_EQ(referencingKeys(), keysBefore);
    // No extra table is left behind, so no helper copy outlives the replacement.
    EXPECT_EQ(tableNames(*dbs),
              (QStringList{QStringLiteral("auditoria"), QStringLiteral("configuracao"), QStringLiteral("estado"),
                           QStringLiteral("ibpt"), QStringLiteral("produto")}));
    // Three "apaga" and five "insere" entries show that each old row was deleted and each new row
    // inserted on ibpt itself, with its triggers firing.
    EXPECT_EQ(dbs->scalar(dbs->local(), QStringLiteral("SELECT GROUP_CONCAT(acao, ' ', codigo ORDER BY acao, codigo) "
                                                       "FROM auditoria")),
              QVariant(QStringLiteral("apaga OLD0,apaga OLD1,apaga OLD2,insere NEW0,insere NEW1,insere NEW2,"
                                      "insere NEW3,insere NEW4")));
    // Exactly one log line is expected, and it names the in-transaction replacement.
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged[0].contains(QStringLiteral("substituição numa transação"))) << logged[0].toStdString();

    // The key of the other table still works against the new rows.
    dbs->exec(dbs->local(), QStringLiteral("INSERT INTO produto VALUES (1, 'NEW3')"));
    // A second import now meets a row that the other table refers to: it is
    // refused by the key, and everything is as it was.
    dbs->exec(dbs->local(), QStringLiteral("DELETE FROM auditoria"));
    // produto row 1 now refers to NEW3. The second import's delete of NEW3 is blocked by
    // produto_ncm, so the whole replacement must fail.
    try {
        table.replaceContents(reader, {});
        ADD_FAILURE() << "the referenced row was deleted";
    } catch (const EDatabaseError& e) {
        // The message opens with the store's own sentence and then quotes the server's error in
        // parentheses, which is why only a prefix is matched.
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Outra tabela refere linhas de ibpt por chave estrangeira; "
                                                          "ibpt não foi alterada. (Cannot delete or update a parent "
                                                          "row")))
            << e.what();
        EXPECT_TRUE(e.message().contains(QStringLiteral("produto_ncm"))) << e.what();
    }
    EXPECT_EQ(codes(), QStringLiteral("NEW0,NEW1,NEW2,NEW3,NEW4"));
    EXPECT_EQ(tableDefinition(*dbs, QStringLiteral("ibpt")), definition);
    EXPECT_EQ(triggers(), triggersBefore);
    // An empty auditoria shows the rollback also undid the rows the triggers wrote during the
    // failed attempt.
    EXPECT_EQ(dbs->scalar(dbs->local(), QStringLiteral("SELECT COUNT(*) FROM auditoria")), QVariant(0));
}

TEST_F(TableReplacementTest, InPlaceRefusalsLeaveEverythingAsItWas)
{
    struct Case
    {
        const char* name;
        QStringList setUp;
        QString message;
    };
    // In the first case, estado holds only SP after setup while the old rows use SP. The key is
    // therefore created valid, and the failure can only come from the new rows.
    const Case cases[] = {
        {"a new row breaks the key ibpt declares",
         {QStringLiteral("CREATE TABLE estado (uf VARCHAR(2) PRIMARY KEY) ENGINE=InnoDB"),
          QStringLiteral("INSERT INTO estado VALUES ('RJ'), ('SP')"), QStringLiteral("UPDATE ibpt SET uf = 'SP'"),
          QStringLiteral("DELETE FROM estado WHERE uf = 'RJ'"),
          QStringLiteral("ALTER TABLE ibpt ADD CONSTRAINT ibpt_estado FOREIGN KEY (uf) REFERENCES estado (uf)")},
         QStringLiteral("Uma linha nova de ibpt não tem par na tabela que a sua chave estrangeira refere; ibpt não "
                        "foi alterada. (Cannot add or update a child row")},
        {"emptying ibpt would delete rows of another table",
         {QStringLiteral("CREATE TABLE produto (id INT PRIMARY KEY, ncm VARCHAR(15), CONSTRAINT produto_ncm "
                         "FOREIGN KEY (ncm) REFERENCES ibpt (codigo) ON DELETE CASCADE) ENGINE=InnoDB"),
          QStringLiteral("INSERT INTO produto VALUES (1, 'OLD1'), (2, 'OLD2'), (3, NULL)")},
         QStringLiteral("A chave produto_ncm da tabela produto (ON DELETE CASCADE) mudaria 2 linhas dela ao esvaziar "
                        "ibpt. ibpt não foi alterada.")},
    };
    // Each case gets fresh databases and a fresh connection, so the tables and rows of one case
    // never reach the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dbs = std::make_unique<ScratchDatabases>();
        local = localConnection(*dbs);
        prepare(QStringLiteral("InnoDB"));
        for (const QString& sql : c.setUp)
            dbs->exec(dbs->local(), sql);
        const QString definition = tableDefinition(*dbs, QStringLiteral("ibpt"));
        const QList<IbptRow> before = storedRows(*dbs);
        const QStringList tables = tableNames(*dbs);
        try {
            // A temporary LocalTaxTable is enough because only the thrown error is looked at.
            LocalTaxTable(*local).replaceContents(reader, {});
            ADD_FAILURE() << "no error";
        } catch (const EDatabaseError& e) {
            EXPECT_TRUE(e.message().startsWith(c.message)) << e.what();
        }
        EXPECT_EQ(storedRows(*dbs), before);
        EXPECT_EQ(tableDefinition(*dbs, QStringLiteral("ibpt")), definition);
        EXPECT_EQ(tableNames(*dbs), tables);
        // Of the three produto rows, two reference OLD1 and OLD2 and one has a NULL ncm. That is
        // why the message counts 2 rows, and a COUNT(ncm) of 2 shows the cascade deleted nothing.
        if (tables.contains(QStringLiteral("produto"))) {
            EXPECT_EQ(dbs->scalar(dbs->local(), QStringLiteral("SELECT COUNT(ncm) FROM produto")), QVariant(2));
        }
    }
}

// MyISAM cannot undo a half-done replacement, and a renamed copy would lose
// the trigger: refused before anything changes. A key pointing at a MyISAM
// `ibpt` (possible with the checks off, never enforced) is kept by the swap.
TEST_F(TableReplacementTest, MyIsamWithATriggerIsRefusedAndWithKeysIsSwapped)
{
    prepare(QStringLiteral("MyISAM"));
    dbs->exec(dbs->local(), QStringLiteral("CREATE TABLE estado (uf VARCHAR(2) PRIMARY KEY) ENGINE=MyISAM"));
    // MyISAM accepts the clause and keeps nothing of it.
    dbs->exec(dbs->local(), QStringLiteral("ALTER TABLE ibpt ADD CONSTRAINT ibpt_estado FOREIGN KEY (uf) "
                                           "REFERENCES estado (uf)"));
    // With checks off, the InnoDB produto may name the MyISAM ibpt as its parent. They are turned
    // on again at once for the rest of the session.
    dbs->exec(dbs->local(), QStringLiteral("SET SESSION foreign_key_checks = 0"));
    dbs->exec(dbs->local(), QStringLiteral("CREATE TABLE produto (id INT PRIMARY KEY, ncm VARCHAR(15), "
                                           "CONSTRAINT produto_ncm FOREIGN KEY (ncm) REFERENCES ibpt (codigo)) "
                                           "ENGINE=InnoDB"));
    dbs->exec(dbs->local(), QStringLiteral("SET SESSION foreign_key_checks = 1"));
    // A BEFORE INSERT trigger on a MyISAM table is the combination the replacement refuses.
    dbs->exec(dbs->local(), QStringLiteral("CREATE TRIGGER ibpt_maiuscula BEFORE INSERT ON ibpt FOR EACH ROW "
                                           "SET NEW.descricao = UPPER(NEW.descricao)"));
    const QString definition = tableDefinition(*dbs, QStringLiteral("ibpt"));
    const QList<IbptRow> before = storedRows(*dbs);
    const QStringList triggersBefore = triggers();
    const QStringList tables = tableNames(*dbs);

    try {
        LocalTaxTable(*local).replaceContents(reader, {});
        ADD_FAILURE() << "no error";
    } catch (const EDatabaseError& e) {
        // The whole message is compared, and it must come before any change: rows, triggers and
        // table list are then checked unchanged.
        EXPECT_EQ(e.message(), QStringLiteral("A tabela ibpt tem o gatilho ibpt_maiuscula e usa o motor MyISAM: a "
                                              "importação só mantém gatilhos numa tabela InnoDB. ibpt não foi "
                                              "alterada."));
    }
    EXPECT_EQ(storedRows(*dbs), before);
    EXPECT_EQ(triggers(), triggersBefore);
    EXPECT_EQ(tableNames(*dbs), tables);

    // Without the trigger, the MyISAM table takes the swap path and succeeds. Its definition and
    // produto's key to it survive.
    dbs->exec(dbs->local(), QStringLiteral("DROP TRIGGER ibpt_maiuscula"));
    LocalTaxTable(*local).replaceContents(reader, {});
    EXPECT_EQ(codes(), QStringLiteral("NEW0,NEW1,NEW2,NEW3,NEW4"));
    EXPECT_EQ(tableDefinition(*dbs, QStringLiteral("ibpt")), definition);
    EXPECT_EQ(referencingKeys(), (QStringList{QStringLiteral("produto.produto_ncm -> ibpt")}));
    EXPECT_EQ(tableNames(*dbs), tables);
}

// Another session holds `ibpt`; the replacement gives up each wait after a
// second, lets readers through, and tries again: it completes once the other
// session lets go, and ends with the old table whole when it never does.
TEST_F(TableReplacementTest, ASessionHoldingIbptIsWaitedForInShortTriesWithinALimit)
{
    struct Case
    {
        const char* name;
        QString engine;
        // Setting trigger picks the in-place path for InnoDB. Without a trigger, the case names
        // mark the copy path.
        bool trigger; // an InnoDB table with a trigger is replaced in place
        QStringList hold;
    };
    const QString readIt = QStringLiteral("SELECT COUNT(*) FROM ibpt");
    // Three holds test the copy path and three the in-place path: an open read transaction or
    // shared row locks, LOCK TABLES READ, and a global read lock.
    const Case cases[] = {
        {"copy: a transaction that read ibpt",
         QStringLiteral("InnoDB"),
         false,
         {QStringLiteral("START TRANSACTION"), readIt}},
        {"copy: LOCK TABLES READ", QStringLiteral("MyISAM"), false, {QStringLiteral("LOCK TABLES ibpt READ")}},
        {"copy: a backup's global read lock",
         QStringLiteral("MyISAM"),
         false,
         {QStringLiteral("FLUSH TABLES WITH READ LOCK")}},
        {"in place: LOCK TABLES READ", QStringLiteral("InnoDB"), true, {QStringLiteral("LOCK TABLES ibpt READ")}},
        {"in place: rows read for share",
         QStringLiteral("InnoDB"),
         true,
         {QStringLiteral("START TRANSACTION"), readIt + QStringLiteral(" LOCK IN SHARE MODE")}},
        {"in place: a backup's global read lock",
         QStringLiteral("InnoDB"),
         true,
         {QStringLiteral("FLUSH TABLES WITH READ LOCK")}},
    };
    for (const Case& c : cases) {
        // Each hold runs twice: once released during the retries and once held until the limit
        // runs out.
        for (const bool letsGo : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (letsGo ? ", lets go" : ", never lets go"));
            dbs = std::make_unique<ScratchDatabases>();
            local = localConnection(*dbs);
            // The test's own session gets a bounded wait, so a read blocked by the other session
            // fails instead of hanging.
            dbs->exec(dbs->local(), QStringLiteral("SET SESSION lock_wait_timeout = 10"));
            prepare(c.engine);
            if (c.trigger)
                dbs->exec(dbs->local(), QStringLiteral("CREATE TRIGGER ibpt_maiuscula BEFORE INSERT ON ibpt FOR EACH "
                                                       "ROW SET NEW.descricao = UPPER(NEW.descricao)"));
            const QList<IbptRow> before = storedRows(*dbs);
            const QString definition = tableDefinition(*dbs, QStringLiteral("ibpt"));
            std::unique_ptr<MyConnection> other = localConnection(*dbs);
            for (const QString& sql : c.hold)
                other->exec(sql);
            // COMMIT ends a transaction, and UNLOCK TABLES ends both LOCK TABLES and FLUSH TABLES
            // WITH READ LOCK, so this one release fits every hold.
            const auto release = [&] {
                other->exec(QStringLiteral("COMMIT"));
                other->exec(QStringLiteral("UNLOCK TABLES"));
            };

            LocalTaxTable table(*local);
            table.setBusyLimits(kShort);
            QStringList seenBetweenTries;
            // The pause runs between tries. Reading codes() there shows that readers still get
            // through while the replacement waits.
            table.setPause([&](int) {
                // The store's readers get through while the other session still holds the table.
                seenBetweenTries.append(codes());
                // Releasing at the second pause lets the third try succeed, which is why exactly 2
                // pauses are expected below.
                if (letsGo && seenBetweenTries.size() == 2)
                    release();
            });
            if (letsGo) {
                table.replaceContents(reader, {});
                EXPECT_EQ(codes(), QStringLiteral("NEW0,NEW1,NEW2,NEW3,NEW4"));
                EXPECT_EQ(seenBetweenTries.size(), 2);
            } else {
                try {
                    table.replaceContents(reader, {});
                    ADD_FAILURE() << "no error";
                } catch (const EDatabaseError& e) {
                    EXPECT_TRUE(e.message().startsWith(
                        QStringLiteral("A tabela ibpt ficou ocupada por outra sessão por mais de 4 s (")))
                        << e.what();
                    EXPECT_TRUE(e.message().endsWith(QStringLiteral(" tentativas); ibpt não foi alterada.")))
                        << e.what();
                }
                // When the hold never ends, at least one retry must still have paused before the
                // error.
                EXPECT_GE(seenBetweenTries.size(), 1);
                // The hold ends here too, so the checks below run with no other session on ibpt.
                release();
                EXPECT_EQ(storedRows(*dbs), before);
            }
            // Every read between tries saw the three old rows whole, never a half-replaced or
            // empty table.
            EXPECT_EQ(seenBetweenTries.count(QStringLiteral("OLD0,OLD1,OLD2")), seenBetweenTries.size())
                << seenBetweenTries.join(u'|').toStdString();
            EXPECT_EQ(tableDefinition(*dbs, QStringLiteral("ibpt")), definition);
            // Only configuracao and ibpt remain, so no copy or renamed table is left from an
            // abandoned try.
            EXPECT_EQ(tableNames(*dbs), (QStringList{QStringLiteral("configuracao"), QStringLiteral("ibpt")}));
            // The session's own lock waits are back to the server's.
            QSqlQuery waits =
                local->exec(QStringLiteral("SELECT @@SESSION.lock_wait_timeout = @@GLOBAL.lock_wait_timeout AND "
                                           "@@SESSION.innodb_lock_wait_timeout = @@GLOBAL.innodb_lock_wait_timeout"));
            ASSERT_TRUE(waits.next());
            EXPECT_EQ(waits.value(0).toInt(), 1);
        }
    }
}
