// SPDX-License-Identifier: GPL-3.0-or-later
#include "import/window/AutoSizeLabel.h"
#include "import/window/FrmImportaarquivoIbpt.h"
#include "import/window/RefreshPicture.h"
#include "tests/import_window/ImportWindowFixture.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Object names as the window sets them, including the ones with a capital L; shownLabels output is
// compared against this list.
const QStringList kAllLabels = {QStringLiteral("label1"),  QStringLiteral("label2"), QStringLiteral("label3"),
                                QStringLiteral("label4"),  QStringLiteral("label5"), QStringLiteral("label6"),
                                QStringLiteral("Label7"),  QStringLiteral("label8"), QStringLiteral("Label9"),
                                QStringLiteral("Label10"), QStringLiteral("Label11")};

// The names of the window's labels that are not hidden, in kAllLabels' order.
QStringList shownLabels(const TFrmImportaarquivoIbpt& w)
{
    // Kept in kAllLabels' order, so the result can be compared with lists built from it.
    const AutoSizeLabel* const labels[] = {w.label1, w.label2, w.label3, w.label4,  w.label5, w.label6,
                                           w.Label7, w.label8, w.Label9, w.Label10, w.Label11};
    QStringList shown;
    for (const AutoSizeLabel* l : labels) {
        if (!l->isHidden())
            shown << l->objectName();
    }
    return shown;
}

} // namespace

TEST_F(ImportWindowFixture, CreationGivesTheCompactLayoutStoreCaptionAndRunningTimer)
{
    auto w = makeWindow();
    // The compact layout is 132 pixels tall; the result layout keeps the same position and width
    // and only grows the height.
    EXPECT_EQ(w->frameGeometry(), QRect(104, 40, 1323, 132));
    EXPECT_EQ(shownLabels(*w), QStringList{QStringLiteral("label1")});
    // The caption joins the store name, read from the fixture's storeName, with the version text.
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Loja : Mercado Bom Preço - Versão 11-12-2023 / 19:30"));
    EXPECT_TRUE(w->btn1->isEnabled());
    EXPECT_TRUE(w->Timer3->isActive());
    EXPECT_EQ(w->Timer3->interval(), 3000);
    EXPECT_FALSE(w->tableOpen());

    const Qt::WindowFlags flags = w->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
    // The title bar has no system menu and no buttons, so there is no close box.
    for (Qt::WindowType button : {Qt::WindowSystemMenuHint, Qt::WindowCloseButtonHint, Qt::WindowMinimizeButtonHint,
                                  Qt::WindowMaximizeButtonHint, Qt::WindowContextHelpButtonHint})
        EXPECT_FALSE(flags.testFlag(button)) << button;
}

TEST_F(ImportWindowFixture, ResultLayoutShowsTheLabelColumnAndTheGrid)
{
    auto w = makeWindow();
    w->show();
    w->setResultLayout();
    // In the result layout all labels except label2 and label3 are shown and the grid lies inside
    // the window.
    EXPECT_EQ(w->frameGeometry(), QRect(104, 40, 1323, 474));
    QStringList expected = kAllLabels;
    expected.removeAll(QStringLiteral("label2"));
    expected.removeAll(QStringLiteral("label3"));
    EXPECT_EQ(shownLabels(*w), expected);
    EXPECT_TRUE(w->rect().contains(w->DBGrid1->geometry()));

    // Going back to the compact layout hides the labels again and leaves the grid outside the
    // window's area.
    w->setCompactLayout();
    EXPECT_EQ(shownLabels(*w), QStringList{QStringLiteral("label1")});
    EXPECT_FALSE(w->rect().contains(w->DBGrid1->geometry()));
}

