// SPDX-License-Identifier: GPL-3.0-or-later
#include "import/window/FrmImportaarquivoIbpt.h"

#include "import/window/AutoSizeLabel.h"
#include "import/window/ImportGrid.h"
#include "import/window/RefreshPicture.h"
#include "platform/core/AnsiText.h"
#include "platform/core/Application.h"
#include "platform/db/MyConnection.h"
#include "platform/shell/AppInstances.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QSqlError>
#include <QSqlTableModel>
#include <QTimer>

namespace {

constexpr int kTimer3IntervalMs = 3000;
constexpr int kLeft = 104;
constexpr int kTop = 40;
constexpr int kWidth = 1323;
constexpr int kCompactHeight = 132;
constexpr int kResultHeight = 474;
constexpr int kTitleStripHeight = 32;
// Single border, raised bevel and border width 2 of the title strip.
constexpr int kTitleStripInset = 5;

QFont pixelFont(const QString& family, int pixels, bool bold = false)
{
    QFont f(family);
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

void paint(QWidget* w, const QColor& background, const QColor& text)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Window, background);
    p.setColor(QPalette::WindowText, text);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

} // namespace

const QString& TFrmImportaarquivoIbpt::designCaption()
{
    static const QString text = QStringLiteral("Qor Sistemas - Suporte (21) 3333-4444 / (21) 99999-0000");
    return text;
}

TFrmImportaarquivoIbpt::TFrmImportaarquivoIbpt(Application& app, MyConnection& local, StoreName storeName,
                                               std::unique_ptr<TAppInstances> appInstances, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_app(app), m_local(local),
      m_storeName(std::move(storeName)), m_appInstances(std::move(appInstances))
{
    setObjectName(QStringLiteral("FrmImportaarquivoIbpt"));
    setWindowTitle(designCaption());
    setFont(pixelFont(QStringLiteral("MS Sans Serif"), 11));
    paint(this, Qt::white, Qt::black);
    resize(1305, 457);

    buildTitleStrip();
    buildButton();
    buildLabels();
    DBGrid1 = new ImportGrid(app, this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setGeometry(124, 99, 1157, 337);
    DBGrid1->installEventFilter(this);

    Timer3 = new QTimer(this);
    Timer3->setObjectName(QStringLiteral("Timer3"));
    Timer3->setInterval(kTimer3IntervalMs);
    connect(Timer3, &QTimer::timeout, this, &TFrmImportaarquivoIbpt::Timer3Timer);

    // The guard looks at the process once the components exist and before
    // the create handler; a later copy of the program ends here.
    AppInstances1 = m_appInstances.get();
    if (AppInstances1)
        AppInstances1->check();
    m_app.guard([this] { FormCreate(); });
}

TFrmImportaarquivoIbpt::~TFrmImportaarquivoIbpt() = default;

void TFrmImportaarquivoIbpt::buildTitleStrip()
{
    Panel1 = new QLabel(QStringLiteral("Importar Arquivo Ibpt"), this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setAlignment(Qt::AlignCenter);
    Panel1->setFrameStyle(QFrame::Box | QFrame::Plain);
    Panel1->setFont(pixelFont(QStringLiteral("Arial"), 21));
    paint(Panel1, QColor(0, 128, 192), Qt::white);

    // A red box at the strip's right end that looks like a close button and
    // deliberately does nothing: the run is not to be interrupted.
    Panel2 = new QLabel(QStringLiteral("X"), Panel1);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setAlignment(Qt::AlignCenter);
    Panel2->setFont(pixelFont(QStringLiteral("Arial"), 21, true));
    Panel2->setCursor(Qt::PointingHandCursor);
    paint(Panel2, Qt::red, Qt::white);
    layoutTitleStrip();
}

void TFrmImportaarquivoIbpt::layoutTitleStrip()
{
    Panel1->setGeometry(0, 0, width(), kTitleStripHeight);
    Panel2->setGeometry(Panel1->width() - kTitleStripInset - 58, kTitleStripInset, 58, 22);
}

void TFrmImportaarquivoIbpt::buildButton()
{
    btn1 = new QPushButton(QStringLiteral("&Atualizar"), this);
    btn1->setObjectName(QStringLiteral("btn1"));
    btn1->setGeometry(5, 56, 118, 42);
    btn1->setIcon(QIcon(RefreshPicture::make()));
    btn1->setIconSize(QSize(RefreshPicture::kWidth, RefreshPicture::kHeight));
    btn1->setCursor(Qt::PointingHandCursor);
    // Enter must not start the run; only Timer3 (or a click) does.
    btn1->setAutoDefault(false);
}

void TFrmImportaarquivoIbpt::buildLabels()
{
    const QFont caption = pixelFont(QStringLiteral("Arial"), 19, true);
    const QFont value = pixelFont(QStringLiteral("Arial"), 21, true);
    const QColor black = Qt::black;
    const QColor white = Qt::white;
    auto label = [this](const char* name, int left, int top, const QString& text, const QFont& font,
                        const QColor& colour) {
        return new AutoSizeLabel(QLatin1String(name), this, left, top, text, font, colour);
    };
    label1 = label("label1", 129, 59, QStringLiteral("label1"), pixelFont(QStringLiteral("MS Sans Serif"), 24), black);
    label1->setAlignment(Qt::AlignCenter);
    label8 = label("label8", 4, 113, QStringLiteral("Hora Inicial : "), caption, black);
    label5 = label("label5", 16, 137, QString(), value, black);
    label2 = label("label2", 7, 174, QStringLiteral("Hora Final : "), caption, black);
    label4 = label("label4", 25, 202, QString(), value, black);
    label3 = label("label3", 11, 245, QStringLiteral("T.Gasto : "), caption, black);
    // The three value labels are white on the white window: the user does
    // not see them; the report mail carries their values.
    label6 = label("label6", 20, 275, QString(), value, white);
    Label7 = label("Label7", 20, 321, QStringLiteral("Inicio : "), caption, black);
    Label9 = label("Label9", 20, 351, QString(), value, white);
    Label10 = label("Label10", 19, 381, QStringLiteral("Final : "), caption, black);
    Label11 = label("Label11", 17, 411, QString(), value, white);
}

QString TFrmImportaarquivoIbpt::storeCaption() const
{
    // The name reaches the caption as the 8-bit text the store's table holds.
    const QString name = AnsiText::decode(AnsiText::encode(m_storeName ? m_storeName() : QString()));
    return QStringLiteral("Loja : ") + name + QStringLiteral(" - Versão 11-12-2023 / 19:30");
}

void TFrmImportaarquivoIbpt::setWindowBounds(int left, int top, int width, int height)
{
    // Position and size are those of the whole window, frame included, as
    // far as the frame is known yet.
    const QSize frame = frameGeometry().size() - geometry().size();
    move(left, top);
    resize(width - frame.width(), height - frame.height());
    // A hidden window gets its resize event only when shown; the run reads
    // the strip's geometry before that.
    layoutTitleStrip();
}

void TFrmImportaarquivoIbpt::setCompactLayout()
{
    setWindowBounds(kLeft, kTop, kWidth, kCompactHeight);
    for (AutoSizeLabel* l : {label2, label3, label4, label5, label6, label8, Label7, Label9, Label10, Label11})
        l->hide();
    label1->show();
}

void TFrmImportaarquivoIbpt::setResultLayout()
{
    setWindowBounds(kLeft, kTop, kWidth, kResultHeight);
    for (AutoSizeLabel* l : {label1, label8, label5, label4, label6, Label7, Label9, Label10, Label11})
        l->show();
    label2->hide();
    label3->hide();
}

void TFrmImportaarquivoIbpt::FormCreate()
{
    setCompactLayout();
    btn1->setEnabled(true);
    setWindowTitle(storeCaption());
    Timer3->start();
}

void TFrmImportaarquivoIbpt::FormShow()
{
    setWindowTitle(storeCaption());
}

void TFrmImportaarquivoIbpt::Timer3Timer()
{
    m_app.guard([this] { btn1->click(); });
}

bool TFrmImportaarquivoIbpt::DBGrid1KeyDown(QKeyEvent* event)
{
    // Exactly Ctrl (no Shift, no Alt, no mouse button) with Delete is the
    // grid's own way to delete a row; this window does not offer it.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_Delete && modifiers == Qt::ControlModifier &&
        QGuiApplication::mouseButtons() == Qt::NoButton) {
        event->accept();
        return true;
    }
    return false;
}

bool TFrmImportaarquivoIbpt::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == DBGrid1 && event->type() == QEvent::KeyPress)
        return DBGrid1KeyDown(static_cast<QKeyEvent*>(event));
    return QDialog::eventFilter(watched, event);
}

