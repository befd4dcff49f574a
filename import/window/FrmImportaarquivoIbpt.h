// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/shell/AppInstances.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>

class Application;
class AutoSizeLabel;
class ImportGrid;
class MyConnection;
class QLabel;
class QPushButton;
class QSqlTableModel;
class QTimer;

// The import window: the title strip, the button whose click is the import
// run, the status and result labels, and the grid over the local table ibpt.
// It starts the run by itself through Timer3 three seconds after creation and
// offers the user no way to close it; the run drives it through the members
// and methods below.
class TFrmImportaarquivoIbpt : public QDialog
{
    Q_OBJECT
public:
    // Reads the store's current name whenever the caption is formed.
    using StoreName = std::function<QString()>;

    static const QString& designCaption();

    // The guard, when given, is owned by the window and consulted before the
    // window's create handler runs; it may end the process there.
    TFrmImportaarquivoIbpt(Application& app, MyConnection& local, StoreName storeName,
                           std::unique_ptr<TAppInstances> appInstances = {}, QWidget* parent = nullptr);
    ~TFrmImportaarquivoIbpt() override;

    // "Loja : " + the store's name + " - Versão 11-12-2023 / 19:30".
    QString storeCaption() const;

    void setCompactLayout();
    void setResultLayout();

    // Shows the window application-modal and returns when it is closed. Unlike
    // exec(), hiding the window for the run does not end the modal display.
    void showModal();

    // The table dataset mytblIBPT; it stays closed until the run opens it.
    // Opening raises EDatabaseError with the client's text.
    void openTable();
    void closeTable();
    bool tableOpen() const;

    // The grid stops repainting while the table is refilled; resuming moves
    // it to the first row.
    void suspendGrid();
    void resumeGrid();
    void moveToFirstRow();

    QLabel* Panel1 = nullptr;
    QLabel* Panel2 = nullptr;
    QPushButton* btn1 = nullptr;
    AutoSizeLabel* label1 = nullptr;
    AutoSizeLabel* label2 = nullptr;
    AutoSizeLabel* label3 = nullptr;
    AutoSizeLabel* label4 = nullptr;
    AutoSizeLabel* label5 = nullptr;
    AutoSizeLabel* label6 = nullptr;
    AutoSizeLabel* Label7 = nullptr;
    AutoSizeLabel* label8 = nullptr;
    AutoSizeLabel* Label9 = nullptr;
    AutoSizeLabel* Label10 = nullptr;
    AutoSizeLabel* Label11 = nullptr;
    ImportGrid* DBGrid1 = nullptr;
    QSqlTableModel* mytblIBPT = nullptr;
    QTimer* Timer3 = nullptr;
    TAppInstances* AppInstances1 = nullptr;

signals:
    void closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildTitleStrip();
    void buildButton();
    void buildLabels();
    void FormCreate();
    void FormShow();
    void Timer3Timer();
    bool DBGrid1KeyDown(QKeyEvent* event);
    void setWindowBounds(int left, int top, int width, int height);
    void layoutTitleStrip();

    Application& m_app;
    MyConnection& m_local;
    StoreName m_storeName;
    std::unique_ptr<TAppInstances> m_appInstances;
    bool m_shownBefore = false;
    int m_gridSuspended = 0;
};
