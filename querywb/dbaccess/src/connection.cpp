/*
 * Runs a Connection over one of two engines: an ODBC handle (Odbc::Dbc), or for SQLite databases a
 * libsqlite3 database (SqliteNative::Database) when the process-wide switch allows it.
 * ConnectionPrivate holds at most one of them while open. Open first turns an Access file into the
 * connection string of its SQLite mirror, then resolves the string, picks the engine and calls
 * connect(); Reconnect and sibling reuse the stored resolved string. Schema queries and Execute
 * run through a Recordset and wait for it. Transactions turn ODBC autocommit off and back on, or
 * use the native database's own calls, and inTransaction records which state applies.
 */
#include "connection.h"
#include "connection_p.h"

#include "mdbmirror.h"
#include "recordset.h"
#include "recordset_p.h"

#include <atomic>

namespace DbAccess {

namespace {

// Read only in Open, when the engine is chosen, so changing it leaves connections that are already
// open on their engine. Atomic so any thread may set it while others open.
std::atomic<bool> g_nativeSqlite{true};

// What a natively read SQLite database answers for the driver it stands in for: callers
// choose explain plans, catalog queries and quoting by these.
const QString kNativeDriver = QStringLiteral("sqlite3odbc.so");
const QString kNativeDbms = QStringLiteral("SQLite");
const QString kNativeQuote = QStringLiteral("\"");

} // namespace

void Connection::setNativeSqlite(bool on)
{
    g_nativeSqlite = on;
}

bool Connection::nativeSqlite()
{
    return g_nativeSqlite;
}

// Opens resolved with the engine Open chose. On success the other engine's handle is dropped, so
// isOpen() and the driver-name accessors see only the new one. On failure neither member changes
// and failure holds the reason. A new handle carries no transaction, so inTransaction is cleared.
bool ConnectionPrivate::connect(DbError *failure)
{
    if (useNative) {
        std::shared_ptr<SqliteNative::Database> db =
            SqliteNative::Database::open(resolved, failure);
        if (!db)
            return false;
        native = std::move(db);
        dbc.reset();
    } else {
        std::shared_ptr<Odbc::Dbc> fresh = Odbc::Dbc::connect(resolved, connectionTimeout, failure);
        if (!fresh)
            return false;
        dbc = std::move(fresh);
        native.reset();
    }
    inTransaction = false;
    return true;
}

// ODBC only. When the current handle was marked abandoned, a fresh one is connected with the
// stored resolved string and timeout, so callers go on without noticing. If that fails, nullptr is
// returned with failure set, and the abandoned handle stays in dbc.
std::shared_ptr<Odbc::Dbc> ConnectionPrivate::handle(DbError *failure)
{
    if (!dbc) {
        *failure = DbError(DbError::NotOpen, QStringLiteral("The connection is not open."));
        return nullptr;
    }
    if (dbc->abandoned) {
        // A statement that would not stop still holds the old handle; it is released when
        // that statement ends. An open transaction went with it.
        std::shared_ptr<Odbc::Dbc> fresh = Odbc::Dbc::connect(resolved, connectionTimeout, failure);
        if (!fresh)
            return nullptr;
        dbc = std::move(fresh);
        inTransaction = false;
    }
    return dbc;
}

// The twin gets the already resolved string and engine choice rather than resolving the connection
// string again, so an Access file is not mirrored again and no password is needed. Its error and
// transaction state start fresh.
std::unique_ptr<Connection> Connection::sibling() const
{
    if (!d->isOpen() || d->resolved.isEmpty())
        return nullptr;
    auto twin = std::make_unique<Connection>();
    twin->d->connectionString = d->connectionString;
    twin->d->resolved = d->resolved;
    twin->d->useNative = d->useNative;
    twin->d->accessFile = d->accessFile;
    twin->d->connectionTimeout = d->connectionTimeout;
    return twin;
}

// Works only after a successful Open, or on a sibling; otherwise, and after Close (which clears
// resolved), it fails with NotOpen. The engine stays what Open chose, even if setNativeSqlite
// changed since.
bool Connection::Reconnect()
{
    d->error = DbError();
    if (d->resolved.isEmpty()) {
        d->error = DbError(DbError::NotOpen, QStringLiteral("The connection is not open."));
        return false;
    }
    return d->connect(&d->error);
}

Connection::Connection(QObject *parent) : QObject(parent), d(std::make_unique<ConnectionPrivate>())
{
}

Connection::~Connection() = default;

int Connection::ConnectionTimeout() const
{
    return d->connectionTimeout;
}

void Connection::setConnectionTimeout(int seconds)
{
    // A negative value clamps to 0, which means no limit.
    d->connectionTimeout = std::max(0, seconds);
}

QString Connection::ConnectionString() const
{
    return d->connectionString;
}

void Connection::setConnectionString(const QString &connectionString)
{
    d->connectionString = connectionString;
}

int Connection::CommandTimeout() const
{
    return d->commandTimeout;
}

void Connection::setCommandTimeout(int seconds)
{
    d->commandTimeout = std::max(0, seconds);
}

bool Connection::Open(const QString &connectionString, const QString &user, const QString &password,
                      int options)
{
    Q_UNUSED(options)
    d->error = DbError();
    // A second Open on an open connection is refused, not treated as a reopen; Reconnect is the
    // way to replace the handle.
    if (d->isOpen()) {
        d->error = DbError(DbError::Busy, QStringLiteral("The connection is already open."));
        return false;
    }
    // The given string replaces the stored one before anything can fail, so after a failed Open a
    // later Open() with no argument tries the same string again.
    if (!connectionString.isEmpty())
        d->connectionString = connectionString;
    // An Access file is read through its SQLite mirror, made or refreshed here.
    QString target = d->connectionString;
    const QString accessFile = MdbMirror::accessFile(d->connectionString);
    // accessFile is empty unless the string names an Access file. mirrorFor builds or refreshes
    // the SQLite copy, emitting openProgress on this thread, and returns its path, or empty with
    // d->error set.
    if (!accessFile.isEmpty()) {
        const QString mirror = MdbMirror::mirrorFor(
            accessFile, MdbMirror::databasePassword(d->connectionString, password), &d->error,
            [this](int percent) { Q_EMIT openProgress(percent); });
        if (mirror.isEmpty())
            return false;
        target = MdbMirror::connectionString(mirror);
    }
    // The mirror has no users and no password: what was given for an Access file stops here.
    const QString resolved =
        accessFile.isEmpty()
            ? Odbc::resolveConnectionString(target, user, password, &d->error)
            : Odbc::resolveConnectionString(target, QString(), QString(), &d->error);
    if (resolved.isEmpty())
        return false;
    d->resolved = resolved;
    // The engine is fixed here from the global switch and the resolved driver; connect() and later
    // Reconnect calls keep this choice.
    d->useNative = g_nativeSqlite && Odbc::isSqliteDriver(resolved);
    if (!d->connect(&d->error)) {
        // Clearing resolved keeps Reconnect and sibling from reusing a string that never opened.
        d->resolved.clear();
        return false;
    }
    d->accessFile = accessFile;
    return true;
}

int Connection::State() const
{
    return d->isOpen() ? StateOpen : StateClosed;
}

void Connection::Close()
{
    // Record sets still reading keep the handle until they end; it is disconnected then.
    d->dbc.reset();
    // Clearing resolved as well makes Reconnect and sibling refuse until the next Open.
    d->native.reset();
    d->resolved.clear();
    d->accessFile.clear();
    d->inTransaction = false;
}

std::unique_ptr<Recordset> Connection::OpenSchema(int schema, const QStringList &restrictions)
{
    d->error = DbError();
    StatementRun::ExecuteFunction execute;
    QHash<QString, QString> renames;
    QString nativeSql;
    // On a native database, schemaStatement gives SQL that answers the same request; it goes to
    // the record set alongside the ODBC callback. A request that statement cannot answer fails
    // here, before any callback is built.
    if (d->native) {
        nativeSql = SqliteNative::schemaStatement(schema, restrictions, &d->error);
        if (nativeSql.isEmpty())
            return nullptr;
    }
    if (schema == SchemaTables) {
        // Padded or cut to exactly four so arg(i) never reads past the list: {"", "", "orders"}
        // becomes {"", "", "orders", ""}, passing null for catalog, schema and type. Captured by
        // value because the callback runs later, on the record set's run.
        QStringList args = restrictions.mid(0, 4);
        while (args.size() < 4)
            args << QString();
        execute = [args](SQLHSTMT stmt, const Odbc::Dbc &) {
            const auto arg = [&args](int i) {
                // An empty restriction goes as a null pointer with length 0, which the catalog
                // functions take as any value; others go as null-terminated wide text.
                return args[i].isEmpty() ? nullptr : const_cast<SQLWCHAR *>(Odbc::wide(args[i]));
            };
            const auto len = [&args](int i) {
                return SQLSMALLINT(args[i].isEmpty() ? 0 : SQL_NTS);
            };
            return SQLTablesW(stmt, arg(0), len(0), arg(1), len(1), arg(2), len(2), arg(3), len(3));
        };
        // Maps ODBC 3 column names to the names callers read; e.g. TABLE_CAT is shown as
        // TABLE_CATALOG.
        renames = {{QStringLiteral("TABLE_CAT"), QStringLiteral("TABLE_CATALOG")},
                   {QStringLiteral("TABLE_SCHEM"), QStringLiteral("TABLE_SCHEMA")},
                   {QStringLiteral("REMARKS"), QStringLiteral("DESCRIPTION")}};
    } else if (schema == SchemaProcedures) {
        execute = [](SQLHSTMT stmt, const Odbc::Dbc &) {
            return SQLProceduresW(stmt, nullptr, 0, nullptr, 0, nullptr, 0);
        };
        renames = {{QStringLiteral("PROCEDURE_CAT"), QStringLiteral("PROCEDURE_CATALOG")},
                   {QStringLiteral("PROCEDURE_SCHEM"), QStringLiteral("PROCEDURE_SCHEMA")},
                   {QStringLiteral("REMARKS"), QStringLiteral("DESCRIPTION")}};
    } else if (schema == SchemaColumns || schema == SchemaPrimaryKeys || schema == SchemaIndexes ||
               schema == SchemaForeignKeys) {
        QStringList args = restrictions.mid(0, 3);
        while (args.size() < 3)
            args << QString();
        execute = [args, schema](SQLHSTMT stmt, const Odbc::Dbc &) {
            const auto arg = [&args](int i) {
                return args[i].isEmpty() ? nullptr : const_cast<SQLWCHAR *>(Odbc::wide(args[i]));
            };
            const auto len = [&args](int i) {
                return SQLSMALLINT(args[i].isEmpty() ? 0 : SQL_NTS);
            };
            switch (schema) {
            case SchemaColumns:
                return SQLColumnsW(stmt, arg(0), len(0), arg(1), len(1), arg(2), len(2), nullptr,
                                   0);
            case SchemaPrimaryKeys:
                return SQLPrimaryKeysW(stmt, arg(0), len(0), arg(1), len(1), arg(2), len(2));
            case SchemaIndexes:
                return SQLStatisticsW(stmt, arg(0), len(0), arg(1), len(1), arg(2), len(2),
                                      SQL_INDEX_ALL, SQL_QUICK);
            // SchemaForeignKeys: the restrictions fill the foreign-key-table arguments and the
            // primary-key-table ones stay null, giving the keys of the named table that point
            // elsewhere.
            default:
                return SQLForeignKeysW(stmt, nullptr, 0, nullptr, 0, nullptr, 0, arg(0), len(0),
                                       arg(1), len(1), arg(2), len(2));
            }
        };
    } else {
        d->error =
            DbError(DbError::Schema, QStringLiteral("Schema %1 is not supported.").arg(schema));
        return nullptr;
    }
    auto recordset = std::make_unique<Recordset>();
    // No SQL text is passed because the callback (or nativeSql) does the work; a failure to start
    // copies the record set's error here.
    if (!recordset->d->start(this, std::move(execute), QString(), nativeSql, renames)) {
        d->error = recordset->d->error;
        return nullptr;
    }
    // Waits so the caller gets a finished result. A record set that did not reach StateOpen
    // becomes an error, a Schema one when the driver reported none.
    recordset->d->run->waitForExecution();
    if (recordset->State() != Recordset::StateOpen) {
        d->error = recordset->lastError();
        if (!d->error.isError())
            d->error = DbError(DbError::Schema, QStringLiteral("The driver gave no schema rows."));
        return nullptr;
    }
    return recordset;
}

namespace {

bool setAutocommit(SQLHDBC dbc, bool on)
{
    // An integer attribute travels inside the pointer argument itself, hence the casts;
    // SQL_IS_UINTEGER tells the driver manager so.
    return SQL_SUCCEEDED(SQLSetConnectAttrW(dbc, SQL_ATTR_AUTOCOMMIT,
                                            reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(
                                                on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF)),
                                            SQL_IS_UINTEGER));
}

} // namespace

