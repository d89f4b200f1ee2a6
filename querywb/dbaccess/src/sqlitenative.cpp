/*
 * Runs SQL texts directly on a SQLite database, in the form the ODBC run gives them. It parses
 * connection strings, maps sqlite codes to errors, and turns declared types into ODBC types and
 * column descriptions. Database wraps one sqlite3 connection and its busy and progress handlers.
 * Run::work(), on the worker thread, prepares each statement of the text in turn and reads each
 * result into blocks queued in ready under the shared mutex. It waits in waitForNext() before the
 * next result, and finish() posts the final error. Cancels and the time-out reach a running step
 * through the handlers, which find their run through a thread-local pointer.
 */
#include "sqlitenative_p.h"

#include "odbc_p.h"
#include "tavologging.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

#include <sqlite3.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>

namespace DbAccess::SqliteNative {

namespace {

// The same block sizes as the ODBC run, so a reader sees the same rhythm from either.
constexpr int kFirstBlockRows = 1024;
// Later blocks are larger; each block also stops at kBlockDataBytes of cell data.
constexpr int kRowsPerBlock = 4096;
constexpr size_t kBlockDataBytes = 64 * 1024 * 1024;
// The worker pauses while this many blocks wait unread in ready.
constexpr size_t kBlocksAhead = 4;
// Virtual-machine steps between two looks at the cancel flag and the deadline: some
// microseconds of work.
constexpr int kProgressSteps = 1000;

// The source that every error of this layer carries.
const QString kSource = QStringLiteral("SQLite");

// The run whose statement this thread steps. sqlite calls its progress and busy handlers on the
// stepping thread, so this tells them which run to ask, whatever else runs on the connection.
thread_local Run *t_currentRun = nullptr;

// Trimmed and compared without regard to case: " Yes " and "ON" are true, while "2" and an empty
// value are false.
bool isTrue(const QString &value)
{
    const QString v = value.trimmed().toLower();
    return v == QLatin1String("1") || v == QLatin1String("yes") || v == QLatin1String("true") ||
           v == QLatin1String("on");
}

QString utf8(const char *text)
{
    // A null C string gives a null QString.
    return text ? QString::fromUtf8(text) : QString();
}

// ODBC type, column size and decimal digits of a schema column's declared type: the registered
// function tavolo_sqltype(declared, part), part 0, 1 or 2, used by the schema statements.
void sqlTypeFunction(sqlite3_context *context, int, sqlite3_value **values)
{
    // A column without a declared type gives null text here, which declaredType() takes as
    // VARCHAR.
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(values[0]));
    const DeclaredType type = declaredType(utf8(text));
    // Part 0 gives the type, part 1 the size, and any other part the digits.
    switch (sqlite3_value_int(values[1])) {
    case 0:
        sqlite3_result_int(context, type.sqlType);
        break;
    case 1:
        sqlite3_result_int64(context, sqlite3_int64(type.size));
        break;
    default:
        sqlite3_result_int(context, type.digits);
        break;
    }
}

// Whether a statement is one that changes rows: INSERT, UPDATE, DELETE or REPLACE, after blanks
// and comments.
bool isChange(const char *sql)
{
    // Skips blanks, line comments and block comments, in any order, until the first word.
    const char *p = sql;
    for (;;) {
        while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')
            ++p;
        if (p[0] == '-' && p[1] == '-') {
            while (*p && *p != '\n')
                ++p;
        } else if (p[0] == '/' && p[1] == '*') {
            // An unclosed block comment runs to the end of the text, which then matches no
            // keyword.
            const char *close = std::strstr(p + 2, "*/");
            p = close ? close + 2 : p + std::strlen(p);
        } else {
            break;
        }
    }
    // A prefix compare that ignores case: "insert into t" and "Replace into t" both count.
    for (const char *word : {"INSERT", "UPDATE", "DELETE", "REPLACE"}) {
        if (qstrnicmp(p, word, std::strlen(word)) == 0)
            return true;
    }
    return false;
}

// An SQL string literal.
QString literal(const QString &text)
{
    // Single quotes are doubled, so it's becomes 'it''s'.
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

} // namespace

// ---------------------------------------------------------------------------------------------

bool parseConnectionString(const QString &connectionString, OpenOptions *options, DbError *error)
{
    const QList<Odbc::ConnectionPair> pairs = Odbc::splitConnectionString(connectionString);
    QString dsn;
    // A key of the string itself wins, compared without regard to case and with its braces
    // removed. Otherwise the DSN's profile in ODBC.INI is asked.
    const auto value = [&](const char *key) -> QString {
        for (const Odbc::ConnectionPair &p : pairs) {
            if (p.key.compare(QLatin1String(key), Qt::CaseInsensitive) == 0)
                return Odbc::unbrace(p.value);
        }
        // While the DSN itself is being looked up, dsn is still empty, so that lookup has no
        // profile to fall back on.
        return dsn.isEmpty() ? QString() : Odbc::profileValue(dsn, key, "ODBC.INI");
    };
    dsn = value("DSN");
    // A string without '=' is taken whole as a DSN name; every option is then read from that
    // profile.
    if (!connectionString.contains(QLatin1Char('=')))
        dsn = connectionString.trimmed();
    *options = OpenOptions();
    options->database = value("Database");
    // The database name is the one required option.
    if (options->database.isEmpty()) {
        *error = DbError(DbError::ConnectFailed, QStringLiteral("No database file is named."),
                         kSource, QStringLiteral("08001"));
        return false;
    }
    // In milliseconds. A negative or non-numeric value keeps the default in OpenOptions.
    const QString timeout = value("Timeout");
    bool ok = false;
    const int ms = timeout.toInt(&ok);
    if (ok && ms >= 0)
        options->busyTimeoutMs = ms;
    options->readOnly = isTrue(value("ReadOnly"));
    // Files are created unless NoCreat is true.
    options->create = !isTrue(value("NoCreat"));
    options->foreignKeys = isTrue(value("FKSupport"));
    // A file: URI with mode=ro makes readOnly true, so the open flags do not ask for writing.
    if (options->database.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        const QUrl url(options->database);
        if (QUrlQuery(url).queryItemValue(QStringLiteral("mode")) == QLatin1String("ro"))
            options->readOnly = true;
    }
    return true;
}

QString sqlState(int resultCode)
{
    // The SQLite3 driver reports what sqlite refuses as HY000 with sqlite's code as the native
    // error, whatever the cause (a missing table, a syntax error, a constraint): the layer and
    // its callers tell causes apart by that code, so the state stays the driver's. Only what the
    // layer itself decides has a state of its own.
    switch (resultCode & 0xff) {
    // Extended codes are masked to their primary code first, so, for example, every kind of
    // interrupt maps to HY008.
    case SQLITE_INTERRUPT:
        return QStringLiteral("HY008");
    case SQLITE_CANTOPEN:
    case SQLITE_NOTADB:
        return QStringLiteral("08001");
    case SQLITE_NOMEM:
        return QStringLiteral("HY001");
    default:
        return QStringLiteral("HY000");
    }
}

DbError makeError(int resultCode, const QString &message, DbError::Kind kind)
{
    // The native error is always the primary code, whatever extended code the call returned.
    const int primary = resultCode & 0xff;
    // An interrupt is always reported as a cancel, whatever kind the caller passed.
    if (primary == SQLITE_INTERRUPT)
        kind = DbError::Cancelled;
    return DbError(kind, message, kSource, sqlState(primary), primary);
}

DeclaredType declaredType(const QString &declared)
{
    // Lower-cased Latin-1 bytes are tested by prefix, and the order of the tests matters.
    const QByteArray p = declared.toLower().toLatin1();
    const auto starts = [&p](const char *prefix) { return p.startsWith(prefix); };
    DeclaredType t;
    t.sqlType = SQL_VARCHAR;
    // "inter" comes before "int", so "interval" stays VARCHAR while "integer" (i-n-t-e-g) is an
    // integer. An empty declaration is VARCHAR as well.
    if (p.isEmpty() || starts("inter")) {
    } else if (starts("int") || starts("mediumint")) {
        t.sqlType = SQL_INTEGER;
    } else if (starts("numeric")) {
        t.sqlType = SQL_DOUBLE;
    } else if (starts("tinyint")) {
        t.sqlType = SQL_TINYINT;
    } else if (starts("smallint")) {
        t.sqlType = SQL_SMALLINT;
    } else if (starts("float") || starts("double") || starts("real")) {
        t.sqlType = SQL_DOUBLE;
    } else if (starts("timestamp") || starts("datetime")) {
        t.sqlType = SQL_TYPE_TIMESTAMP;
    } else if (starts("time")) {
        t.sqlType = SQL_TYPE_TIME;
    } else if (starts("date")) {
        t.sqlType = SQL_TYPE_DATE;
    } else if (starts("text") || starts("memo") || starts("longvarchar")) {
        t.sqlType = SQL_LONGVARCHAR;
    } else if (starts("bool") || starts("bit")) {
        t.sqlType = SQL_BIT;
    } else if (starts("bigint")) {
        t.sqlType = SQL_BIGINT;
    } else if (starts("blob") || starts("binary") || starts("varbinary") || starts("bytea") ||
               starts("tinyblob") || starts("mediumblob")) {
        t.sqlType = SQL_BINARY;
    } else if (starts("longbinary") || starts("longvarbinary") || starts("longblob")) {
        t.sqlType = SQL_LONGVARBINARY;
    } else if (starts("char") || starts("nchar")) {
        t.sqlType = SQL_VARCHAR;
    }
    // m is the column size and d the digits for each type, before any size written in the
    // declaration.
    int m = 0, d = 0;
    switch (t.sqlType) {
    case SQL_INTEGER:
        m = 10, d = 9;
        break;
    case SQL_TINYINT:
        m = 4, d = 3;
        break;
    case SQL_SMALLINT:
        m = 6, d = 5;
        break;
    case SQL_DOUBLE:
        m = 54, d = 53;
        break;
    case SQL_VARCHAR:
        m = 255, d = 0;
        break;
    case SQL_TYPE_DATE:
        m = 10, d = 0;
        break;
    case SQL_TYPE_TIME:
        m = 8, d = 0;
        break;
    case SQL_TYPE_TIMESTAMP:
        m = 32, d = 3;
        break;
    case SQL_LONGVARCHAR:
        m = 65536, d = 0;
        break;
    case SQL_BINARY:
        m = 255, d = 0;
        break;
    case SQL_LONGVARBINARY:
        m = 65536, d = 0;
        break;
    case SQL_BIT:
        m = 1, d = 1;
        break;
    case SQL_BIGINT:
        m = 20, d = 19;
        break;
    }
    // "varchar(20)", "numeric(10,2)": the driver takes the size, and the digits, from them.
    static const QRegularExpression sized(
        QStringLiteral(R"(^[^(]*\(\s*(\d+)\s*(?:,\s*(\d+)\s*)?\))"));
    const QRegularExpressionMatch match = sized.match(declared);
    // "numeric(10,2)" gives m 10 and d 2, and "varchar(20)" gives m and d 20. "timestamp(6)" sets
    // only d to 6, so the size stays 32.
    if (m != 0 && match.hasMatch()) {
        const int mm = match.captured(1).toInt();
        if (match.capturedLength(2) > 0) {
            m = mm;
            d = match.captured(2).toInt();
        } else if (t.sqlType == SQL_TYPE_TIMESTAMP) {
            d = mm;
        } else {
            m = d = mm;
        }
    }
    // A text wider than 255 is long text: "varchar(300)" becomes SQL_LONGVARCHAR with size 300.
    if (t.sqlType == SQL_VARCHAR && m > 255)
        t.sqlType = SQL_LONGVARCHAR;
    // A negative size is clamped to 0.
    t.size = SQLULEN(std::max(m, 0));
    t.digits = SQLSMALLINT(d);
    return t;
}

ColumnInfo columnInfo(const QString &name, const DeclaredType &type)
{
    // As StatementRun::describe() makes it from SQLDescribeCol.
    const SQLSMALLINT t = type.sqlType;
    const bool integer = t == SQL_INTEGER || t == SQL_SMALLINT || t == SQL_TINYINT ||
                         t == SQL_BIGINT || t == SQL_BIT;
    const bool real = t == SQL_REAL || t == SQL_FLOAT || t == SQL_DOUBLE;
    const bool binary = t == SQL_BINARY || t == SQL_VARBINARY || t == SQL_LONGVARBINARY;
    ColumnInfo col;
    col.name = name;
    col.type = Odbc::typeNumber(t, false);
    // Columns of the listed type numbers get a fixed defined size in bytes; all others take the
    // declared size.
    qint64 fixed = 0;
    switch (col.type) {
    case 2:
    case 11:
        fixed = 2;
        break;
    case 3:
    case 4:
        fixed = 4;
        break;
    case 16:
        fixed = 1;
        break;
    case 5:
    case 20:
        fixed = 8;
        break;
    case 133:
    case 134:
        fixed = 6;
        break;
    case 135:
        fixed = 16;
        break;
    }
    col.definedSize = fixed > 0 ? fixed : qint64(type.size);
    col.scale = 0; // the driver describes every column with 0 decimal digits
    // Numeric columns take their size, capped at 255, as precision, so a DOUBLE gets 54; every
    // other column gets 255.
    col.precision = integer || real ? int(std::min<SQLULEN>(type.size, 255)) : 255;
    col.attributes = 0x20; // the driver reports every column as nullable
    if (fixed > 0)
        col.attributes |= 0x10;
    if (t == SQL_LONGVARCHAR || t == SQL_LONGVARBINARY)
        col.attributes |= 0x80;
    // Integers, BIT included, are read as 64-bit numbers, reals as doubles and binary as bytes.
    // Everything else is read as text, and only the numeric types get a width.
    if (integer) {
        col.cType = SQL_C_SBIGINT;
        col.width = sizeof(qint64);
    } else if (real) {
        col.cType = SQL_C_DOUBLE;
        col.width = sizeof(double);
    } else if (binary) {
        col.cType = SQL_C_BINARY;
    } else {
        col.cType = SQL_C_CHAR;
    }
    return col;
}

// ---------------------------------------------------------------------------------------------

std::shared_ptr<Database> Database::open(const QString &connectionString, DbError *error)
{
    OpenOptions options;
    if (!parseConnectionString(connectionString, &options, error))
        return nullptr;
    return open(options, error);
}

std::shared_ptr<Database> Database::open(const OpenOptions &options, DbError *error)
{
    // Shared, because each Run keeps the database alive for as long as its statement runs.
    std::shared_ptr<Database> db(new Database);
    // FULLMUTEX serializes calls on the one connection, which the worker threads of several runs
    // may use at once. URI lets a file: name carry options.
    int flags = SQLITE_OPEN_FULLMUTEX | SQLITE_OPEN_URI;
    if (options.readOnly)
        flags |= SQLITE_OPEN_READONLY;
    else
        flags |= SQLITE_OPEN_READWRITE | (options.create ? SQLITE_OPEN_CREATE : 0);
    const QByteArray name = options.database.toUtf8();
    const int rc = sqlite3_open_v2(name.constData(), &db->m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // sqlite can leave the handle null when it runs out of memory; the message is then empty.
        const QString message = db->m_db ? utf8(sqlite3_errmsg(db->m_db)) : QString();
        *error = makeError(rc, QStringLiteral("%1 (%2)").arg(message, options.database),
                           DbError::ConnectFailed);
        return nullptr; // the destructor closes the half-open handle
    }
    // Primary result codes only; makeError() masks them in any case.
    sqlite3_extended_result_codes(db->m_db, 0);
    db->m_busyTimeoutMs = options.busyTimeoutMs;
    // The busy handler gets this Database for its time-out. The progress handler gets nothing,
    // because it finds its run through t_currentRun.
    sqlite3_busy_handler(db->m_db, &Database::busy, db.get());
    sqlite3_progress_handler(db->m_db, kProgressSteps, &Database::progress, nullptr);
    // The mode the file was actually opened in: a write-protected file asked for read-write opens
    // read-only.
    db->m_readOnly = sqlite3_db_readonly(db->m_db, "main") == 1;
    // The function that the column schema statement calls for types, sizes and digits.
    sqlite3_create_function_v2(db->m_db, "tavolo_sqltype", 2,
                               SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                               &sqlTypeFunction, nullptr, nullptr, nullptr);
    // A file that is no database opens without complaint; the first read finds out.
    DbError check;
    // A file that is not a database fails here with NOTADB, which becomes ConnectFailed with state
    // 08001.
    if (!db->exec(QStringLiteral("SELECT count(*) FROM sqlite_schema"), &check,
                  DbError::ConnectFailed)) {
        *error = check;
        return nullptr;
    }
    // Best effort, as the driver does.
    if (options.foreignKeys && !db->exec(QStringLiteral("PRAGMA foreign_keys = ON"), &check))
        qCWarning(tavolo::lcTavolo, "foreign keys not switched on: %s",
                  qUtf8Printable(check.Description()));
    return db;
}

Database::~Database()
{
    // close_v2 defers the close until every statement is finalized, so a Run that still holds one
    // does not break it.
    if (m_db)
        sqlite3_close_v2(m_db);
}

bool Database::exec(const QString &sql, DbError *error, DbError::Kind kind)
{
    char *message = nullptr;
    // sqlite3_exec runs every statement in the text. Its message is allocated by sqlite and freed
    // below; sqlite3_errmsg fills in when there is none.
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &message);
    if (rc == SQLITE_OK)
        return true;
    *error = makeError(rc, message ? utf8(message) : utf8(sqlite3_errmsg(m_db)), kind);
    sqlite3_free(message);
    return false;
}

