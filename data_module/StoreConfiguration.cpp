// SPDX-License-Identifier: GPL-3.0-or-later
#include "data_module/StoreConfiguration.h"

#include "platform/db/MyConnection.h"

#include <QSqlQuery>

StoreConfiguration::StoreConfiguration(MyConnection& local) : m_local(local) {}

QString StoreConfiguration::queryText()
{
    // The lowest controle wins through ORDER BY with LIMIT 1.
    return QStringLiteral("select controle,nome,estado,codigoqor from configuracao\r\norder by controle limit 1");
}

void StoreConfiguration::open()
{
    // close clears both flags first, so if the read never completes the object stays closed and
    // its getters give empty values.
    close();
    // It only reads: a session the server dropped is replaced and the read repeated.
    QSqlQuery query = m_local.execRead(queryText());
    // Without a row the object is still open; the getters give 0 or empty text.
    m_hasRow = query.next();
    if (m_hasRow) {
        m_controle = query.value(0).toInt();
        m_nome = query.value(1).toString();
        m_estado = query.value(2).toString();
        m_codigoqor = query.value(3).toDouble();
    }
    m_open = true;
}

void StoreConfiguration::close()
{
    m_open = false;
    m_hasRow = false;
}
