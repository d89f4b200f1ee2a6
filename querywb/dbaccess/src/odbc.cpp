/*
 * Wraps the ODBC calls the layer needs: one process-wide environment handle, connection handles
 * that record driver traits, parameter binding and statement execution, diagnostics turned into
 * DbError, and the parsing and completion of connection strings. resolveConnectionString turns
 * what the user typed into the text that Dbc::connect hands to SQLDriverConnectW. Each Dbc holds a
 * shared_ptr to the Env from Env::instance, so the environment outlives every connection handle
 * allocated on it. bindParameters and execDirect read Dbc::narrowIsUtf8 to choose between UTF-8
 * narrow calls and UTF-16 wide calls. typeNumber maps column SQL types to the numbers the result
 * loader expects.
 */
#include "odbc_p.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QMutex>
#include <QStringList>

#include <odbcinst.h>

#include <vector>

namespace DbAccess::Odbc {

// Only a weak_ptr is kept here, so the environment is freed once the last Dbc releases it, and the
// next call allocates a fresh one. The mutex makes concurrent first calls share a single handle.
std::shared_ptr<Env> Env::instance()
{
    static QMutex mutex;
    static std::weak_ptr<Env> current;
    QMutexLocker lock(&mutex);
    std::shared_ptr<Env> env = current.lock();
    if (!env) {
        env.reset(new Env);
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env->m_env);
        // The ODBC version must be set on the environment before any connection handle can be
        // allocated on it.
        SQLSetEnvAttr(env->m_env, SQL_ATTR_ODBC_VERSION,
                      reinterpret_cast<SQLPOINTER>(static_cast<SQLLEN>(SQL_OV_ODBC3)), 0);
        current = env;
    }
    return env;
}

Env::~Env()
{
    if (m_env != SQL_NULL_HENV)
        SQLFreeHandle(SQL_HANDLE_ENV, m_env);
}

// bytes is a byte count, not a character count: 10 bytes of 2-byte SQLWCHAR gives 5 UTF-16 units.
QString fromWide(const SQLWCHAR *text, qsizetype bytes)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(text),
                              bytes / qsizetype(sizeof(SQLWCHAR)));
}

DbError diagnostics(SQLSMALLINT handleType, SQLHANDLE handle, DbError::Kind kind,
                    const QString &source)
{
    QString firstState;
    int firstNative = 0;
    QStringList texts;
    // Diagnostic records are numbered from 1. The loop reads them until SQLGetDiagRecW stops
    // succeeding, which also ends it at once when there are none.
    for (SQLSMALLINT record = 1;; ++record) {
        SQLWCHAR state[6] = {};
        SQLINTEGER native = 0;
        std::vector<SQLWCHAR> message(4096);
        SQLSMALLINT length = 0;
        const SQLRETURN rc = SQLGetDiagRecW(handleType, handle, record, state, &native,
                                            message.data(), SQLSMALLINT(message.size()), &length);
        if (!SQL_SUCCEEDED(rc))
            break;
        // length is the full message length in characters even when the text was cut, so it is
        // clamped to the buffer less its terminator: a reported 5000 becomes 4095.
        const qsizetype chars = std::min<qsizetype>(length, qsizetype(message.size()) - 1);
        texts << fromWide(message.data(), chars * qsizetype(sizeof(SQLWCHAR))).trimmed();
        if (record == 1) {
            // A SQLSTATE is always 5 characters, and the sixth slot of state holds the terminator.
            firstState = fromWide(state, 5 * sizeof(SQLWCHAR));
            firstNative = int(native);
        }
    }
    if (texts.isEmpty())
        texts << QStringLiteral("The driver reported a failure without a message.");
    // Only the first record's SQLSTATE is checked, and a timeout or cancel state replaces whatever
    // kind the caller passed in.
    if (firstState == QLatin1String("HYT00"))
        kind = DbError::Timeout;
    else if (firstState == QLatin1String("HY008"))
        kind = DbError::Cancelled;
    return DbError(kind, texts.join(QLatin1Char('\n')), source, firstState, firstNative);
}