bool Connection::BeginTrans()
{
    d->error = DbError();
    // Natively, inTransaction simply follows whether beginTransaction succeeded.
    if (d->native) {
        d->inTransaction = d->native->beginTransaction(&d->error);
        return d->inTransaction;
    }
    const std::shared_ptr<Odbc::Dbc> dbc = d->handle(&d->error);
    if (!dbc)
        return false;
    // With autocommit off, ODBC opens a transaction implicitly with the next statement; it lasts
    // until SQLEndTran.
    if (!setAutocommit(dbc->handle(), false)) {
        d->error = Odbc::diagnostics(SQL_HANDLE_DBC, dbc->handle(), DbError::Transaction,
                                     dbc->driverName());
        return false;
    }
    d->inTransaction = true;
    return true;
}

// Shared by CommitTrans and RollbackTrans; completion is SQL_COMMIT or SQL_ROLLBACK. Natively,
// inTransaction is read back from the database, so a failed commit that leaves the transaction
// open keeps it marked open.
static bool endTransaction(ConnectionPrivate *d, SQLSMALLINT completion)
{
    d->error = DbError();
    if (d->native) {
        const bool ok = completion == SQL_COMMIT ? d->native->commitTransaction(&d->error)
                                                 : d->native->rollbackTransaction(&d->error);
        d->inTransaction = d->native->inTransaction();
        return ok;
    }
    const std::shared_ptr<Odbc::Dbc> dbc = d->handle(&d->error);
    if (!dbc)
        return false;
    // handle() may have just replaced an abandoned handle, which clears inTransaction, so that
    // case also ends here with "No transaction is open."
    if (!d->inTransaction) {
        d->error = DbError(DbError::Transaction, QStringLiteral("No transaction is open."),
                           dbc->driverName());
        return false;
    }
    bool ok = SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, dbc->handle(), completion));
    if (!ok)
        d->error = Odbc::diagnostics(SQL_HANDLE_DBC, dbc->handle(), DbError::Transaction,
                                     dbc->driverName());
    // Back to autocommit even when ending failed, so later statements are not held open.
    if (!setAutocommit(dbc->handle(), true) && ok) {
        d->error = Odbc::diagnostics(SQL_HANDLE_DBC, dbc->handle(), DbError::Transaction,
                                     dbc->driverName());
        ok = false;
    }
    d->inTransaction = false;
    return ok;
}

