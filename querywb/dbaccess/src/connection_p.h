#pragma once

#include "connection.h"
#include "odbc_p.h"
#include "sqlitenative_p.h"

namespace DbAccess {

class ConnectionPrivate
{
public:
    // The open handle, replaced first when a statement had to be abandoned on it.
    std::shared_ptr<Odbc::Dbc> handle(DbError *error);

    bool isOpen() const { return dbc || native; }
    // Opens the resolved string with the engine chosen at Open.
    [[nodiscard]] bool connect(DbError *error);

    std::shared_ptr<Odbc::Dbc> dbc;
    // SQLite databases are read through libsqlite3 rather than the SQLite3 driver; then this is
    // open and dbc is not.
    std::shared_ptr<SqliteNative::Database> native;
    bool useNative = false;
    QString connectionString;
    QString resolved;   // may hold a password: kept in memory only, never shown
    QString accessFile; // the Access file whose read-only mirror is open, if any
    int connectionTimeout = 15;
    int commandTimeout = 30;
    bool inTransaction = false;
    DbError error;
};

} // namespace DbAccess
