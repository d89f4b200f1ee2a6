#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace tavolo {

/** One key of a data source: a name and its value. */
using OdbcKeyValue = QPair<QString, QString>;

/**
 * The data sources and drivers the ODBC driver manager knows, and the writing of user data
 * sources into the user's odbc.ini (the file ODBCINI names, when it is set).
 *
 * That file is written by us, not through the ODBC installer, which rewrites the whole file:
 * saving a data source changes only the lines of its own section.
 */
namespace OdbcSources {

/** The names of the user and system data sources, in the driver manager's order. Errors end the
 *  listing quietly with the names read so far. */
QStringList dataSourceNames();

/** The names of the installed drivers. */
QStringList driverNames();

/** The user's data-source file, as the driver manager finds it. */
QString userDataSourceFile();

/** True when @p name is a user data source. */
bool userDataSourceExists(const QString &name);

/** The keys of user data source @p name, "Driver" first; empty when there is none. */
QList<OdbcKeyValue> userDataSourceKeys(const QString &name);

/**
 * Writes user data source @p name for @p driver with @p keys, replacing one of the same name:
 * its keys are set in place, keys it no longer has are removed, and every line outside its
 * section is kept byte for byte. When @p keys hold a password (PWD or Password), the file is
 * made readable and writable by its owner only before the password is written. Messages never
 * hold a value.
 * @return false with @p error set when the name is not valid or the file cannot be written.
 */
bool writeUserDataSource(const QString &name, const QString &driver,
                         const QList<OdbcKeyValue> &keys, QString *error);

} // namespace OdbcSources
} // namespace tavolo