bool Database::inTransaction() const
{
    // Autocommit is off only inside an explicit transaction.
    return sqlite3_get_autocommit(m_db) == 0;
}

bool Database::beginTransaction(DbError *error)
{
    return exec(QStringLiteral("BEGIN"), error, DbError::Transaction);
}

bool Database::commitTransaction(DbError *error)
{
    // Checked first, so a COMMIT without a transaction gets this layer's own message.
    if (!inTransaction()) {
        *error = DbError(DbError::Transaction, QStringLiteral("No transaction is open."), kSource);
        return false;
    }
    return exec(QStringLiteral("COMMIT"), error, DbError::Transaction);
}

bool Database::rollbackTransaction(DbError *error)
{
    if (!inTransaction()) {
        *error = DbError(DbError::Transaction, QStringLiteral("No transaction is open."), kSource);
        return false;
    }
    return exec(QStringLiteral("ROLLBACK"), error, DbError::Transaction);
}

void Database::interrupt()
{
    // Stops every statement running on the connection, not only one run's.
    sqlite3_interrupt(m_db);
}

int Database::progress(void *)
{
    // Called on the stepping thread. A thread stepping with no run set, as exec() does, is never
    // stopped here.
    return t_currentRun && t_currentRun->shouldStop() ? 1 : 0;
}