bool Connection::CommitTrans()
{
    return endTransaction(d.get(), SQL_COMMIT);
}

bool Connection::RollbackTrans()
{
    return endTransaction(d.get(), SQL_ROLLBACK);
}

std::unique_ptr<Recordset> Connection::Execute(const QString &sql, qint64 *recordsAffected,
                                               int options)
{
    Q_UNUSED(options)
    d->error = DbError();
    // Preset to -1 so an early failure reports an unknown count.
    if (recordsAffected)
        *recordsAffected = -1;
    auto recordset = std::make_unique<Recordset>();
    // Forward-only and read-only: the rows of an Execute are read once, in order.
    if (!recordset->Open(sql, this, Recordset::OpenForwardOnly, Recordset::LockReadOnly,
                         Recordset::CmdText)) {
        d->error = recordset->lastError();
        return nullptr;
    }
    // A statement that gave rows leaves the record set open; otherwise it ended, and only its
    // count is passed on.
    if (recordset->State() == Recordset::StateOpen)
        return recordset;
    if (recordsAffected)
        *recordsAffected = recordset->recordsAffected();
    return nullptr;
}

DbError Connection::lastError() const
{
    return d->error;
}

QString Connection::driverName() const
{
    // Fixed answers for the ODBC driver a native database stands in for.
    if (d->native)
        return kNativeDriver;
    return d->dbc ? d->dbc->driverName() : QString();
}

QString Connection::dbmsName() const
{
    if (d->native)
        return kNativeDbms;
    return d->dbc ? d->dbc->dbmsName() : QString();
}

QString Connection::identifierQuote() const
{
    if (d->native)
        return kNativeQuote;
    return d->dbc ? d->dbc->identifierQuote() : QString();
}

} // namespace DbAccess