std::shared_ptr<Dbc> Dbc::connect(const QString &connectionString, int loginTimeout, DbError *error)
{
    std::shared_ptr<Dbc> dbc(new Dbc);
    // The Env is stored before the connection handle is allocated, so it is destroyed only after
    // ~Dbc has freed that handle.
    dbc->m_env = Env::instance();
    // When allocation fails there is no connection handle to ask, so the diagnostics are read from
    // the environment handle.
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, dbc->m_env->handle(), &dbc->m_dbc))) {
        *error = diagnostics(SQL_HANDLE_ENV, dbc->m_env->handle(), DbError::ConnectFailed,
                             QStringLiteral("ODBC"));
        dbc->m_dbc = SQL_NULL_HDBC;
        return nullptr;
    }
    SQLSetConnectAttrW(dbc->m_dbc, SQL_ATTR_LOGIN_TIMEOUT,
                       reinterpret_cast<SQLPOINTER>(static_cast<SQLLEN>(loginTimeout)), 0);
    SQLSMALLINT outLength = 0;
    std::vector<SQLWCHAR> out(2048); // the completed string may hold a password: never kept
    const SQLRETURN rc = SQLDriverConnectW(
        dbc->m_dbc, nullptr, const_cast<SQLWCHAR *>(wide(connectionString)), SQL_NTS, out.data(),
        SQLSMALLINT(out.size()), &outLength, SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(rc)) {
        *error =
            diagnostics(SQL_HANDLE_DBC, dbc->m_dbc, DbError::ConnectFailed, QStringLiteral("ODBC"));
        SQLFreeHandle(SQL_HANDLE_DBC, dbc->m_dbc);
        dbc->m_dbc = SQL_NULL_HDBC;
        return nullptr;
    }
    SQLWCHAR name[256] = {};
    SQLSMALLINT nameLength = 0;
    // SQLGetInfoW takes and returns byte lengths. Clamping to the buffer size less 2 keeps a
    // truncated reply inside the array: a reported 600 bytes becomes 510, which is 255 characters.
    if (SQL_SUCCEEDED(SQLGetInfoW(dbc->m_dbc, SQL_DRIVER_NAME, name, sizeof name, &nameLength)))
        dbc->m_driverName =
            fromWide(name, std::min<qsizetype>(nameLength, qsizetype(sizeof name) - 2));
    // The choice between narrow and wide text for this connection rests on the driver's file name
    // alone.
    dbc->m_narrowUtf8 = dbc->m_driverName.startsWith(QLatin1String("sqlite3odbc")) ||
                        dbc->m_driverName.startsWith(QLatin1String("libsqlite3odbc"));
    SQLWCHAR dbms[256] = {};
    SQLSMALLINT dbmsLength = 0;
    if (SQL_SUCCEEDED(SQLGetInfoW(dbc->m_dbc, SQL_DBMS_NAME, dbms, sizeof dbms, &dbmsLength)))
        dbc->m_dbmsName =
            fromWide(dbms, std::min<qsizetype>(dbmsLength, qsizetype(sizeof dbms) - 2));
    SQLWCHAR quote[8] = {};
    SQLSMALLINT quoteLength = 0;
    if (SQL_SUCCEEDED(
            SQLGetInfoW(dbc->m_dbc, SQL_IDENTIFIER_QUOTE_CHAR, quote, sizeof quote, &quoteLength)))
        dbc->m_identifierQuote =
            fromWide(quote, std::min<qsizetype>(quoteLength, qsizetype(sizeof quote) - 2));
    return dbc;
}