// The busy time-out of sqlite3_busy_timeout(), in steps of 10 ms, that also gives up when the
// run waiting is cancelled: a cancel must not wait out another connection's transaction.
int Database::busy(void *self, int count)
{
    const auto *db = static_cast<const Database *>(self);
    constexpr int kStepMs = 10;
    // count is the number of earlier calls for this lock. With 5000 ms the handler gives up after
    // 500 waits, and with 0 at the very first call.
    if (qint64(count) * kStepMs >= db->m_busyTimeoutMs)
        return 0;
    // A cancelled or late run gives up at once, and sqlite then returns BUSY.
    if (t_currentRun && t_currentRun->shouldStop())
        return 0;
    sqlite3_sleep(kStepMs);
    return 1;
}

// ---------------------------------------------------------------------------------------------

std::shared_ptr<Run> Run::create(std::shared_ptr<Database> db, const QString &sql,
                                 const QList<QVariant> &parameters, int timeoutSeconds)
{
    std::shared_ptr<Run> run(new Run);
    run->db = std::move(db);
    // m_tail points into m_text, which must not change while statements are prepared from it.
    run->m_text = sql.toUtf8();
    run->m_tail = run->m_text.constData();
    run->m_parameters = parameters;
    // A negative time-out becomes 0, and 0 sets no deadline.
    run->timeoutSeconds = std::max(0, timeoutSeconds);
    return run;
}

