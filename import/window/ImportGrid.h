// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QTableView>

class Application;
class QSqlTableModel;

// The data grid of the import window over the local table ibpt: twelve of its
// columns in a fixed order, with their titles and widths, whole-row selection
// that stays visible without focus, no editing, and deletion of the current
// row with Ctrl+Delete (the window swallows the exact combination) after a
// confirmation asked through the application's dialog presenter.
class ImportGrid : public QTableView
{
    Q_OBJECT
public:
    struct Column
    {
        const char* name;
        QString title;
        int width;
    };
    static const QList<Column>& columns();

    ImportGrid(Application& app, QWidget* parent);

    // Binds the grid to the table; the columns are set up again whenever the
    // table is opened, closed or refreshed.
    void bind(QSqlTableModel* table);

    void moveToFirstRow();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void applyColumns();
    bool confirmDelete();
    void deleteCurrentRow();

    Application& m_app;
    QSqlTableModel* m_table = nullptr;
};
