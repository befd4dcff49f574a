// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/local_table/LocalTableFixture.h"

#include "tests/local_table/LocalTableTestSupport.h"

// The scratch databases are made before the connection, because localConnection takes its database
// name from them.
void LocalTableFixture::SetUp()
{
    REQUIRE_TEST_DB();
    dbs = std::make_unique<ScratchDatabases>();
    local = LocalTableTest::localConnection(*dbs);
    ASSERT_TRUE(dir.isValid());
}

void LocalTableFixture::useEngine(const QString& engine)
{
    // The engine name is pasted into the statement text, since an engine cannot be a bound
    // parameter. The rows already in ibpt are converted along with the table.
    dbs->exec(dbs->local(), QStringLiteral("ALTER TABLE ibpt ENGINE=%1").arg(engine));
}

void LocalTableFixture::read(const QStringList& dataLines)
{
    // A failed open stops only this helper. The calling test goes on, with the failure already
    // recorded.
    ASSERT_TRUE(reader.AbrirTabela(LocalTableTest::writeTableFile(dir, dataLines)));
}