Run::~Run()
{
    if (m_stmt)
        sqlite3_finalize(m_stmt);
}

bool Run::shouldStop()
{
    // Atomic flags that the handlers read without the mutex; relaxed order is enough for a yes or
    // no.
    if (m_stop.load(std::memory_order_relaxed) || m_late.load(std::memory_order_relaxed))
        return true;
    // After the first block m_deadline is the largest time point, so this check no longer fires.
    if (timeoutSeconds > 0 && std::chrono::steady_clock::now() >= m_deadline) {
        // The command time-out covers the execution, up to the first rows, as on the ODBC side.
        std::lock_guard lock(mutex);
        // executed is shared with the set, hence the lock. Once it is set, the time-out has passed
        // its point.
        if (!executed) {
            m_late = true;
            return true;
        }
    }
    return false;
}

void Run::work()
{
    // The time-out counts from the moment the worker starts, not from Open().
    m_deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    // Lets the progress and busy handlers on this thread find this run.
    t_currentRun = this;
    DbError failure;
    bool more = false;
    {
        std::lock_guard lock(mutex);
        // A cancel that arrived before the worker started ends the run as cancelled, because
        // m_stop is already set.
        if (cancelRequested)
            failure = stepError(SQLITE_INTERRUPT);
    }
    if (!failure.isError()) {
        more = prepareNext(&failure);
        // A text of only blanks and comments executes nothing, and its row count is unknown.
        if (!more && !failure.isError()) { // an empty text: a result with nothing in it
            std::lock_guard lock(mutex);
            rowCount = -1;
        }
    }
    // The next statement is prepared before the wait, so the set learns only of a result that
    // exists. The worker then waits in waitForNext() and ends when that returns false.
    while (more && readResult(&failure)) {
        more = prepareNext(&failure);
        if (!more || !waitForNext())
            break;
    }
    // Cleared before finish(), so no handler on this thread refers to the run afterwards.
    t_currentRun = nullptr;
    finish(failure);
}

