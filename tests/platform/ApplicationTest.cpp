// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/Application.h"
#include "platform/core/Exception.h"
#include "platform/core/MessageBoxFlags.h"
#include "tests/support/DialogRecorder.h"

#include <gtest/gtest.h>

TEST(Application, ErrorDialogAppendsAFullStopOnlyAfterCharactersSortingAfterIt)
{
    struct Case
    {
        QString message;
        QString shown;
    };
    // A full stop is added only when the last character sorts after '.': "Falhou" ends in 'u' and
    // gets one; "\r\n" ends in '\n', below '.', so it gets none; an empty message stays empty.
    const Case cases[] = {
        {QStringLiteral("Falhou"), QStringLiteral("Falhou.")},
        {QStringLiteral("Falhou."), QStringLiteral("Falhou.")},
        {QStringLiteral("Falhou!"), QStringLiteral("Falhou!")},       // '!' sorts before '.'
        {QStringLiteral("erro (111)"), QStringLiteral("erro (111)")}, // ')' sorts before '.'
        {QStringLiteral("Tabela em Vigencia\r\n"), QStringLiteral("Tabela em Vigencia\r\n")},
        {QStringLiteral("arquivo/"), QStringLiteral("arquivo/.")}, // '/' sorts after '.'
        {QStringLiteral("ação"), QStringLiteral("ação.")},
        {QString(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        EXPECT_EQ(Application::errorDialogText(c.message), c.shown);
    }
}

TEST(Application, GuardShowsTheExceptionWithTitleAndErrorIconAndGoesOn)
{
    DialogRecorder dialogs;
    // The Application shows its dialogs through the recorder, which keeps each box instead of
    // showing it.
    Application app(dialogs);
    app.setTitle(QStringLiteral("Atualização de Ibpt"));

    // guard returns false when the callable throws, after showing a dialog, and does not rethrow;
    // it returns true when the callable returns normally.
    EXPECT_FALSE(app.guard([] { throw EDatabaseError(QStringLiteral("Access denied for user 'x'")); }));
    EXPECT_FALSE(app.guard([] { throw std::runtime_error("plain"); }));
    EXPECT_FALSE(app.guard([] { throw 42; }));
    EXPECT_TRUE(app.guard([] {}));

    // The first message ends in a quote, which sorts before '.', so it is shown unchanged; "plain"
    // gets a full stop; the thrown int gets a fixed text; the call that succeeded adds no box.
    const QList<DialogRecorder::Box> expected = {
        {QStringLiteral("Access denied for user 'x'"), QStringLiteral("Atualização de Ibpt"),
         MessageBoxFlags::Ok | MessageBoxFlags::IconError},
        {QStringLiteral("plain."), QStringLiteral("Atualização de Ibpt"),
         MessageBoxFlags::Ok | MessageBoxFlags::IconError},
        {QStringLiteral("Erro interno inesperado, sem descrição."), QStringLiteral("Atualização de Ibpt"),
         MessageBoxFlags::Ok | MessageBoxFlags::IconError},
    };
    // Exactly three boxes, in the order of the guard calls.
    EXPECT_EQ(dialogs.boxes, expected);
}
