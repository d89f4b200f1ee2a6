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
 */
namespace OdbcSources {

/** The names of the user and system data sources, in the driver manager's order. Errors end the
 *  listing quietly with the names read so far. */
QStringList dataSourceNames();

/** The names of the installed drivers. */
QStringList driverNames();

/** True when @p name is a user data source. */
bool userDataSourceExists(const QString &name);

/** The keys of user data source @p name, "Driver" first; empty when there is none. */
QList<OdbcKeyValue> userDataSourceKeys(const QString &name);

/**
 * Writes user data source @p name for @p driver with @p keys, replacing one of the same name.
 * @return false with @p error set when the name is not valid or the file cannot be written.
 */
bool writeUserDataSource(const QString &name, const QString &driver,
                         const QList<OdbcKeyValue> &keys, QString *error);

} // namespace OdbcSources
} // namespace tavolo