bool Run::prepareNext(DbError *failure)
{
    // The previous statement is finalized before the next is prepared.
    if (m_stmt) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
    }
    m_prepareFailure = DbError();
    const char *end = m_text.constData() + m_text.size();
    // Each call prepares one statement from m_tail. A null m_tail, after a prepare failure, ends
    // the text.
    while (m_tail && m_tail < end) {
        const char *tail = nullptr;
        const int rc = sqlite3_prepare_v2(db->handle(), m_tail, int(end - m_tail), &m_stmt, &tail);
        // The failure is held for readResult() and reported as this statement's result, with true
        // so that the loop reads it.
        if (rc != SQLITE_OK) {
            // The failure belongs to this statement's result; the rest of the text is not run.
            m_prepareFailure = stepError(rc);
            m_tail = nullptr;
            if (m_stmt) {
                sqlite3_finalize(m_stmt);
                m_stmt = nullptr;
            }
            return true;
        }
        m_tail = tail;
        // "SELECT 1; -- end" yields one statement, and then a null one for the comment, which ends
        // the loop with false.
        if (m_stmt) // null for a text of blanks and comments
            return bindParameters(failure);
    }
    return false;
}

bool Run::bindParameters(DbError *failure)
{
    // m_nextParameter carries over from statement to statement, so with values [1, 2] "UPDATE t
    // SET a = ?; SELECT ?" binds 1 in the first statement and 2 in the second. Markers beyond the
    // values stay unbound, which sqlite reads as NULL.
    const int count = sqlite3_bind_parameter_count(m_stmt);
    for (int i = 1; i <= count && m_nextParameter < m_parameters.size(); ++i) {
        const QVariant &value = m_parameters.at(m_nextParameter++);
        int rc = SQLITE_OK;
        // A null QVariant binds NULL whatever its type.
        switch (value.isNull() ? QMetaType::UnknownType : value.typeId()) {
        case QMetaType::UnknownType:
            rc = sqlite3_bind_null(m_stmt, i);
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::Long:
        case QMetaType::Short:
            rc = sqlite3_bind_int64(m_stmt, i, value.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(m_stmt, i, value.toDouble());
            break;
        // Any other type, Bool and ULongLong among them, binds as its text.
        default: {
            const QByteArray text = value.toString().toUtf8();
            // SQLITE_TRANSIENT makes sqlite copy the bytes, so the local text may go once the call
            // returns.
            rc = sqlite3_bind_text64(m_stmt, i, text.constData(), sqlite3_uint64(text.size()),
                                     SQLITE_TRANSIENT, SQLITE_UTF8);
            break;
        }
        }
        if (rc != SQLITE_OK) {
            *failure = stepError(rc);
            return false;
        }
    }
    return true;
}

DbError Run::stepError(int rc) const
{
    // A statement stopped by its run fails as interrupted, or as busy when it was waiting for a
    // lock: either way it is the run's time-out or cancel that the caller hears of.
    if ((rc & 0xff) == SQLITE_INTERRUPT || m_late || m_stop) {
        // A time-out wins over a cancel when both flags are set.
        if (m_late)
            return DbError(DbError::Timeout,
                           QStringLiteral("Query timeout expired after %1 s.").arg(timeoutSeconds),
                           kSource, QStringLiteral("HYT00"), 0);
        return DbError(DbError::Cancelled, QStringLiteral("Operation cancelled."), kSource,
                       QStringLiteral("HY008"), 0);
    }
    // Otherwise the result is sqlite's own message with its primary code as the native error.
    return makeError(rc, utf8(sqlite3_errmsg(db->handle())), DbError::StatementFailed);
}

void Run::describe()
{
    const int count = sqlite3_column_count(m_stmt);
    columns.clear();
    columns.reserve(size_t(count));
    for (int c = 0; c < count; ++c) {
        // A column without a declared type (an expression, a pragma's) is text to the driver,
        // numbers included.
        const DeclaredType type = declaredType(utf8(sqlite3_column_decltype(m_stmt, c)));
        const QString name = utf8(sqlite3_column_name(m_stmt, c));
        // Renames are keyed by the upper-cased column name; an unmatched name stays as sqlite
        // gives it.
        columns.push_back(columnInfo(renames.value(name.toUpper(), name), type));
    }
}

bool Run::readResult(DbError *failure)
{
    // A statement that failed to prepare fails as its own result.
    if (m_prepareFailure.isError()) {
        *failure = m_prepareFailure;
        return false;
    }
    // The total before the step tells whether this statement changed anything.
    const sqlite3_int64 before = sqlite3_total_changes64(db->handle());
    // The first step executes the statement; for a query it also brings the first row.
    int rc = sqlite3_step(m_stmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        *failure = stepError(rc);
        return false;
    }
    const int count = sqlite3_column_count(m_stmt);
    if (count == 0) {
        // A change, or a statement without rows. sqlite keeps the count of the last change
        // until the next one, so a statement that changes no rows (CREATE, DROP) would report
        // that one's; it counts 0, as with the driver.
        const bool touched = sqlite3_total_changes64(db->handle()) != before;
        // CREATE TABLE changes nothing and is no DML, so it counts 0. An UPDATE that matches
        // nothing is DML, and sqlite3_changes64 gives 0 for it.
        const bool dml = sqlite3_stmt_readonly(m_stmt) == 0 && isChange(sqlite3_sql(m_stmt));
        std::lock_guard lock(mutex);
        rowCount = touched || dml ? qint64(sqlite3_changes64(db->handle())) : 0;
        return true;
    }
    describe();
    // Each column's C type, cached for packRow().
    m_storage.assign(columns.size(), 0);
    for (size_t c = 0; c < columns.size(); ++c)
        m_storage[c] = columns[c].cType;
    {
        std::lock_guard lock(mutex);
        // Set even when the result has no rows.
        hasRowSet = true;
    }
    m_blocksFilled = 0;
    // A query without rows is done at its first step. Its one block stays empty and is not queued,
    // so the set opens with no current block and Eof() is true at once.
    bool atEnd = rc == SQLITE_DONE;
    std::unique_ptr<RowBlock> block;
    while (true) {
        {
            std::lock_guard lock(mutex);
            // Checked before each block, so a cancel also stops a result that is fetching its
            // rows.
            if (cancelRequested) {
                *failure = stepError(SQLITE_INTERRUPT);
                return false;
            }
            // A skip returns success, so work() goes on to the next statement.
            if (skipRequested)
                return true;
        }
        block = takeBlock(size_t(kFirstBlockRows));
        // The first block holds 1024 rows so the first rows show soon, and later blocks 4096. Any
        // block also closes at 64 MiB of data.
        const int rows = m_blocksFilled++ == 0 ? kFirstBlockRows : kRowsPerBlock;
        // The row already stepped to is packed, then the next is stepped; DONE ends the result
        // after the row in hand.
        while (!atEnd && block->rows < rows && block->bytes() < kBlockDataBytes) {
            packRow(block.get());
            rc = sqlite3_step(m_stmt);
            if (rc == SQLITE_DONE) {
                atEnd = true;
            } else if (rc != SQLITE_ROW) {
                *failure = stepError(rc);
                return false;
            }
        }
        // The time-out covers only the wait for the first rows, so it is lifted once they are in
        // hand.
        m_deadline = std::chrono::steady_clock::time_point::max(); // the time-out is over
        // Called outside the mutex, before the block is queued.
        readBlock(block.get());
        std::unique_lock lock(mutex);
        // An empty block is not queued and is destroyed here.
        if (block->rows > 0)
            ready.push_back(std::move(block));
        // From the first block on, settle() can take the result.
        executed = true;
        announce();
        if (atEnd)
            return true;
        // Waits while kBlocksAhead blocks are queued; taking a block, a cancel or a skip notifies
        // changed.
        changed.wait(lock, [this] {
            return ready.size() < kBlocksAhead || cancelRequested || skipRequested;
        });
    }
}

bool Run::waitForNext()
{
    // False ends the run, and work() goes on to finish().
    if (!waitForNextRequest())
        return false;
    std::lock_guard lock(mutex);
    // The next result describes its own columns, and its row count is unknown until it runs.
    columns.clear();
    rowCount = -1;
    return true;
}

// Packs the current row, each cell as the ODBC run stores it for its column: integers and reals
// as 8-byte numbers, texts as UTF-8, binary columns as their bytes. A value of another storage
// class is converted as the SQLite3 driver converts it (through sqlite's text of the value).
void Run::packRow(RowBlock *block)
{
    const size_t count = columns.size();
    const size_t needed = count * size_t(block->rows + 1);
    // Grows to at least double its size, so packing row by row costs amortised constant time. With
    // 3 columns the 1024th row needs 3072 cells.
    if (block->cells.size() < needed)
        block->cells.resize(std::max(needed, block->cells.size() * 2));
    RowBlock::Cell *cells = block->cells.data() + size_t(block->rows) * count;
    for (size_t c = 0; c < count; ++c) {
        const int i = int(c);
        RowBlock::Cell &cell = cells[c];
        const int storage = sqlite3_column_type(m_stmt, i);
        // A default Cell stands for NULL.
        if (storage == SQLITE_NULL) {
            cell = RowBlock::Cell();
            continue;
        }
        switch (m_storage[c]) {
        case SQL_C_SBIGINT: {
            qint64 v = 0;
            if (storage == SQLITE_INTEGER) {
                v = sqlite3_column_int64(m_stmt, i);
            } else {
                // strtoll on the value's text, base 0, as the driver: nothing read is NULL.
                const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, i));
                char *endp = nullptr;
                errno = 0;
                // Base 0 reads "0x10" as 16 and "12abc" as 12, while "abc" reads nothing and
                // becomes NULL.
                v = text ? std::strtoll(text, &endp, 0) : 0;
                if (!text || endp == text) {
                    cell = RowBlock::Cell();
                    continue;
                }
            }
            block->append(&cell, reinterpret_cast<const char *>(&v), sizeof v);
            break;
        }
        case SQL_C_DOUBLE: {
            double v = 0;
            // An integer in a real column converts through sqlite.
            if (storage == SQLITE_FLOAT || storage == SQLITE_INTEGER) {
                v = sqlite3_column_double(m_stmt, i);
            } else {
                const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, i));
                const int bytes = sqlite3_column_bytes(m_stmt, i);
                const char *begin = text;
                const char *end = text + bytes;
                // Leading blanks and one '+' are skipped, because from_chars accepts neither: "
                // +2.5" reads as 2.5, while "x" becomes NULL.
                while (begin < end && (*begin == ' ' || *begin == '\t'))
                    ++begin;
                if (begin < end && *begin == '+')
                    ++begin;
                const std::from_chars_result r = std::from_chars(begin, end, v);
                if (!text || r.ec == std::errc::invalid_argument) {
                    cell = RowBlock::Cell();
                    continue;
                }
            }
            block->append(&cell, reinterpret_cast<const char *>(&v), sizeof v);
            break;
        }
        case SQL_C_BINARY: {
            // A value that is not a blob contributes the bytes of its UTF-8 text.
            const void *data = storage == SQLITE_BLOB ? sqlite3_column_blob(m_stmt, i)
                                                      : sqlite3_column_text(m_stmt, i);
            const int bytes = sqlite3_column_bytes(m_stmt, i);
            // An empty blob comes as a null pointer.
            block->append(&cell, data ? static_cast<const char *>(data) : "", size_t(bytes));
            break;
        }
        default:
            if (storage == SQLITE_BLOB) {
                // The driver writes a blob read as text as an SQL literal.
                const void *data = sqlite3_column_blob(m_stmt, i);
                const QByteArray bytes(data ? static_cast<const char *>(data) : "",
                                       sqlite3_column_bytes(m_stmt, i));
                // The bytes 01 and AB become the text X'01AB'.
                const QByteArray text = "X'" + bytes.toHex().toUpper() + "'";
                block->append(&cell, text.constData(), size_t(text.size()));
            } else {
                const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, i));
                block->append(&cell, text ? text : "", size_t(sqlite3_column_bytes(m_stmt, i)));
            }
            break;
        }
    }
    // The row counts only once every cell is in place.
    ++block->rows;
}