SQLRETURN bindParameters(SQLHSTMT stmt, const Dbc &dbc, const QList<QVariant> &values,
                         std::vector<QByteArray> *buffers, std::vector<SQLLEN> *indicators)
{
    // Filled first and bound after: the addresses handed to the driver must not move.
    buffers->assign(size_t(values.size()), QByteArray());
    // Each indicator holds either the byte length of its value or SQL_NULL_DATA. The driver reads
    // it through the address bound below.
    indicators->assign(size_t(values.size()), 0);
    for (qsizetype i = 0; i < values.size(); ++i) {
        const QVariant &value = values.at(i);
        QByteArray &buffer = (*buffers)[size_t(i)];
        SQLLEN &indicator = (*indicators)[size_t(i)];
        SQLSMALLINT cType = 0;
        SQLSMALLINT sqlType = 0;
        SQLULEN size = 0;
        SQLSMALLINT digits = 0;
        // A null QVariant of any type takes the NULL branch. It still gets a 1-byte buffer so that
        // the bound data pointer is valid.
        switch (value.isNull() ? QMetaType::UnknownType : value.typeId()) {
        case QMetaType::UnknownType:
            cType = SQL_C_CHAR;
            sqlType = SQL_VARCHAR;
            size = 1;
            buffer = QByteArray(1, '\0');
            indicator = SQL_NULL_DATA;
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::Long:
        case QMetaType::Short: {
            const qint64 number = value.toLongLong();
            // Every integer type, UInt included, is widened to qint64 and bound as SQL_BIGINT. The
            // buffer holds the 8 raw bytes.
            buffer = QByteArray(reinterpret_cast<const char *>(&number), sizeof number);
            cType = SQL_C_SBIGINT;
            sqlType = SQL_BIGINT;
            // 19 is the number of digits in the largest signed 64-bit value.
            size = 19;
            indicator = sizeof number;
            break;
        }
        case QMetaType::Double:
        case QMetaType::Float: {
            const double number = value.toDouble();
            buffer = QByteArray(reinterpret_cast<const char *>(&number), sizeof number);
            cType = SQL_C_DOUBLE;
            sqlType = SQL_DOUBLE;
            size = 15;
            indicator = sizeof number;
            break;
        }
        // Every other type, bool and date types included, goes through QVariant::toString and is
        // bound as text.
        default: {
            const QString text = value.toString();
            if (dbc.narrowIsUtf8()) {
                buffer = text.toUtf8();
                cType = SQL_C_CHAR;
                sqlType = SQL_VARCHAR;
            } else {
                buffer = QByteArray(reinterpret_cast<const char *>(text.utf16()),
                                    text.size() * qsizetype(sizeof(char16_t)));
                cType = SQL_C_WCHAR;
                sqlType = SQL_WVARCHAR;
            }
            // The indicator is taken before the terminator is appended, so it counts only the text
            // bytes: "héllo" in UTF-8 gives 6, while its size below is 5 characters.
            indicator = SQLLEN(buffer.size());
            // The column size counts characters and is at least 1, so an empty string is bound
            // with size 1 and indicator 0.
            size = SQLULEN(std::max<qsizetype>(text.size(), 1));
            buffer.append(4, '\0'); // a terminator too, for drivers that look for one
            break;
        }
        }
        // The buffer length passed here includes the 4 terminator bytes. The pointers stay valid
        // because the vectors were sized before the loop and are not resized inside it.
        const SQLRETURN rc =
            SQLBindParameter(stmt, SQLUSMALLINT(i + 1), SQL_PARAM_INPUT, cType, sqlType, size,
                             digits, buffer.data(), SQLLEN(buffer.size()), &indicator);
        if (!SQL_SUCCEEDED(rc))
            return rc;
    }
    return SQL_SUCCESS;
}

SQLRETURN execDirect(SQLHSTMT stmt, const Dbc &dbc, const QString &sql)
{
    // The narrow call is given an explicit byte length. The wide call uses SQL_NTS and relies on
    // the terminator that QString::utf16 provides.
    if (dbc.narrowIsUtf8()) {
        QByteArray text = sql.toUtf8();
        return SQLExecDirect(stmt, reinterpret_cast<SQLCHAR *>(text.data()),
                             SQLINTEGER(text.size()));
    }
    return SQLExecDirectW(stmt, const_cast<SQLWCHAR *>(wide(sql)), SQL_NTS);
}

Dbc::~Dbc()
{
    // A handle set to null by a failed connect skips all disconnect work.
    if (m_dbc != SQL_NULL_HDBC) {
        // A transaction still open is undone: some drivers refuse to disconnect otherwise.
        SQLEndTran(SQL_HANDLE_DBC, m_dbc, SQL_ROLLBACK);
        SQLDisconnect(m_dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
    }
}

QList<ConnectionPair> splitConnectionString(const QString &text)
{
    // Traced on "DSN=x; PWD={a;b}}c};UID=u", this yields DSN "x", PWD "{a;b}}c}" and UID "u".
    QList<ConnectionPair> pairs;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype eq = text.indexOf(QLatin1Char('='), i);
        const qsizetype semi = text.indexOf(QLatin1Char(';'), i);
        // A segment with no '=' before its next ';' is skipped whole, and so is trailing text that
        // has no '=' at all.
        if (eq < 0 || (semi >= 0 && semi < eq)) {
            i = semi < 0 ? text.size() : semi + 1;
            continue;
        }
        ConnectionPair pair;
        pair.key = text.mid(i, eq - i).trimmed();
        qsizetype j = eq + 1;
        while (j < text.size() && text.at(j).isSpace())
            ++j;
        // In a braced value, "}}" stands for a literal brace and the first single "}" closes the
        // value. With no closing brace, the value runs to the end of the text.
        if (j < text.size() && text.at(j) == QLatin1Char('{')) {
            qsizetype k = j + 1;
            while (k < text.size()) {
                if (text.at(k) == QLatin1Char('}')) {
                    if (k + 1 < text.size() && text.at(k + 1) == QLatin1Char('}')) {
                        k += 2;
                        continue;
                    }
                    break;
                }
                ++k;
            }
            pair.value = text.mid(j, k + 1 - j);
            // The next ';' is searched for from the closing brace, so any text between that brace
            // and the ';' is dropped.
            i = text.indexOf(QLatin1Char(';'), k);
        } else {
            i = text.indexOf(QLatin1Char(';'), j);
            pair.value = text.mid(j, (i < 0 ? text.size() : i) - j).trimmed();
        }
        i = i < 0 ? text.size() : i + 1;
        // Pairs with an empty key, as in "=v", are discarded.
        if (!pair.key.isEmpty())
            pairs << pair;
    }
    return pairs;
}

