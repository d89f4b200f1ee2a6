#pragma once

#include <QMetaType>
#include <QString>

namespace DbAccess {

// An error of the data-access layer, as the diagnostic records of the driver gave it.
//
// Number() is what the "Operation : number text" message shows: the driver's native error code
// when it gave one other than 0, otherwise one of the fixed negative numbers of Kind (so a
// failure is never reported as number 0). SQLState() is the five-character ODBC state ("HYT00"
// for a time-out), empty for failures found by the layer itself. Description() never holds a
// password: any PWD=/Password= value is masked before it is stored.
class DbError
{
public:
    enum Kind : int {
        NoError = 0,
        ConnectFailed = -2001,   // SQLDriverConnect refused, or a bad connection string
        StatementFailed = -2002, // the statement could not be run or its rows not be read
        Timeout = -2003,         // the command time-out ran out (SQLSTATE HYT00)
        Cancelled = -2004,       // the statement was cancelled by its caller
        ReadOnly = -2005,        // a write to a read-only data source
        NotOpen = -2006,         // the connection or record set is not open
        Transaction = -2007,     // begin, commit or rollback failed
        Schema = -2008,          // a schema query failed or is not supported
        BadArgument = -2009,     // an unknown field name or ordinal, an unknown schema number
        Busy = -2010,            // the object is still executing a statement
    };

    DbError() = default;
    DbError(Kind kind, const QString &description, const QString &source = QString(),
            const QString &sqlState = QString(), int nativeError = 0);

    bool isError() const { return m_kind != NoError; }
    Kind kind() const { return m_kind; }

    int Number() const;
    QString Description() const { return m_description; }
    QString Source() const { return m_source; }
    QString SQLState() const { return m_sqlState; }
    int NativeError() const { return m_nativeError; }
    // Whether the connection itself is gone (SQLSTATE class 08, or the server ended the session:
    // PostgreSQL's 57P01 to 57P03): nothing more runs on it until it is opened again.
    bool connectionLost() const;

    // Masks the values of PWD= and Password= keys in a text that may hold a connection string.
    static QString maskSecrets(const QString &text);

private:
    Kind m_kind = NoError;
    QString m_description;
    QString m_source;
    QString m_sqlState;
    int m_nativeError = 0;
};

} // namespace DbAccess

Q_DECLARE_METATYPE(DbAccess::DbError)
