// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ibpt_reader/IBPTax.h"
#include "platform/db/MyConnection.h"
#include "tests/support/ScratchDatabases.h"

#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// Fresh scratch databases, the program's connection to the local one, a
// temporary folder for table files and a reader. A derived SetUp calls this
// one first and returns when it skipped or failed.
class LocalTableFixture : public ::testing::Test
{
protected:
    void SetUp() override;

    void useEngine(const QString& engine);
    // Writes the data lines into a table file in the folder and reads it.
    void read(const QStringList& dataLines);

    std::unique_ptr<ScratchDatabases> dbs;
    std::unique_ptr<MyConnection> local;
    QTemporaryDir dir;
    TIBPTax reader;
};
