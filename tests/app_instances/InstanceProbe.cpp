// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/shell/AppInstances.h"

#include <QApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

// Creates the single-instance guard like the program does and reports on
// stdout: "first" or "not-first" when the process goes on, "activated <args>"
// when a later process asked it to come to the front. A process the guard
// ends prints nothing. It runs until a line arrives on stdin or stdin closes.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Not the executable's name, as in the program; the guard must not depend on it.
    QApplication::setApplicationName(QStringLiteral("Atualização de Ibpt"));

    auto say = [](const QString& line) {
        std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
        std::fflush(stdout);
    };

    TAppInstances guard;
    guard.setActive(!QApplication::arguments().contains(QStringLiteral("--inactive")));
    guard.setOnActivate([] {});
    guard.setOnCommandLine([&](const QStringList& args) { say(QStringLiteral("activated ") + args.mid(1).join(' ')); });
    if (!guard.check())
        return 1; // the default action never returns
    say(guard.isFirst() ? QStringLiteral("first") : QStringLiteral("not-first"));

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [] { QApplication::quit(); });
    return app.exec();
}
