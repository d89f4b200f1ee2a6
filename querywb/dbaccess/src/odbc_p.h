#pragma once

// ODBC plumbing shared by the classes of the layer; never included by a public header.

#include "dberror.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <atomic>
#include <memory>
#include <vector>

namespace DbAccess::Odbc {

// The process-wide environment handle, alive while any connection handle needs it.
class Env
{
public:
    static std::shared_ptr<Env> instance();
    ~Env();
    SQLHENV handle() const { return m_env; }

private:
    Env() = default;
    SQLHENV m_env = SQL_NULL_HENV;
};

// One connected ODBC connection handle. It is shared by the Connection and the statement runs
// started on it, so a statement abandoned after a cancel keeps its handle alive until it ends;
// the handle is disconnected when the last holder lets go.
class Dbc
{
public:
    // Connects with SQLDriverConnect; on failure returns nullptr and sets error.
    static std::shared_ptr<Dbc> connect(const QString &connectionString, int loginTimeout,
                                        DbError *error);
    ~Dbc();

    SQLHDBC handle() const { return m_dbc; }
    QString driverName() const { return m_driverName; }
    QString identifierQuote() const { return m_identifierQuote; }
    QString dbmsName() const { return m_dbmsName; }
    // True for a driver without wide entry points whose narrow ones carry UTF-8 (the SQLite3
    // driver): the driver manager's conversion of wide calls cuts what lies outside the Basic
    // Multilingual Plane and counts lengths in bytes, so texts go to and come from it narrow.
    bool narrowIsUtf8() const { return m_narrowUtf8; }

    // Set when a statement could not be stopped: the handle is left to that statement and the
    // Connection opens a new one before its next use.
    std::atomic<bool> abandoned{false};

private:
    Dbc() = default;
    std::shared_ptr<Env> m_env;
    SQLHDBC m_dbc = SQL_NULL_HDBC;
    QString m_driverName;
    QString m_identifierQuote;
    QString m_dbmsName;
    bool m_narrowUtf8 = false;
};

// Binds values to the statement's ? markers, in order: a null QVariant as NULL, integers and
// reals as numbers, anything else as text. The buffers stay in *buffers, which must outlive
// the execution. Returns the first failing return code, or SQL_SUCCESS.
SQLRETURN bindParameters(SQLHSTMT stmt, const Dbc &dbc, const QList<QVariant> &values,
                         std::vector<QByteArray> *buffers, std::vector<SQLLEN> *indicators);
// Runs a statement text, as UTF-8 where the driver speaks it.
SQLRETURN execDirect(SQLHSTMT stmt, const Dbc &dbc, const QString &sql);

// The diagnostic records of a handle as one error.
DbError diagnostics(SQLSMALLINT handleType, SQLHANDLE handle, DbError::Kind kind,
                    const QString &source);

inline const SQLWCHAR *wide(const QString &text)
{
    return reinterpret_cast<const SQLWCHAR *>(text.utf16());
}
QString fromWide(const SQLWCHAR *text, qsizetype bytes);

// One key and value of a connection string.
struct ConnectionPair
{
    QString key;
    QString value;
};
// Splits "k=v;k={v;w}};..." into pairs; keys keep their spelling, values their braces.
QList<ConnectionPair> splitConnectionString(const QString &text);
// A value without its braces, a doubled "}" inside as one.
QString unbrace(const QString &value);
// A key of a section of an ODBC profile file ("ODBC.INI", "ODBCINST.INI"); empty when absent.
QString profileValue(const QString &section, const char *key, const char *file);

// Whether a resolved connection string reaches the SQLite3 driver: by DRIVER= (its name or
// library) or by a data source of that driver.
bool isSqliteDriver(const QString &resolved);
// The connection string given to SQLDriverConnect for what the user wrote: a bare name becomes
// DSN=name, streaming keys are added for drivers that would read whole results into memory,
// the Access provider strings are resolved, and a user name and password are appended.
// On failure returns an empty string and sets error.
QString resolveConnectionString(const QString &userString, const QString &user,
                                const QString &password, DbError *error);

// The type number of the result loader for an ODBC SQL type.
int typeNumber(SQLSMALLINT sqlType, bool isUnsigned);

} // namespace DbAccess::Odbc
