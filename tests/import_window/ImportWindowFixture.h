// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "import/window/FrmImportaarquivoIbpt.h"
#include "import/window/ImportGrid.h"
#include "platform/core/Application.h"
#include "platform/core/BuiltInValues.h"
#include "platform/db/MyConnection.h"
#include "tests/support/DialogRecorder.h"
#include "tests/support/ScratchDatabases.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

// An import window on a local connection to the test server (not opened
// unless a test asks), with recorded dialogs and a store name the test sets.
class ImportWindowFixture : public ::testing::Test
{
protected:
    ImportWindowFixture() : local(BuiltInValues::compiled().localDbUser, BuiltInValues::compiled().localDbPassword)
    {
        app.setTitle(QStringLiteral("Atualização de Ibpt"));
        local.setHost(QStringLiteral("127.0.0.1"));
        local.setPort(ScratchDatabases::port());
    }

    std::unique_ptr<TFrmImportaarquivoIbpt> makeWindow()
    {
        return std::make_unique<TFrmImportaarquivoIbpt>(app, local, [this] { return storeName; });
    }

    DialogRecorder dialogs;
    Application app{dialogs};
    MyConnection local;
    QString storeName = QStringLiteral("Mercado Bom Preço");
};
