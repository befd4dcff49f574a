// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class StoreConfiguration;
class TrayIconEx;

// The main window. It is never shown: it carries the update check's timer and
// the tray component, and its caption names the store.
class TfrmSairBackup : public QWidget
{
public:
    TfrmSairBackup(const StoreConfiguration& store, TrayIconEx& tray);

    void FormCreate();
    static QString captionFor(const QString& storeName);

private:
    const StoreConfiguration& m_store;
    TrayIconEx& m_tray;
};
