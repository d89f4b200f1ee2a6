#pragma once

#include "sheetfiles.h"

#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace tavolo {

/** An entry of the keyword colour table. */
struct SqlKeyword
{
    qint32 Colour = 0;
    QString Keyword;
};

/** A statement beginning that asks for confirmation (or not) before it runs. */
struct CriticalCommand
{
    QString Command;
    bool Confirm = true;
};

/** How the CSV and TAB exports write their files ([Export] in TAVOLO.INI). */
struct ExportOptions
{
    /** The CSV export's separator (the TAB export always uses the tab). */
    QChar Separator = u';';
    /** Every CSV and TAB file starts with the UTF-8 byte order mark, whatever the save
     *  dialog's filter. */
    bool ByteOrderMark = false;
    /** A NULL cell is written as an empty field instead of the text NULL. */
    bool NullAsEmpty = false;

    friend bool operator==(const ExportOptions &, const ExportOptions &) = default;
};

/** The settings the workbench keeps in memory for the whole session. */
struct Settings
{
    QString EditorFontName;
    int EditorFontSize = 10;
    qint32 EditorBackColour = 16777215;
    qint32 EditorTextColour = 8388608;
    QString HistoryFolder;
    /** -1 when the setting is not a number (the history then refuses to write, saying why). */
    int HistoryLimit = 100;
    QString HistoryLimitText = QStringLiteral("100");
    QString QueryTimeout = QStringLiteral("0");
    /** Run Script goes on after a failing statement ([Script] GoOnAfterErrors=1). */
    bool ScriptGoesOnAfterErrors = false;
    /** SQLite databases are read through libsqlite3, not the SQLite3 ODBC driver
     *  ([Options] NativeSqlite=0 turns it off). Read at start-up only. */
    bool NativeSqlite = true;
    QList<SqlKeyword> SqlKeywords;
    QList<CriticalCommand> CriticalCommands;
    /** Access database files known to the connect dialog. */
    QStringList MdbFileList;
    ExportOptions Export;
};

/** The process-wide settings. */
Settings &settings();

/** The settings file's name, in the program folder. */
inline QString settingsFileName()
{
    return QStringLiteral("TAVOLO.INI");
}

/** Where the workbench keeps its files: its own folder, the user's configuration folder when
 *  that cannot be written, or $TAVOLO_HOME. Ends in "/". */
QString programFolder();
/** Where the workbench records as it runs (history, log, saved sheets): the program folder while
 *  that is its own or $TAVOLO_HOME, otherwise the user's state folder. Ends in "/". */
QString stateFolder();

/** One value of @p fileName in the program folder, trimmed; empty when missing. Read whole. */
QString ReadSetting(const QString &section, const QString &key, const QString &fileName);
/** Writes one value (text or number) to @p fileName in the program folder. @return false, with
 *  @p error set when given, when the file cannot be written. */
[[nodiscard]] bool WriteSetting(const QString &fileName, const QString &section, const QString &key,
                                const QVariant &value, QString *error = nullptr);
/** WriteSetting() for values whose loss costs the user nothing but a default at the next start:
 *  a failure is left in the log (halvera.tavolo), not shown. */
void WriteSettingOrLog(const QString &fileName, const QString &section, const QString &key,
                       const QVariant &value);

/** The editor, history and export values read before the main window shows. */
void readStartupSettings(Settings &s);
/** The export options; a separator that cannot separate values counts as missing. */
void loadExportOptions(Settings &s);
/** Writes the export options. @return false when the settings file cannot be written. */
[[nodiscard]] bool saveExportOptions(const ExportOptions &options);
/** Keyword table; writes the twelve defaults when the count is missing or empty. */
void loadKeywords(Settings &s);
void loadTimeout(Settings &s);
void loadMdbFiles(Settings &s);
/** Critical commands; writes the four defaults while the count is not above 0. When they cannot
 *  be written (a read-only folder, a full disk), the four defaults are used all the same and
 *  the failure is left in the log. */
void loadCriticalCommands(Settings &s);
/** Number of query files saved at the last exit ("nquerys"; empty counts as 0), no more than
 *  the highest query file present. */
int savedQueryCount();
/** What query file @p n holds (SheetFiles::read()); Missing when this process keeps no sheets. */
QueryFileText readQueryFile(int n);
/** Saves query file @p n, the user's alone (0600); the earlier file is replaced only once the
 *  new one is complete. @return false, with the system's reason in @p error, when it cannot be
 *  written or this process keeps no sheets. */
[[nodiscard]] bool writeQueryFile(int n, const QString &text, QString *error = nullptr);
/** Records how many query files the last save wrote: "nquerys" for the program folder's
 *  sheets; a session folder of its own loses the files past that count instead. */
void saveQueryCount(int queryFiles);
/** Writes the query count, the Access file list and the critical commands back. */
void saveSettingsLists(const Settings &s, int queryFiles);

/** Every carriage return and every line feed becomes one space. */
QString StripLineBreaks(const QString &text);

} // namespace tavolo