void TFrmImportaarquivoIbpt::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    if (!m_shownBefore) {
        m_shownBefore = true;
        const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
        const QSize outer = frameGeometry().size();
        move(desktop.x() + (desktop.width() - outer.width()) / 2,
             desktop.y() + (desktop.height() - outer.height()) / 2);
    }
    m_app.guard([this] { FormShow(); });
}

void TFrmImportaarquivoIbpt::closeEvent(QCloseEvent* event)
{
    // The window manager's close request is refused; the run closes the window.
    if (event->spontaneous()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
    if (event->isAccepted())
        emit closed();
}

void TFrmImportaarquivoIbpt::keyPressEvent(QKeyEvent* event)
{
    // Escape would reject the dialog and end the run's window early.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFrmImportaarquivoIbpt::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    layoutTitleStrip();
}

void TFrmImportaarquivoIbpt::showModal()
{
    setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    connect(this, &TFrmImportaarquivoIbpt::closed, &loop, &QEventLoop::quit);
    connect(this, &QDialog::finished, &loop, &QEventLoop::quit);
    show();
    loop.exec(QEventLoop::DialogExec);
}

void TFrmImportaarquivoIbpt::openTable()
{
    // Created on first use: the connection is opened only when the run asks.
    if (!mytblIBPT) {
        mytblIBPT = new QSqlTableModel(this, m_local.database());
        mytblIBPT->setObjectName(QStringLiteral("mytblIBPT"));
        mytblIBPT->setEditStrategy(QSqlTableModel::OnManualSubmit);
        DBGrid1->bind(mytblIBPT);
    }
    if (mytblIBPT->tableName().isEmpty())
        mytblIBPT->setTable(QStringLiteral("ibpt"));
    if (!mytblIBPT->select()) {
        const QSqlError error = mytblIBPT->lastError();
        mytblIBPT->clear();
        MyConnection::raise(error);
    }
}

void TFrmImportaarquivoIbpt::closeTable()
{
    if (mytblIBPT)
        mytblIBPT->clear();
}

bool TFrmImportaarquivoIbpt::tableOpen() const
{
    return mytblIBPT && !mytblIBPT->tableName().isEmpty();
}

void TFrmImportaarquivoIbpt::suspendGrid()
{
    if (m_gridSuspended++ == 0)
        DBGrid1->setUpdatesEnabled(false);
}

void TFrmImportaarquivoIbpt::resumeGrid()
{
    if (m_gridSuspended > 0 && --m_gridSuspended == 0)
        DBGrid1->setUpdatesEnabled(true);
    moveToFirstRow();
}

void TFrmImportaarquivoIbpt::moveToFirstRow()
{
    DBGrid1->moveToFirstRow();
}
