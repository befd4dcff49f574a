// SPDX-License-Identifier: GPL-3.0-or-later
#include "import/window/ImportGrid.h"

#include "platform/core/Application.h"
#include "platform/core/DialogPresenter.h"
#include "platform/core/MessageBoxFlags.h"
#include "platform/db/MyConnection.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QSqlError>
#include <QSqlRecord>
#include <QSqlTableModel>

namespace {

// The confirmation before a row is deleted: OK and Cancel, Cancel the default.
const QString kDeleteQuestion = QStringLiteral("Excluir registro?");
const QString kDeleteCaption = QStringLiteral("Confirmação");
constexpr unsigned kDeleteQuestionFlags =
    MessageBoxFlags::OkCancel | MessageBoxFlags::IconQuestion | MessageBoxFlags::DefaultButton2;

} // namespace

const QList<ImportGrid::Column>& ImportGrid::columns()
{
    static const QList<Column> list = {
        {"codigo", QStringLiteral("Codigo"), 69},
        {"descricao", QStringLiteral("Descrição"), 309},
        {"nacionalfederal", QStringLiteral("I.N.Federal"), 64},
        {"importadosfederal", QStringLiteral("I.Federal"), 64},
        {"estadual", QStringLiteral("Estadual"), 64},
        {"municipal", QStringLiteral("Municipal"), 64},
        {"vigenciainicio", QStringLiteral("Vigência Inicio"), 81},
        {"vigenciafim", QStringLiteral("Vigência Final"), 90},
        {"uf", QStringLiteral("UF"), 18},
        {"chave", QStringLiteral("Chave"), 57},
        {"versao", QStringLiteral("Versão"), 47},
        {"fonte", QStringLiteral("Fonte"), 169},
    };
    return list;
}

ImportGrid::ImportGrid(Application& app, QWidget* parent) : QTableView(parent), m_app(app)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(true);
    setShowGrid(true);
    horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setHighlightSections(false);
    // The narrowest column (UF) is 18 pixels, below the style's minimum.
    horizontalHeader()->setMinimumSectionSize(8);
    verticalHeader()->setVisible(true);
    // The selected row looks the same whether or not the grid has the focus.
    QPalette p = palette();
    p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Active, QPalette::Highlight));
    p.setColor(QPalette::Inactive, QPalette::HighlightedText, p.color(QPalette::Active, QPalette::HighlightedText));
    setPalette(p);
}

void ImportGrid::bind(QSqlTableModel* table)
{
    m_table = table;
    setModel(table);
    // Connected after setModel so the header has reset its sections first.
    connect(table, &QAbstractItemModel::modelReset, this, &ImportGrid::applyColumns);
    applyColumns();
}

void ImportGrid::applyColumns()
{
    QHeaderView* header = horizontalHeader();
    const QSqlRecord record = m_table->record();
    for (int i = 0; i < record.count(); ++i)
        header->setSectionHidden(i, true);
    int position = 0;
    for (const Column& c : columns()) {
        const int logical = record.indexOf(QLatin1String(c.name));
        if (logical < 0)
            continue;
        m_table->setHeaderData(logical, Qt::Horizontal, c.title);
        header->setSectionHidden(logical, false);
        header->moveSection(header->visualIndex(logical), position++);
        header->resizeSection(logical, c.width);
    }
}

void ImportGrid::moveToFirstRow()
{
    if (!m_table || m_table->rowCount() == 0)
        return;
    const int firstColumn = horizontalHeader()->logicalIndex(0);
    setCurrentIndex(m_table->index(0, firstColumn));
    selectRow(0);
    scrollToTop();
}

void ImportGrid::keyPressEvent(QKeyEvent* event)
{
    // As in the data grid this stands in for, Delete removes a row only with
    // Ctrl held; the window swallows exactly Ctrl+Delete before it gets here,
    // so what is left is Ctrl with other modifiers. Plain Delete does nothing.
    if (event->key() == Qt::Key_Delete && (event->modifiers() & Qt::ControlModifier)) {
        m_app.guard([this] { deleteCurrentRow(); });
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

bool ImportGrid::confirmDelete()
{
    return m_app.dialogs().question(kDeleteQuestion, kDeleteCaption, kDeleteQuestionFlags) == MessageBoxFlags::IdOk;
}

void ImportGrid::deleteCurrentRow()
{
    const int row = currentIndex().row();
    if (!m_table || row < 0 || !confirmDelete())
        return;
    if (!m_table->removeRow(row) || !m_table->submitAll()) {
        const QSqlError error = m_table->lastError();
        m_table->revertAll();
        MyConnection::raise(error);
    }
    // Like the grid it stands in for, the selection moves to the row that
    // took the deleted one's place.
    const int next = qMin(row, m_table->rowCount() - 1);
    if (next >= 0) {
        setCurrentIndex(m_table->index(next, horizontalHeader()->logicalIndex(0)));
        selectRow(next);
    }
}
