// SPDX-License-Identifier: GPL-3.0-or-later
#include "import/window/ImportGrid.h"
#include "platform/core/Exception.h"
#include "platform/core/MessageBoxFlags.h"
#include "tests/import_window/ImportWindowFixture.h"

#include <QHeaderView>
#include <QSqlRecord>
#include <QSqlTableModel>
#include <QTest>

namespace {

// The grid's columns in the order the user sees them.
struct ShownColumns
{
    QStringList names;
    QStringList titles;
    QList<int> widths;
};

// Walks the header by visual position and maps each to its logical column, skipping hidden
// sections, so names, titles and widths come out in the order the user sees them.
ShownColumns shownColumns(const ImportGrid& grid, const QSqlTableModel& table)
{
    ShownColumns shown;
    const QHeaderView* header = grid.horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (header->isSectionHidden(logical))
            continue;
        shown.names << table.record().fieldName(logical);
        shown.titles << table.headerData(logical, Qt::Horizontal).toString();
        shown.widths << header->sectionSize(logical);
    }
    return shown;
}

} // namespace

class ImportGridFixture : public ImportWindowFixture
{
protected:
    void SetUp() override
    {
        REQUIRE_TEST_DB();
        dbs = std::make_unique<ScratchDatabases>();
        local.setDatabase(dbs->local());
        // Three rows in the local table; the tests expect the first of them, 01012100, as the
        // grid's first row.
        for (const char* code : {"01012100", "02011000", "03021100"}) {
            dbs->exec(
                dbs->local(),
                QStringLiteral("insert into ibpt (codigo, ex, tipo, descricao, nacionalfederal, importadosfederal,"
                               " estadual, municipal, vigenciainicio, vigenciafim, chave, versao, fonte, Ativa,"
                               " uf, datavenc) values (?, '', 0, 'Cavalos', 4.2, 6.5, 20, 0, '01/01/2024',"
                               " '30/06/2024', 'A1B2C3', '24.1.A', 'IBPT/empresometro.com.br', 'S', 'RJ',"
                               " '2024-06-30')"),
                {QString::fromLatin1(code)});
        }
        w = makeWindow();
        // The timer clicks the button once it fires, so it is stopped here to keep a run from
        // starting under a test.
        w->Timer3->stop();
    }

    // Counted in the database, not the model, so a test sees whether a delete was really stored.
    int storedRows() { return dbs->scalar(dbs->local(), QStringLiteral("select count(*) from ibpt")).toInt(); }

    std::unique_ptr<ScratchDatabases> dbs;
    std::unique_ptr<TFrmImportaarquivoIbpt> w;
};

TEST_F(ImportGridFixture, ShowsTheLocalTableInTwelveColumnsFromItsFirstRow)
{
    w->openTable();
    ASSERT_TRUE(w->tableOpen());
    EXPECT_EQ(w->mytblIBPT->tableName(), QStringLiteral("ibpt"));
    EXPECT_EQ(w->mytblIBPT->rowCount(), 3);

    QStringList names, titles;
    QList<int> widths;
    // The expected lists are taken from ImportGrid::columns, checked against fixed values, then
    // compared with what the grid actually shows.
    for (const ImportGrid::Column& c : ImportGrid::columns()) {
        names << QLatin1String(c.name);
        titles << c.title;
        widths << c.width;
    }
    EXPECT_EQ(names, (QStringList{"codigo", "descricao", "nacionalfederal", "importadosfederal", "estadual",
                                  "municipal", "vigenciainicio", "vigenciafim", "uf", "chave", "versao", "fonte"}));
    EXPECT_EQ(titles, (QStringList{"Codigo", "Descrição", "I.N.Federal", "I.Federal", "Estadual", "Municipal",
                                   "Vigência Inicio", "Vigência Final", "UF", "Chave", "Versão", "Fonte"}));
    EXPECT_EQ(widths, (QList<int>{69, 309, 64, 64, 64, 64, 81, 90, 18, 57, 47, 169}));
    const ShownColumns shown = shownColumns(*w->DBGrid1, *w->mytblIBPT);
    EXPECT_EQ(shown.names, names);
    EXPECT_EQ(shown.titles, titles);
    EXPECT_EQ(shown.widths, widths);
    EXPECT_EQ(w->DBGrid1->horizontalHeader()->defaultAlignment(), Qt::AlignCenter);
    EXPECT_EQ(w->DBGrid1->selectionBehavior(), QAbstractItemView::SelectRows);
    // The inactive highlight equals the active one, so the selected row keeps its colour when the
    // grid loses focus.
    EXPECT_EQ(w->DBGrid1->palette().color(QPalette::Inactive, QPalette::Highlight),
              w->DBGrid1->palette().color(QPalette::Active, QPalette::Highlight));

    // The grid stays suspended while the table is closed and reopened; after resuming, the current
    // cell is the first row's first column and the columns are unchanged.
    w->suspendGrid();
    EXPECT_FALSE(w->DBGrid1->updatesEnabled());
    w->closeTable();
    EXPECT_FALSE(w->tableOpen());
    EXPECT_EQ(w->mytblIBPT->rowCount(), 0);
    w->openTable();
    w->resumeGrid();
    EXPECT_TRUE(w->DBGrid1->updatesEnabled());
    EXPECT_EQ(w->DBGrid1->currentIndex().row(), 0);
    EXPECT_EQ(w->DBGrid1->currentIndex().data().toString(), QStringLiteral("01012100"));
    EXPECT_EQ(shownColumns(*w->DBGrid1, *w->mytblIBPT).names, names);
}