QString unbrace(const QString &value)
{
    // For example, "{a;b}}c}" becomes "a;b}c". A value lacking either outer brace is returned
    // unchanged.
    if (value.startsWith(QLatin1Char('{')) && value.endsWith(QLatin1Char('}')))
        return value.mid(1, value.size() - 2).replace(QLatin1String("}}"), QLatin1String("}"));
    return value;
}

QString profileValue(const QString &section, const char *key, const char *file)
{
    char buffer[2048] = {};
    const int length = SQLGetPrivateProfileString(section.toLocal8Bit().constData(), key, "",
                                                  buffer, int(sizeof buffer), file);
    // The returned length is clamped to the buffer, less its terminator, before the bytes are
    // decoded from the local 8-bit encoding.
    return length > 0 ? QString::fromLocal8Bit(buffer, std::min<int>(length, sizeof buffer - 1))
                      : QString();
}

namespace {

// The first pair whose key matches, ignoring case, wins, and its value is returned unbraced.
QString valueOf(const QList<ConnectionPair> &pairs, QLatin1String key)
{
    for (const ConnectionPair &pair : pairs) {
        if (pair.key.compare(key, Qt::CaseInsensitive) == 0)
            return unbrace(pair.value);
    }
    return QString();
}

// A key counts as present even when its value is empty, which valueOf cannot tell apart from a
// missing key.
bool hasKey(const QList<ConnectionPair> &pairs, QLatin1String key)
{
    for (const ConnectionPair &pair : pairs) {
        if (pair.key.compare(key, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The file name of the driver library behind a driver name or path.
QString driverLibrary(const QString &driver)
{
    // A value containing '/' is taken as a library path. Any other value is looked up as a driver
    // section in ODBCINST.INI.
    if (driver.contains(QLatin1Char('/')))
        return QFileInfo(driver).fileName();
    return QFileInfo(profileValue(driver, "Driver", "ODBCINST.INI")).fileName();
}

QString braced(const QString &value)
{
    // A value is braced only when it holds ';', a brace, or leading or trailing whitespace: "a}b"
    // becomes "{a}}b}", while "abc" stays as it is.
    if (!value.contains(QLatin1Char(';')) && !value.contains(QLatin1Char('{')) &&
        !value.contains(QLatin1Char('}')) && value.trimmed() == value)
        return value;
    QString escaped = value;
    escaped.replace(QLatin1String("}"), QLatin1String("}}"));
    return QLatin1Char('{') + escaped + QLatin1Char('}');
}

} // namespace

QString resolveConnectionString(const QString &userString, const QString &user,
                                const QString &password, DbError *error)
{
    QString text = userString.trimmed();
    if (text.isEmpty()) {
        *error = DbError(DbError::ConnectFailed, QStringLiteral("No connection string was given."));
        return QString();
    }
    // A string with no '=' is read as a data source name, so "Sales" becomes "DSN=Sales".
    if (!text.contains(QLatin1Char('=')))
        text = QLatin1String("DSN=") + braced(text);

    QList<ConnectionPair> pairs = splitConnectionString(text);
    const QString provider = valueOf(pairs, QLatin1String("Provider"));
    // A Jet provider string is replaced entirely by a SQLite3 driver string on the same Data
    // Source path, which must name an existing file.
    if (provider.startsWith(QLatin1String("Microsoft.Jet.OLEDB"), Qt::CaseInsensitive)) {
        const QString path = valueOf(pairs, QLatin1String("Data Source"));
        if (!QFileInfo(path).isFile()) {
            *error = DbError(DbError::ConnectFailed,
                             QStringLiteral("Could not find file '%1'.").arg(path));
            return QString();
        }
        // Access files come here as their SQLite mirror; a SQLite file named as an Access file
        // opens directly.
        text = QLatin1String("DRIVER=SQLite3;Database=") + braced(path);
        pairs = splitConnectionString(text);
    }

    QString library;
    QString dsn;
    // DRIVER takes precedence over DSN. When DRIVER is present, dsn stays empty and the profile is
    // never consulted.
    if (hasKey(pairs, QLatin1String("DRIVER"))) {
        library = driverLibrary(valueOf(pairs, QLatin1String("DRIVER")));
    } else {
        dsn = valueOf(pairs, QLatin1String("DSN"));
        if (!dsn.isEmpty())
            library = driverLibrary(profileValue(dsn, "Driver", "ODBC.INI"));
    }
    // A key counts as set by the user if it appears in the string or in the data source's ODBC.INI
    // section. In either case the defaults below leave it alone.
    const auto setByUser = [&](const char *key) {
        return hasKey(pairs, QLatin1String(key)) ||
               (!dsn.isEmpty() && !profileValue(dsn, key, "ODBC.INI").isEmpty());
    };
    // A ';' is added first so that the keys appended below start a new pair.
    if (!text.endsWith(QLatin1Char(';')))
        text += QLatin1Char(';');
    if (library.contains(QLatin1String("sqlite3odbc")) && !setByUser("StepAPI"))
        text += QLatin1String("StepAPI=1;");
    // With the psqlodbc driver, results are fetched through a cursor 1000 rows at a time unless
    // the user chose otherwise.
    if (library.contains(QLatin1String("psqlodbc")) && !setByUser("UseDeclareFetch")) {
        text += QLatin1String("UseDeclareFetch=1;");
        if (!setByUser("Fetch"))
            text += QLatin1String("Fetch=1000;");
    }
    // A password is appended only together with a user name, and each value is braced where it
    // needs it.
    if (!user.isEmpty()) {
        text += QLatin1String("UID=") + braced(user) + QLatin1Char(';');
        if (!password.isEmpty())
            text += QLatin1String("PWD=") + braced(password) + QLatin1Char(';');
    }
    return text;
}

// Returns false when the string names neither a DRIVER nor a DSN.
bool isSqliteDriver(const QString &resolved)
{
    const QList<ConnectionPair> pairs = splitConnectionString(resolved);
    QString driver;
    if (hasKey(pairs, QLatin1String("DRIVER"))) {
        driver = valueOf(pairs, QLatin1String("DRIVER"));
    } else {
        const QString dsn = valueOf(pairs, QLatin1String("DSN"));
        if (dsn.isEmpty())
            return false;
        driver = profileValue(dsn, "Driver", "ODBC.INI");
    }
    // The name the driver is registered under is enough: it is not needed to be installed.
    return driver.compare(QLatin1String("SQLite3"), Qt::CaseInsensitive) == 0 ||
           driverLibrary(driver).contains(QLatin1String("sqlite3odbc"));
}

int typeNumber(SQLSMALLINT sqlType, bool isUnsigned)
{
    // Only the integer types give a different number when unsigned. SQL_REAL has its own number,
    // apart from FLOAT and DOUBLE.
    switch (sqlType) {
    case SQL_CHAR:
        return 129;
    case SQL_VARCHAR:
        return 200;
    case SQL_LONGVARCHAR:
        return 201;
    case SQL_WCHAR:
        return 130;
    case SQL_WVARCHAR:
        return 202;
    case SQL_WLONGVARCHAR:
        return 203;
    case SQL_DECIMAL:
    case SQL_NUMERIC:
        return 131;
    case SQL_SMALLINT:
        return isUnsigned ? 18 : 2;
    case SQL_INTEGER:
        return isUnsigned ? 19 : 3;
    case SQL_TINYINT:
        return isUnsigned ? 17 : 16;
    case SQL_BIGINT:
        return isUnsigned ? 21 : 20;
    case SQL_REAL:
        return 4;
    case SQL_FLOAT:
    case SQL_DOUBLE:
        return 5;
    case SQL_BIT:
        return 11;
    case SQL_DATE:
    case SQL_TYPE_DATE:
        return 133;
    case SQL_TIME:
    case SQL_TYPE_TIME:
        return 134;
    case SQL_TIMESTAMP:
    case SQL_TYPE_TIMESTAMP:
        return 135;
    case SQL_BINARY:
        return 128;
    case SQL_VARBINARY:
        return 204;
    case SQL_LONGVARBINARY:
        return 205;
    case SQL_GUID:
        return 72;
    default:
        return 200; // driver-specific types are read as text
    }
}

} // namespace DbAccess::Odbc