TEST_F(ImportWindowFixture, ComponentsSitWhereTheWindowPlacesThem)
{
    auto w = makeWindow();
    EXPECT_EQ(w->palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_EQ(w->font().family(), QStringLiteral("MS Sans Serif"));
    EXPECT_EQ(w->font().pixelSize(), 11);
    EXPECT_EQ(w->Panel1->geometry(), QRect(0, 0, w->width(), 32));
    EXPECT_EQ(w->Panel1->text(), QStringLiteral("Importar Arquivo Ibpt"));
    EXPECT_EQ(w->Panel1->palette().color(QPalette::Window), QColor(0, 128, 192));
    EXPECT_EQ(w->Panel2->size(), QSize(58, 22));
    // Panel2's right edge sits 5 pixels in from Panel1's right edge.
    EXPECT_EQ(w->Panel2->geometry().right() + 5, w->Panel1->width() - 1);
    EXPECT_EQ(w->Panel2->text(), QStringLiteral("X"));
    EXPECT_EQ(w->Panel2->palette().color(QPalette::Window), QColor(Qt::red));
    EXPECT_EQ(w->Panel2->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(w->btn1->geometry(), QRect(5, 56, 118, 42));
    EXPECT_EQ(w->btn1->text(), QStringLiteral("&Atualizar"));
    EXPECT_EQ(w->btn1->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(w->btn1->iconSize(), QSize(35, 33));
    // The refresh picture matches the button's icon size, so it is drawn without scaling.
    EXPECT_EQ(RefreshPicture::make().size(), QSize(35, 33));
    EXPECT_EQ(w->DBGrid1->geometry(), QRect(124, 99, 1157, 337));

    struct Case
    {
        const char* name;
        QPoint position;
        QString text;
        int pixels;
        bool bold;
        QColor colour;
    };
    const QColor black = Qt::black;
    const QColor white = Qt::white;
    // Cases run top to bottom; the empty-text labels are filled later, at 21 pixels, while the
    // caption labels use 19; label6, Label9 and Label11 are white.
    const Case cases[] = {
        {"label1", {129, 59}, QStringLiteral("label1"), 24, false, black},
        {"label8", {4, 113}, QStringLiteral("Hora Inicial : "), 19, true, black},
        {"label5", {16, 137}, QString(), 21, true, black},
        {"label2", {7, 174}, QStringLiteral("Hora Final : "), 19, true, black},
        {"label4", {25, 202}, QString(), 21, true, black},
        {"label3", {11, 245}, QStringLiteral("T.Gasto : "), 19, true, black},
        {"label6", {20, 275}, QString(), 21, true, white},
        {"Label7", {20, 321}, QStringLiteral("Inicio : "), 19, true, black},
        {"Label9", {20, 351}, QString(), 21, true, white},
        {"Label10", {19, 381}, QStringLiteral("Final : "), 19, true, black},
        {"Label11", {17, 411}, QString(), 21, true, white},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AutoSizeLabel* l = w->findChild<AutoSizeLabel*>(QLatin1String(c.name));
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->pos(), c.position);
        EXPECT_EQ(l->text(), c.text);
        EXPECT_EQ(l->font().pixelSize(), c.pixels);
        EXPECT_EQ(l->font().bold(), c.bold);
        // Only label1 is 24 pixels, so the pixel size alone decides between its family and Arial.
        EXPECT_EQ(l->font().family(), QLatin1String(c.pixels == 24 ? "MS Sans Serif" : "Arial"));
        EXPECT_EQ(l->palette().color(QPalette::WindowText), c.colour);
    }
}

TEST_F(ImportWindowFixture, LabelsSizeThemselvesToTheirText)
{
    auto w = makeWindow();
    AutoSizeLabel* l = w->label1;
    l->setText(QStringLiteral("Atualizando tabela IBPT..."));
    const int shortWidth = l->width();
    // After each setText the size equals the size hint, so longer text widens the label.
    EXPECT_EQ(l->size(), l->sizeHint());
    l->setText(QStringLiteral("Total de Registro para Atulizar 12345 / Resgistros Atualizados : 12344"));
    EXPECT_EQ(l->size(), l->sizeHint());
    EXPECT_GT(l->width(), shortWidth);
}

TEST_F(ImportWindowFixture, CaptionCarriesTheStoresCurrentName)
{
    struct Case
    {
        const char* name;
        QString storeName;
        QString caption;
    };
    // An empty name leaves two spaces after the colon, and a character outside the code page
    // becomes "?".
    const Case cases[] = {
        {"plain", QStringLiteral("Loja Centro"), QStringLiteral("Loja : Loja Centro - Versão 11-12-2023 / 19:30")},
        {"empty", QString(), QStringLiteral("Loja :  - Versão 11-12-2023 / 19:30")},
        {"outside the code page", QStringLiteral("Casa Ł"),
         QStringLiteral("Loja : Casa ? - Versão 11-12-2023 / 19:30")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        storeName = c.storeName;
        auto w = makeWindow();
        EXPECT_EQ(w->windowTitle(), c.caption);
    }

    // The name is read again at every show, not kept from creation.
    storeName = QStringLiteral("Antes");
    auto w = makeWindow();
    // With the title reset to the design caption, a later show must rebuild it from storeName as
    // it is at that moment.
    w->setWindowTitle(TFrmImportaarquivoIbpt::designCaption());
    storeName = QStringLiteral("Depois");
    w->show();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Loja : Depois - Versão 11-12-2023 / 19:30"));
    w->hide();
    storeName = QString();
    w->show();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Loja :  - Versão 11-12-2023 / 19:30"));
}

TEST_F(ImportWindowFixture, NeitherTheRedBoxNorEscapeClosesIt)
{
    auto w = makeWindow();
    w->Timer3->stop();
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    QSignalSpy clicked(w->btn1, &QPushButton::clicked);
    QSignalSpy finished(w.get(), &QDialog::finished);
    QSignalSpy closed(w.get(), &TFrmImportaarquivoIbpt::closed);

    QTest::mouseClick(w->Panel2, Qt::LeftButton);
    // One click at the centre and one near the corner, so neither part of the red box closes the
    // window.
    QTest::mouseClick(w->Panel2, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    QTest::keyClick(w.get(), Qt::Key_Escape);
    // Gives queued events time to run before the signals are counted.
    QTest::qWait(50);

    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(clicked.count(), 0);
    EXPECT_EQ(finished.count(), 0);
    EXPECT_EQ(closed.count(), 0);
    EXPECT_TRUE(dialogs.boxes.isEmpty());
}

TEST_F(ImportWindowFixture, Timer3ClicksTheButton)
{
    auto w = makeWindow();
    QSignalSpy clicked(w->btn1, &QPushButton::clicked);
    // The timer runs from creation with a 3000 ms interval, so one click comes within 5 seconds.
    ASSERT_TRUE(clicked.wait(5000));
    EXPECT_EQ(clicked.count(), 1);
}

TEST_F(ImportWindowFixture, FirstShowCentresOnTheDesktopLaterShowsKeepThePlace)
{
    auto w = makeWindow();
    w->show();
    const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
    // The first show centres the frame on the virtual desktop, allowing 1 pixel of rounding.
    EXPECT_LE((w->frameGeometry().center() - desktop.center()).manhattanLength(), 1);

    w->move(30, 20);
    w->hide();
    // A later show keeps the place the window was moved to instead of centring again.
    w->show();
    EXPECT_EQ(w->frameGeometry().topLeft(), QPoint(30, 20));
}

TEST_F(ImportWindowFixture, ModalDisplaySurvivesHidingAndEndsOnClose)
{
    auto w = makeWindow();
    w->Timer3->stop();
    bool hiddenWhileModal = false;
    // Hidden at 20 ms and closed at 80 ms; showModal must not return on the hide, which
    // hiddenWhileModal confirms, only on the close.
    QTimer::singleShot(20, w.get(), [&] { w->hide(); });
    QTimer::singleShot(80, w.get(), [&] {
        hiddenWhileModal = !w->isVisible();
        w->close();
    });
    w->showModal();
    EXPECT_TRUE(hiddenWhileModal);
    EXPECT_FALSE(w->isVisible());
}
