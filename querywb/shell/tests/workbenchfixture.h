#pragma once

// What the workbench tests share: a folder that holds the data-source file, the settings and
// the caches, tables made on a real database, and a main window connected to a data source.

#include "datasourcetable.h"
#include "frmmain.h"
#include "mconexiones.h"
#include "tavolosettings.h"

#include "connection.h"
#include "dberror.h"
#include "kvnprompt.h"
#include "recordset.h"

#include <QFile>
#include <QSignalSpy>
#include <QString>
#include <QTest>

#include <initializer_list>
#include <memory>

namespace tavolo::testing {

/** Points the driver manager's user data sources, the settings and the caches into @p folder.
 *  Call it before the first ODBC call: the driver manager reads ODBCINI once. */
inline void useFolder(const QString &folder)
{
    qputenv("ODBCINI", QFile::encodeName(folder + QLatin1String("/odbc.ini")));
    qputenv("TAVOLO_HOME", QFile::encodeName(folder));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(folder + QLatin1String("/cache")));
}

/** Adds data source @p name to the folder's odbc.ini, from a connection string
 *  ("DRIVER={x};Key=value;..."). */
inline bool addDataSource(const QString &folder, const QString &name, const QString &connectString)
{
    QString section = QLatin1Char('[') + name + QLatin1String("]\n");
    for (const QString &pair : connectString.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        QString key = pair.left(eq).trimmed();
        QString value = pair.mid(eq + 1).trimmed();
        if (key.compare(QLatin1String("DRIVER"), Qt::CaseInsensitive) == 0) {
            key = QStringLiteral("Driver");
            value.remove(QLatin1Char('{')).remove(QLatin1Char('}'));
        } else if (key.compare(QLatin1String("UID"), Qt::CaseInsensitive) == 0) {
            key = QStringLiteral("Username"); // the name psqlODBC reads in a data source
        }
        section += key + QLatin1Char('=') + value + QLatin1Char('\n');
    }
    QFile file(folder + QLatin1String("/odbc.ini"));
    return file.open(QIODevice::Append) && file.write((section + QLatin1Char('\n')).toUtf8()) > 0;
}

/** Runs @p statements on a new connection. @return the first error's text; empty when all ran. */
inline QString runStatements(const QString &connectString,
                             std::initializer_list<const char *> statements)
{
    DbAccess::Connection c;
    if (!c.Open(connectString))
        return c.lastError().Description();
    for (const char *sql : statements) {
        c.Execute(QString::fromUtf8(sql));
        if (c.lastError().isError())
            return c.lastError().Description();
    }
    return QString();
}

/** Opens a data source as the connect dialog does and lets the event loop run until it is
 *  open or has failed (two minutes at most). @return whether it is open. */
inline bool connectSource(FrmMain *main, const QString &connectionString, int kind = 1,
                          const QString &filePath = {}, const QString &displayName = {})
{
    bool ended = false;
    bool connected = false;
    NewConection(main, connectionString, kind, {}, {}, filePath, displayName, [&](bool ok) {
        ended = true;
        connected = ok;
    });
    return QTest::qWaitFor([&] { return ended; }, 120000) && connected;
}

/** A fresh main window, loaded, with @p dataSource connected and chosen in its sheet, as after
 *  the connect dialog. The prompt backend is the caller's. @return the connect error's text;
 *  empty on success. */
inline QString openWorkbench(std::unique_ptr<FrmMain> &main, const QString &dataSource)
{
    settings() = Settings();
    kvn::Prompt::clearHistory();
    readStartupSettings(settings());
    main = std::make_unique<FrmMain>();
    main->show();
    main->load();
    if (!QTest::qWaitFor([&main] { return main->isWorkspaceLoaded(); }, 30000))
        return QStringLiteral("the saved sheets did not load");
    if (!connectSource(main.get(), dataSource))
        return kvn::Prompt::history().value(0).text + QLatin1String(" (no connection)");
    RefreshSheetChoosers(main.get());
    return QString();
}

/** Closes every data source and the main window, without the exit questions. */
inline void closeWorkbench(std::unique_ptr<FrmMain> &main)
{
    if (!main)
        return;
    for (int n = 1; n <= dataSources().count(); ++n) {
        if (!dataSources().entry(n).Free)
            dataSources().release(n);
    }
    main->setQuitting();
    main.reset();
}

/** Runs the active sheet's statement as F5 does and lets the event loop run until the run has
 *  ended (two minutes at most). @return what the run came to: true when it was sent and went
 *  through to its end, false when a check or a question stopped it or it failed. */
inline bool runQuery(FrmMain *main, int timeoutMs = 120000, bool (FrmMain::*run)() = nullptr)
{
    QSignalSpy ended(main, &FrmMain::runEnded);
    if (!(run ? (main->*run)() : main->EjecutaQuery()))
        return false;
    if (ended.isEmpty() && !ended.wait(timeoutMs))
        return false;
    return ended.constFirst().at(0).toBool();
}

/** The same for Run Script. */
inline bool runScript(FrmMain *main)
{
    return runQuery(main, 120000, &FrmMain::RunScript);
}

} // namespace tavolo::testing
