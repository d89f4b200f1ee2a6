#pragma once

#include "dberror.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

namespace DbAccess {

class ConnectionPrivate;
class Recordset;

// A connection to an ODBC data source.
//
// The connection string is either a bare data-source name, or a full ODBC connection string
// ("DRIVER=SQLite3;Database=/path/db.sqlite") given to SQLDriverConnect as it is, or
// "Provider=Microsoft.Jet.OLEDB.3.51;..." / "...4.0;..." with a "Data Source=" path. An Access
// file with a database password opens only with that password: the string's
// "Jet OLEDB:Database Password" or PWD, else the password given to Open. Drivers that
// would otherwise read a whole result into memory before the first row are asked to stream
// (SQLite3: StepAPI=1; psqlODBC: UseDeclareFetch=1;Fetch=1000) unless the string or the data
// source sets that key itself. User names and passwords go to the driver (for an Access file, to
// the password check) and nowhere else.
// SQLite databases (a string of the SQLite3 driver, a data source of that driver, an Access
// file's mirror) are read through libsqlite3 instead, unless setNativeSqlite(false): the same
// rows and errors, but reals exactly as stored rather than rounded to 15 digits, and each
// statement of a text of several giving its own result, where the driver runs only the first.
//
// Calls return false on failure; lastError() then tells why.
class Connection : public QObject
{
    Q_OBJECT

public:
    enum ObjectState : int { StateClosed = 0, StateOpen = 1 };
    enum Schema : int {
        SchemaColumns = 4,
        SchemaIndexes = 12,
        SchemaProcedures = 16,
        SchemaTables = 20,
        SchemaForeignKeys = 27,
        SchemaPrimaryKeys = 28,
    };

    explicit Connection(QObject *parent = nullptr);
    ~Connection() override;

    int ConnectionTimeout() const;
    void setConnectionTimeout(int seconds); // 0: no limit while opening
    QString ConnectionString() const;
    void setConnectionString(const QString &connectionString);
    int CommandTimeout() const;
    void setCommandTimeout(int seconds); // 0: no limit for each statement

    // An empty connectionString opens the one set before. options is accepted and ignored.
    [[nodiscard]] bool Open(const QString &connectionString = QString(),
                            const QString &user = QString(), const QString &password = QString(),
                            int options = -1);
    int State() const;
    void Close();

    // SchemaTables with restrictions {catalog, schema, table, type} (empty = any), or
    // SchemaProcedures. The record set has the columns TABLE_NAME (PROCEDURE_NAME), TABLE_TYPE
    // and DESCRIPTION, among others; DESCRIPTION may be null.
    // SchemaColumns, SchemaPrimaryKeys, SchemaIndexes and SchemaForeignKeys take {catalog,
    // schema, table} and give the driver's SQLColumns, SQLPrimaryKeys, SQLStatistics (every
    // index) and SQLForeignKeys (the keys of the table that refer elsewhere) rows, whose
    // columns are best read by position: their names differ between ODBC versions.
    std::unique_ptr<Recordset> OpenSchema(int schema,
                                          const QStringList &restrictions = QStringList());

    // A second connection to the database this open one is on (the same resolved string; for
    // an Access file its mirror as it is), not yet open: Reconnect() opens it, on the thread
    // that will use it. For work beside this connection's statements. nullptr when this one is
    // not open.
    std::unique_ptr<Connection> sibling() const;

    // Opens the connection again with what it was opened with, after it was lost (the server
    // went away or ended the session); the old handle is let go, and an open transaction with it.
    // Waits for the driver: call it off the window's thread.
    [[nodiscard]] bool Reconnect();

    [[nodiscard]] bool BeginTrans();
    [[nodiscard]] bool CommitTrans();
    [[nodiscard]] bool RollbackTrans();

    // Runs sql and waits for it. Returns the record set (open) when the statement gives rows,
    // otherwise nullptr with recordsAffected set (-1 when unknown); on failure nullptr and
    // lastError().isError().
    std::unique_ptr<Recordset> Execute(const QString &sql, qint64 *recordsAffected = nullptr,
                                       int options = -1);

    DbError lastError() const;

    // Whether SQLite databases (SQLite files, the mirrors of Access files, data sources of the
    // SQLite3 driver) are read through libsqlite3 rather than the SQLite3 ODBC driver, for
    // connections opened from now on, in the whole process. On unless turned off.
    static void setNativeSqlite(bool on);
    static bool nativeSqlite();

    // The driver's own name (SQL_DRIVER_NAME), empty while closed; "sqlite3odbc.so" for an
    // SQLite database read natively, which it stands in for.
    QString driverName() const;
    // The database product behind the driver (SQL_DBMS_NAME: "PostgreSQL", "SQLite"), empty
    // while closed.
    QString dbmsName() const;
    // The character the data source quotes identifiers with (SQL_IDENTIFIER_QUOTE_CHAR): a blank
    // when it has none, empty while closed.
    QString identifierQuote() const;

Q_SIGNALS:
    // Before a statement is sent.
    void WillExecute(const QString &source);
    // When a statement has executed (for an asynchronous record set: when its first rows are
    // ready or it ended); error.Number() is 0 on success. Delivered on the connection's thread.
    void ExecuteComplete(qint64 recordsAffected, const DbAccess::DbError &error);
    // While Open makes the copy an Access file is read through, now and then, with a rising
    // percentage (100 when it is done). Emitted in the thread that called Open, which is busy
    // there: a window that shows it paints at once rather than waiting for the event loop.
    void openProgress(int percent);

private:
    friend class RecordsetPrivate;
    std::unique_ptr<ConnectionPrivate> d;
};

} // namespace DbAccess
