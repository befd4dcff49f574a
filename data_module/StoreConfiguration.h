// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class MyConnection;

// The store configuration: the row of local `configuracao` with the lowest
// `controle`. Read while closed or without a row, every field gives an empty
// text or 0 and raises nothing.
class StoreConfiguration
{
public:
    explicit StoreConfiguration(MyConnection& local);

    static QString queryText();

    void open();
    void close();
    bool isOpen() const { return m_open; }
    bool hasRow() const { return m_hasRow; }

    int controle() const { return m_hasRow ? m_controle : 0; }
    QString nome() const { return m_hasRow ? m_nome : QString(); }
    QString estado() const { return m_hasRow ? m_estado : QString(); }
    double codigoqor() const { return m_hasRow ? m_codigoqor : 0.0; }

private:
    MyConnection& m_local;
    bool m_open = false;
    bool m_hasRow = false;
    int m_controle = 0;
    QString m_nome;
    QString m_estado;
    double m_codigoqor = 0.0;
};
