// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/shell/AppInstances.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kAnswerTimeoutMs = 3000;

// Ends at once: the process is in the middle of building its window, and
// none of its state is worth tearing down. It holds no entry of its own.
void endAtOnce()
{
    std::fflush(nullptr);
    std::_Exit(0);
}

void raiseTopLevelWindows()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip)
            continue;
        if (w->isMinimized())
            w->showNormal();
        w->raise();
        w->activateWindow();
    }
}

} // namespace

TAppInstances::TAppInstances(QString executablePath, QObject* parent) : QObject(parent), m_endProcess(endAtOnce)
{
    if (executablePath.isEmpty())
        executablePath = QCoreApplication::applicationFilePath();
    m_registration = AppInstancesRegistration::forKey(keyFor(executablePath));
    m_registration->attach(this);
}

TAppInstances::~TAppInstances()
{
    m_registration->detach(this);
}

QString TAppInstances::keyFor(const QString& executablePath)
{
    const QFileInfo info(executablePath);
    QString path = info.canonicalFilePath();
    if (path.isEmpty())
        path = info.absoluteFilePath();
    const QByteArray hash = QCryptographicHash::hash(path.toLower().toUtf8(), QCryptographicHash::Sha1);
    return QStringLiteral("ibpt-instances-") + QString::fromLatin1(hash.toHex().left(32));
}

bool TAppInstances::isFirst() const
{
    return m_registration->isFirst();
}

bool TAppInstances::check()
{
    if (!m_active || m_registration->tryBecomeFirst())
        return true;
    switch (m_registration->askFirst(QCoreApplication::arguments(), kAnswerTimeoutMs)) {
    case AppInstancesRegistration::Answer::BecameFirst:
    case AppInstancesRegistration::Answer::Inactive:
        return true;
    case AppInstancesRegistration::Answer::Active:
    case AppInstancesRegistration::Answer::NoAnswer:
        // A live process holds the first place; a busy one that cannot answer
        // in time is still first.
        break;
    }
    m_endProcess();
    return false;
}

void TAppInstances::activate(const QStringList& commandLine)
{
    if (m_onActivate)
        m_onActivate();
    else
        raiseTopLevelWindows();
    if (m_onCommandLine)
        m_onCommandLine(commandLine);
}
