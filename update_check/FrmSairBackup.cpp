// SPDX-License-Identifier: GPL-3.0-or-later
#include "update_check/FrmSairBackup.h"

#include "data_module/StoreConfiguration.h"
#include "platform/shell/TrayIconEx.h"

TfrmSairBackup::TfrmSairBackup(const StoreConfiguration& store, TrayIconEx& tray) : m_store(store), m_tray(tray)
{
    setObjectName(QStringLiteral("frmSairBackup"));
    FormCreate();
}

QString TfrmSairBackup::captionFor(const QString& storeName)
{
    // The user-name slot stays empty: the program has no user name to put there.
    const QString userName;
    return QStringLiteral("Atualizado 11-12-2023 / 19:30  - Nome do Usuario : ") + userName + QStringLiteral(" - ") +
           storeName;
}

void TfrmSairBackup::FormCreate()
{
    hide();
    setWindowState(Qt::WindowMinimized);
    m_tray.setHideForm(true);
    setWindowTitle(captionFor(m_store.nome()));
}