TEST_F(ImportGridFixture, CtrlDeleteIsSwallowedOtherCtrlDeletesAskForConfirmation)
{
    w->openTable();
    w->moveToFirstRow();
    // The question each asking case should show: OK and Cancel, the question icon, and the second
    // button as the default.
    const DialogRecorder::Box question{QStringLiteral("Excluir registro?"), QStringLiteral("Confirmação"),
                                       MessageBoxFlags::OkCancel | MessageBoxFlags::IconQuestion |
                                           MessageBoxFlags::DefaultButton2};
    struct Case
    {
        const char* name;
        Qt::KeyboardModifiers modifiers;
        bool asks;
    };
    // Only Ctrl together with another modifier asks; plain Delete, Shift+Delete and Ctrl+Delete
    // alone show nothing.
    const Case cases[] = {
        {"Delete", Qt::NoModifier, false},
        {"Ctrl+Delete", Qt::ControlModifier, false},
        {"Ctrl+Shift+Delete", Qt::ControlModifier | Qt::ShiftModifier, true},
        {"Ctrl+Alt+Delete", Qt::ControlModifier | Qt::AltModifier, true},
        {"Shift+Delete", Qt::ShiftModifier, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.boxes.clear();
        // Unanswered, the question gets its default button: Cancel.
        QTest::keyClick(w->DBGrid1, Qt::Key_Delete, c.modifiers);
        EXPECT_EQ(dialogs.boxes, c.asks ? QList<DialogRecorder::Box>{question} : QList<DialogRecorder::Box>{});
    }
    // No case removed a row, since each question that was shown got its default, Cancel.
    EXPECT_EQ(storedRows(), 3);
}

TEST_F(ImportGridFixture, ConfirmedDeleteRemovesTheRowDeclinedKeepsIt)
{
    w->openTable();
    w->moveToFirstRow();
    // The answers are taken in order, one per question: the first press is declined, the second
    // confirmed.
    dialogs.answers = {MessageBoxFlags::IdCancel, MessageBoxFlags::IdOk};
    const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    QTest::keyClick(w->DBGrid1, Qt::Key_Delete, ctrlShift);
    EXPECT_EQ(storedRows(), 3);

    QTest::keyClick(w->DBGrid1, Qt::Key_Delete, ctrlShift);
    EXPECT_EQ(storedRows(), 2);
    // The removed row is the first one, the current row after moveToFirstRow.
    EXPECT_EQ(dbs->scalar(dbs->local(), QStringLiteral("select count(*) from ibpt where codigo = '01012100'")).toInt(),
              0);
    EXPECT_EQ(w->mytblIBPT->rowCount(), 2);
    // After the delete the current row is still row 0, which now holds the next code.
    EXPECT_EQ(w->DBGrid1->currentIndex().row(), 0);
    EXPECT_EQ(w->DBGrid1->currentIndex().data().toString(), QStringLiteral("02011000"));
    EXPECT_EQ(dialogs.boxes.size(), 2);
    EXPECT_TRUE(dialogs.answers.isEmpty());
}

TEST_F(ImportGridFixture, AMissingTableIsADatabaseErrorAndLeavesTheDatasetClosed)
{
    dbs->exec(dbs->local(), QStringLiteral("drop table ibpt"));
    // Dropping the table makes opening it fail with a database error, and the dataset must stay
    // closed afterwards.
    EXPECT_THROW(w->openTable(), EDatabaseError);
    EXPECT_FALSE(w->tableOpen());
}
