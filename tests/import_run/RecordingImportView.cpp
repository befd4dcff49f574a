// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/import_run/RecordingImportView.h"

#include <QStringList>

// Closed is checked before visible, so a closed window reads "closed" even though closeWindow also
// clears visible.
QString RecordingImportView::summary() const
{
    QStringList parts;
    parts << (closed ? QStringLiteral("closed") : visible ? QStringLiteral("shown") : QStringLiteral("hidden"));
    parts << (buttonEnabled ? QStringLiteral("button on") : QStringLiteral("button off"));
    parts << (resultLayout ? QStringLiteral("result layout") : QStringLiteral("compact layout"));
    parts << (timerActive ? QStringLiteral("timer on") : QStringLiteral("timer off"));
    // The count is suspendTable calls minus resumeTable calls, so any unbalanced count, even a
    // negative one, adds "grid suspended".
    if (tableSuspended != 0)
        parts << QStringLiteral("grid suspended");
    return parts.join(QStringLiteral(", "));
}
