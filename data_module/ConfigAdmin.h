// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The settings read once from Admin.ini when the data module is created; one
// instance for the process, read-only afterwards.
struct TConfigAdmin
{
    QString GerenciaServidor;
    QString GerenciaBanco;
    int GerenciaPorta = 0;
    QString PortaSmtp;
    QString Email1, Email2, Email3;
    QString Contato1, Contato2, Contato3;
    QString TempoConexao;
    bool Ssl = false;
    bool Tls = false;
    // Read and kept; nothing compares the time of day with them.
    QString HoraProg, HoraProg01, HoraProg02, HoraProg03;
};

// The [LOCAL] values: applied to the local connection at once, not kept.
struct LocalServerSettings
{
    int Porta = 0;
    QString Servidor;
    QString Banco;
};

namespace ConfigAdmin {

// Admin.ini in the folder of the program's executable (never the working
// directory), whatever the case of its name, as on Windows; when several names
// differ only in case, the exact one wins.
QString settingsPath(const QString& programFolder);

// Reads the keys in their fixed order; an absent file or key gives the default.
void load(const QString& path, TConfigAdmin& config, LocalServerSettings& local);

// Empty when the file can be read; otherwise a line saying it was not found
// or could not be read, with the path where it was looked for.
QString fileProblem(const QString& path);

// "1" as a whole, exact case, is true; anything else is false.
bool toSwitch(const QString& text);

} // namespace ConfigAdmin
