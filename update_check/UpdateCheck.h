// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDate>
#include <QObject>
#include <QTimer>

#include <functional>

class Application;
class MyConnection;
class StoreConfiguration;
class TrayIconEx;

// The once-per-start decision: is the local tax table older than every
// version the maker has published? If so the import window runs; either way
// the program ends afterwards. Owns the one-second timer whose tick does it.
class UpdateCheck : public QObject
{
public:
    // Shows the import window modally and returns when it has closed, with the
    // exit code its run asks for (0 done or nothing to do, 1 ended early).
    using ImportWindow = std::function<int()>;

    // A connection that failed, at start or at a tick, is tried again at the
    // next tick by its first query.
    UpdateCheck(Application& app, MyConnection& central, MyConnection& local, StoreConfiguration& store,
                TrayIconEx& tray, ImportWindow importWindow);

    QTimer tmr1;
    void tmr1Timer();

    // Steps 1 to 5: true when no central version is valid on or before the
    // earliest local expiry date.
    bool importDue();
    static QString localQueryText();
    static QString centralQueryText();

    bool completed() const { return m_completed; }

private:
    void check();
    void rereadStoreConfiguration();

    Application& m_app;
    MyConnection& m_central;
    MyConnection& m_local;
    StoreConfiguration& m_store;
    TrayIconEx& m_tray;
    ImportWindow m_importWindow;
    bool m_completed = false;
};
