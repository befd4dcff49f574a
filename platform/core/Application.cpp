// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/Application.h"

#include "platform/core/DialogPresenter.h"
#include "platform/core/Exception.h"
#include "platform/core/MessageBoxFlags.h"
#include "platform/core/RunLog.h"

#include <QCoreApplication>

Application::Application(DialogPresenter& dialogs) : m_dialogs(dialogs) {}

bool Application::guard(const std::function<void()>& handler)
{
    try {
        handler();
        return true;
    } catch (const Exception& e) {
        showException(e.message());
    } catch (const std::exception& e) {
        showException(QString::fromUtf8(e.what()));
    } catch (...) {
        // Anything else thrown (by a library, or a value thrown by mistake)
        // must not reach Qt's event loop either, which would end the program.
        showException(unknownFailureText());
    }
    return false;
}

QString Application::unknownFailureText()
{
    return QStringLiteral("Erro interno inesperado, sem descrição");
}

QString Application::errorDialogText(const QString& message)
{
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + u'.';
    return message;
}

void Application::log(const QString& line) const
{
    if (m_log)
        m_log->write(line);
}

void Application::showException(const QString& message)
{
    log(QStringLiteral("error: ") + message);
    m_dialogs.messageBox(errorDialogText(message), m_title, MessageBoxFlags::Ok | MessageBoxFlags::IconError);
}

void Application::showMessage(const QString& text)
{
    log(QStringLiteral("message: ") + text);
    m_dialogs.messageBox(text, m_title, MessageBoxFlags::Ok);
}

void Application::processMessages()
{
    QCoreApplication::processEvents();
}

void Application::terminate(int exitCode)
{
    log(QStringLiteral("end, exit code %1").arg(exitCode));
    m_terminateRequested = true;
    m_exitCode = exitCode;
    // Queued, like a posted quit message: the loop ends when it gets to it,
    // also when the request is made before the loop has started.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [exitCode] { QCoreApplication::exit(exitCode); }, Qt::QueuedConnection);
}