void Run::finish(const DbError &failure)
{
    // The statement is finalized before the end is announced.
    if (m_stmt) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
    }
    std::lock_guard lock(mutex);
    // The first error stays: a later failure does not replace one already recorded.
    if (failure.isError() && !error.isError())
        error = failure;
    // Both are set, so settle() and the waits of MoveNext() and NextRecordset() all see the end.
    executed = true;
    workerDone = true;
    announce();
}

void Run::requestCancel()
{
    // Not sqlite3_interrupt(): it would stop every statement on the connection, other record
    // sets' too. The progress handler sees the flag within microseconds of work.
    m_stop = true;
    std::lock_guard lock(mutex);
    // This also wakes a worker that waits for room in ready.
    cancelRequested = true;
    changed.notify_all();
}

// ---------------------------------------------------------------------------------------------

QString schemaStatement(int schema, const QStringList &restrictions, DbError *error)
{
    // Restriction 2 is the table and restriction 3 the table types.
    const QString table = restrictions.value(2);
    // The table restriction is a search pattern, as the driver takes it.
    const QString tableFilter = table.isEmpty()
                                    ? QStringLiteral("1")
                                    : QStringLiteral("m.name LIKE %1").arg(literal(table));
    // Only real tables, not views, for the column, key and index statements.
    const QString tables =
        QStringLiteral("(SELECT name FROM sqlite_schema m WHERE type = 'table' AND %1)")
            .arg(tableFilter);
    switch (schema) {
    case 20: { // tables and views
        const QString type = restrictions.value(3).toUpper();
        QStringList types;
        // "'TABLE', 'VIEW'" gives the literals 'TABLE' and 'VIEW': each type is trimmed, stripped
        // of its quotes and upper-cased.
        for (QString t : type.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            t = t.trimmed();
            t.remove(QLatin1Char('\''));
            types << literal(t);
        }
        const QString typeFilter =
            types.isEmpty() ? QStringLiteral("1")
                            : QStringLiteral("upper(m.type) IN (%1)").arg(types.join(u','));
        return QStringLiteral("SELECT NULL AS TABLE_CAT, NULL AS TABLE_SCHEM, m.name AS "
                              "TABLE_NAME, upper(m.type) AS TABLE_TYPE, NULL AS REMARKS "
                              "FROM sqlite_schema m WHERE m.type IN ('table', 'view') AND %1 AND "
                              "%2")
            .arg(tableFilter, typeFilter);
    }
    case 16: // procedures: SQLite has none
        return QStringLiteral(
            "SELECT NULL AS PROCEDURE_CAT, NULL AS PROCEDURE_SCHEM, NULL AS PROCEDURE_NAME, "
            "NULL AS NUM_INPUT_PARAMS, NULL AS NUM_OUTPUT_PARAMS, NULL AS NUM_RESULT_SETS, "
            "NULL AS REMARKS, NULL AS PROCEDURE_TYPE WHERE 0");
    // hidden <> 1 leaves out the hidden columns of virtual tables. A default written in single
    // quotes loses them, and a missing default is the text NULL.
    case 4: // columns, with the driver's sizes: COLUMN_SIZE holds the digits of its type
        return QStringLiteral(
                   "SELECT '' AS TABLE_CAT, '' AS TABLE_SCHEM, t.name AS TABLE_NAME, c.name AS "
                   "COLUMN_NAME, tavolo_sqltype(c.type, 0) AS DATA_TYPE, c.type AS TYPE_NAME, "
                   "tavolo_sqltype(c.type, 2) AS COLUMN_SIZE, tavolo_sqltype(c.type, 1) AS "
                   "BUFFER_LENGTH, 10 AS DECIMAL_DIGITS, 0 AS NUM_PREC_RADIX, CASE c.\"notnull\" "
                   "WHEN 0 THEN 1 ELSE 0 END AS NULLABLE, NULL AS REMARKS, CASE WHEN c.dflt_value "
                   "IS NULL THEN 'NULL' WHEN c.dflt_value LIKE '''%''' THEN substr(c.dflt_value, "
                   "2, length(c.dflt_value) - 2) ELSE c.dflt_value END AS COLUMN_DEF, "
                   "tavolo_sqltype(c.type, 0) AS SQL_DATA_TYPE, NULL AS SQL_DATETIME_SUB, 16384 "
                   "AS CHAR_OCTET_LENGTH, c.cid + 1 AS ORDINAL_POSITION, CASE c.\"notnull\" WHEN "
                   "0 THEN 'YES' ELSE 'NO' END AS IS_NULLABLE FROM %1 t, "
                   "pragma_table_xinfo(t.name) c WHERE c.hidden <> 1")
            .arg(tables);
    // Only the columns of a key appear, ordered by table and by their place in the key.
    case 28: // primary keys
        return QStringLiteral("SELECT '' AS TABLE_CAT, '' AS TABLE_SCHEM, t.name AS TABLE_NAME, "
                              "c.name AS COLUMN_NAME, c.pk AS KEY_SEQ, NULL AS PK_NAME FROM %1 t, "
                              "pragma_table_info(t.name) c WHERE c.pk > 0 ORDER BY t.name, c.pk")
            .arg(tables);
    // The first part names an INTEGER PRIMARY KEY column only when the key has a single column.
    // The second lists each index's key columns, from position 1, with NON_UNIQUE 0 for a unique
    // index.
    case 12: // indexes: an INTEGER PRIMARY KEY, which has none, first, as the driver lists it
        return QStringLiteral(
                   "SELECT '' AS TABLE_CAT, '' AS TABLE_SCHEM, t.name AS TABLE_NAME, 0 AS "
                   "NON_UNIQUE, NULL AS INDEX_QUALIFIER, 'sqlite_autoindex_0' AS INDEX_NAME, 3 AS "
                   "TYPE, 1 AS ORDINAL_POSITION, c.name AS COLUMN_NAME, 'A' AS ASC_OR_DESC, NULL "
                   "AS CARDINALITY, NULL AS PAGES, NULL AS FILTER_CONDITION FROM %1 t, "
                   "pragma_table_info(t.name) c WHERE c.pk = 1 AND upper(c.type) = 'INTEGER' AND "
                   "NOT EXISTS (SELECT 1 FROM pragma_table_info(t.name) o WHERE o.pk > 1) "
                   "UNION ALL "
                   "SELECT '', '', t.name, CASE il.\"unique\" WHEN 0 THEN 1 ELSE 0 END, NULL, "
                   "il.name, 3, ix.seqno + 1, ix.name, 'A', NULL, NULL, NULL FROM %1 t, "
                   "pragma_index_list(t.name) il, pragma_index_xinfo(il.name) ix WHERE ix.key = 1")
            .arg(tables);
    // The actions are mapped by name, and any other action, such as NO ACTION, becomes 3.
    case 27: // foreign keys of the table, to the keys they refer to
        return QStringLiteral(
                   "SELECT '' AS PKTABLE_CAT, '' AS PKTABLE_SCHEM, f.\"table\" AS PKTABLE_NAME, "
                   "f.\"to\" AS PKCOLUMN_NAME, '' AS FKTABLE_CAT, '' AS FKTABLE_SCHEM, t.name "
                   "AS FKTABLE_NAME, f.\"from\" AS FKCOLUMN_NAME, f.seq + 1 AS KEY_SEQ, CASE "
                   "f.on_update WHEN 'CASCADE' THEN 0 WHEN 'RESTRICT' THEN 1 WHEN 'SET NULL' THEN "
                   "2 "
                   "WHEN 'SET DEFAULT' THEN 4 ELSE 3 END AS UPDATE_RULE, CASE f.on_delete WHEN "
                   "'CASCADE' THEN 0 WHEN 'RESTRICT' THEN 1 WHEN 'SET NULL' THEN 2 WHEN 'SET "
                   "DEFAULT' THEN 4 ELSE 3 END AS DELETE_RULE, NULL AS FK_NAME, NULL AS PK_NAME, 7 "
                   "AS DEFERRABILITY FROM %1 t, pragma_foreign_key_list(t.name) f")
            .arg(tables);
    // Any other schema number gives an empty statement and a Schema error.
    default:
        *error = DbError(DbError::Schema, QStringLiteral("Schema %1 is not supported.").arg(schema),
                         kSource);
        return QString();
    }
}

} // namespace DbAccess::SqliteNative
