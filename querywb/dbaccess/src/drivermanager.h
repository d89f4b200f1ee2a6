#pragma once

#include <QStringList>

namespace DbAccess {

// What the ODBC driver manager knows, read through the layer's one environment handle. Each
// list is in the driver manager's order; a failure ends it quietly with the names read so far.

// The names of the user and system data sources.
QStringList dataSourceNames();
// The names of the installed drivers.
QStringList driverNames();

} // namespace DbAccess
