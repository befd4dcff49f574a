// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>

class DialogPresenter;
class RunLog;

// The program-wide application object: its title, its dialogs, the one place
// where exceptions leaving an event handler are caught and shown, and the
// termination request that ends the message loop.
class Application
{
public:
    explicit Application(DialogPresenter& dialogs);

    const QString& title() const { return m_title; }
    void setTitle(const QString& title) { m_title = title; }
    DialogPresenter& dialogs() const { return m_dialogs; }

    // Where starts, steps and errors are written; none by default.
    void setLog(RunLog* log) { m_log = log; }
    void log(const QString& line) const;

    // Runs an event handler; an exception leaving it is shown in the default
    // error dialog and processing goes on. Returns false when one was caught.
    // This is the one place that catches what the handlers throw; what is not
    // an exception of ours or the standard's is shown as unknownFailureText().
    bool guard(const std::function<void()>& handler);
    static QString unknownFailureText();

    // The default error dialog: the message with a full stop appended when its
    // last character sorts after '.', the title as caption, an error icon.
    void showException(const QString& message);
    static QString errorDialogText(const QString& message);

    // The plain message dialog: the title as caption and one OK button.
    void showMessage(const QString& text);

    // Processes pending window messages once.
    void processMessages();

    // Asks the message loop to end; the exit code is what the process returns.
    void terminate(int exitCode = 0);
    bool terminateRequested() const { return m_terminateRequested; }
    int exitCode() const { return m_exitCode; }

private:
    DialogPresenter& m_dialogs;
    RunLog* m_log = nullptr;
    QString m_title;
    bool m_terminateRequested = false;
    int m_exitCode = 0;
};
