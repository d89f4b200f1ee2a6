#include "statementrun_p.h"

#include <algorithm>
#include <cstring>

namespace DbAccess {

namespace {

constexpr qint64 kBoundBytes = 1024 * 1024; // bound buffer size aimed at for block fetches
constexpr int kMaxFetchRows = 1024;
constexpr int kMinFetchRows = 16;
// Rows handed to the reader at a time: the first block small, so the first rows show soon, the
// others larger, so the reader is woken less often.
constexpr int kFirstBlockRows = 1024;
constexpr int kRowsPerBlock = 4096;
constexpr size_t kBlockDataBytes = 64 * 1024 * 1024; // or fewer, when their values are long
constexpr size_t kBlocksAhead = 4;     // blocks the worker may fetch before they are read
constexpr SQLLEN kMaxCellChars = 8192; // longer cells are read again whole
// The same when fetching a row at a time, where reading a cell again costs one SQLGetData and a
// large buffer costs more: the SQLite3 driver pads every SQL_C_CHAR buffer to its full length.
constexpr SQLLEN kMaxRowCellChars = 255;
constexpr auto kCancelGrace = std::chrono::milliseconds(2500);

bool isInteger(SQLSMALLINT t)
{
    return t == SQL_INTEGER || t == SQL_SMALLINT || t == SQL_TINYINT || t == SQL_BIGINT ||
           t == SQL_BIT;
}

bool isReal(SQLSMALLINT t)
{
    return t == SQL_REAL || t == SQL_FLOAT || t == SQL_DOUBLE;
}

bool isBinary(SQLSMALLINT t)
{
    return t == SQL_BINARY || t == SQL_VARBINARY || t == SQL_LONGVARBINARY;
}

// Bytes of the terminating NUL the driver writes after a value of this C type.
SQLLEN terminatorSize(SQLSMALLINT cType)
{
    return cType == SQL_C_WCHAR ? SQLLEN(sizeof(SQLWCHAR)) : cType == SQL_C_CHAR ? 1 : 0;
}

int fixedSize(int type)
{
    switch (type) {
    case 2:
    case 18:
        return 2;
    case 3:
    case 19:
    case 4:
        return 4;
    case 16:
    case 17:
        return 1;
    case 20:
    case 21:
    case 5:
    case 6:
        return 8;
    case 11:
        return 2;
    case 133:
        return 6;
    case 134:
        return 6;
    case 135:
        return 16;
    case 72:
        return 16;
    default:
        return 0;
    }
}

} // namespace

std::shared_ptr<StatementRun> StatementRun::create(std::shared_ptr<Odbc::Dbc> dbc,
                                                   ExecuteFunction execute, int timeoutSeconds,
                                                   DbError *error)
{
    std::shared_ptr<StatementRun> run(new StatementRun);
    run->m_source = dbc->driverName().isEmpty() ? QStringLiteral("ODBC") : dbc->driverName();
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc->handle(), &run->m_stmt))) {
        *error = Odbc::diagnostics(SQL_HANDLE_DBC, dbc->handle(), DbError::StatementFailed,
                                   run->m_source);
        run->m_stmt = SQL_NULL_HSTMT;
        return nullptr;
    }
    run->dbc = std::move(dbc);
    run->m_started = std::chrono::steady_clock::now();
    run->m_execute = std::move(execute);
    run->timeoutSeconds = std::max(0, timeoutSeconds);
    if (run->timeoutSeconds > 0) {
        SQLSetStmtAttrW(run->m_stmt, SQL_ATTR_QUERY_TIMEOUT,
                        reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(run->timeoutSeconds)), 0);
    }
    return run;
}

StatementRun::~StatementRun()
{
    if (m_stmt != SQL_NULL_HSTMT)
        SQLFreeHandle(SQL_HANDLE_STMT, m_stmt);
}

void StatementRun::work()
{
    // Marked as in the driver before the cancel flag is read: a cancel that comes after the
    // read then finds the mark and reaches the driver.
    m_inDriver = true;
    {
        std::unique_lock lock(mutex);
        if (cancelRequested) {
            lock.unlock();
            m_inDriver = false;
            finish(DbError(DbError::Cancelled, QStringLiteral("Operation cancelled."), m_source,
                           QStringLiteral("HY008"), 0));
            return;
        }
    }
    SQLRETURN rc = m_execute(m_stmt, *dbc);
    m_inDriver = false;
    DbError failure;
    while (readResult(rc, &failure) && nextResult(&rc)) {
    }
    finish(failure);
}

bool StatementRun::readResult(SQLRETURN rc, DbError *failure)
{
    if (rc == SQL_NO_DATA) { // a searched UPDATE or DELETE that touched no row
        std::lock_guard lock(mutex);
        rowCount = 0;
        return true;
    }
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NEED_DATA) {
        *failure = Odbc::diagnostics(SQL_HANDLE_STMT, m_stmt, DbError::StatementFailed, m_source);
        return false;
    }
    SQLSMALLINT columnCount = 0;
    SQLNumResultCols(m_stmt, &columnCount);
    if (columnCount <= 0) {
        SQLLEN count = -1;
        if (SQL_SUCCEEDED(SQLRowCount(m_stmt, &count))) {
            std::lock_guard lock(mutex);
            rowCount = count;
        }
        return true;
    }
    SQLUSMALLINT getData = 0;
    SQLGetInfoW(dbc->handle(), SQL_GETDATA_EXTENSIONS, &getData, sizeof getData, nullptr);
    m_rowAtATime = !(getData & SQL_GD_BLOCK);
    // Such a driver keeps texts as UTF-8 and hands them out unchanged as SQL_C_CHAR, where
    // SQL_C_WCHAR costs a conversion and an allocation per cell.
    m_utf8Text = dbc->narrowIsUtf8();
    if (!describe(columnCount, failure))
        return false;
    {
        std::lock_guard lock(mutex);
        hasRowSet = true;
    }
    SQLSetStmtAttrW(m_stmt, SQL_ATTR_ROW_BIND_TYPE,
                    reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(m_rowSize)), 0);
    SQLSetStmtAttrW(m_stmt, SQL_ATTR_ROW_ARRAY_SIZE,
                    reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(m_fetchRows)), 0);
    SQLSetStmtAttrW(m_stmt, SQL_ATTR_ROWS_FETCHED_PTR, &m_fetched, 0);
    m_bound.assign(m_rowSize * size_t(m_fetchRows), 0);
    for (size_t c = 0; c < columns.size(); ++c) {
        char *base = m_bound.data() + columns[c].offset;
        SQLBindCol(m_stmt, SQLUSMALLINT(c + 1), columns[c].cType, base + sizeof(SQLLEN),
                   columns[c].width, reinterpret_cast<SQLLEN *>(base));
    }

    bool atEnd = false;
    while (!atEnd) {
        {
            std::lock_guard lock(mutex);
            if (cancelRequested)
                return false;
            if (skipRequested)
                return true;
        }
        std::unique_ptr<RowBlock> block = takeBlock(size_t(kFirstBlockRows) + size_t(m_fetchRows));
        if (!fetchBlock(block.get(), failure, &atEnd))
            return false;
        if (block->rows == 0)
            break;
        readBlock(block.get());
        std::unique_lock lock(mutex);
        ready.push_back(std::move(block));
        executed = true;
        announce();
        changed.wait(lock, [this] {
            return ready.size() < kBlocksAhead || cancelRequested || skipRequested;
        });
    }
    return true;
}

bool StatementRun::nextResult(SQLRETURN *rc)
{
    m_inDriver.store(true, std::memory_order_relaxed);
    const SQLRETURN more = SQLMoreResults(m_stmt);
    m_inDriver.store(false, std::memory_order_relaxed);
    if (more == SQL_NO_DATA)
        return false;
    if (more == SQL_ERROR) {
        // A driver without batches may not know the call: that is the end, not a failure.
        const QString state =
            Odbc::diagnostics(SQL_HANDLE_STMT, m_stmt, DbError::StatementFailed, m_source)
                .SQLState();
        if (state == QLatin1String("IM001") || state == QLatin1String("HYC00"))
            return false;
    }
    if (!waitForNextRequest())
        return false;
    SQLFreeStmt(m_stmt, SQL_UNBIND);
    columns.clear();
    m_rowSize = 0;
    m_blocksFetched = 0;
    *rc = more;
    return true;
}

bool StatementRun::describeColumn(int column, QString *name, SQLSMALLINT *sqlType, SQLULEN *size,
                                  SQLSMALLINT *digits, SQLSMALLINT *nullable)
{
    // Names are taken up to their terminator whatever length the driver reports: some count
    // bytes where characters are due, which would leave NULs behind the name.
    if (dbc->narrowIsUtf8()) {
        // The driver speaks UTF-8; through the wide call the driver manager would lose every
        // character outside the Basic Multilingual Plane.
        char text[1024] = {};
        SQLSMALLINT length = 0;
        if (!SQL_SUCCEEDED(
                SQLDescribeCol(m_stmt, SQLUSMALLINT(column), reinterpret_cast<SQLCHAR *>(text),
                               SQLSMALLINT(sizeof text), &length, sqlType, size, digits, nullable)))
            return false;
        const qsizetype bytes = qstrnlen(
            text, qMin<qsizetype>(qMax<SQLSMALLINT>(length, 0), qsizetype(sizeof text) - 1));
        *name = QString::fromUtf8(text, bytes);
        return true;
    }
    SQLWCHAR text[512] = {};
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLDescribeColW(m_stmt, SQLUSMALLINT(column), text, 512, &length, sqlType,
                                       size, digits, nullable)))
        return false;
    qsizetype chars = 0;
    const qsizetype most = qMin<qsizetype>(qMax<SQLSMALLINT>(length, 0), 511);
    while (chars < most && text[chars] != 0)
        ++chars;
    *name = Odbc::fromWide(text, chars * qsizetype(sizeof(SQLWCHAR)));
    return true;
}

bool StatementRun::describe(int columnCount, DbError *failure)
{
    columns.resize(size_t(columnCount));
    for (int c = 0; c < columnCount; ++c) {
        SQLSMALLINT sqlType = 0, digits = 0, nullable = SQL_NULLABLE_UNKNOWN;
        SQLULEN size = 0;
        QString name;
        if (!describeColumn(c + 1, &name, &sqlType, &size, &digits, &nullable)) {
            *failure =
                Odbc::diagnostics(SQL_HANDLE_STMT, m_stmt, DbError::StatementFailed, m_source);
            return false;
        }
        SQLLEN isUnsigned = SQL_FALSE;
        if (isInteger(sqlType))
            SQLColAttributeW(m_stmt, SQLUSMALLINT(c + 1), SQL_DESC_UNSIGNED, nullptr, 0, nullptr,
                             &isUnsigned);
        ColumnInfo &col = columns[size_t(c)];
        col.name = renames.value(name.toUpper(), name);
        col.type = Odbc::typeNumber(sqlType, isUnsigned == SQL_TRUE);
        const int fixed = fixedSize(col.type);
        col.definedSize = fixed > 0 ? fixed : qint64(size);
        col.scale = digits;
        col.precision = 255;
        if (isInteger(sqlType) || isReal(sqlType) || sqlType == SQL_NUMERIC ||
            sqlType == SQL_DECIMAL)
            col.precision = int(std::min<SQLULEN>(size, 255));
        col.attributes = nullable == SQL_NO_NULLS ? 0 : 0x20;
        if (fixed > 0)
            col.attributes |= 0x10;
        if (sqlType == SQL_LONGVARCHAR || sqlType == SQL_WLONGVARCHAR ||
            sqlType == SQL_LONGVARBINARY)
            col.attributes |= 0x80;

        const SQLLEN cap = m_rowAtATime ? kMaxRowCellChars : kMaxCellChars;
        const SQLLEN chars =
            size == 0 || size > SQLULEN(cap) ? cap : std::max<SQLLEN>(SQLLEN(size), 64);
        if (isInteger(sqlType)) {
            col.cType = SQL_C_SBIGINT;
            col.width = sizeof(qint64);
        } else if (isReal(sqlType)) {
            col.cType = SQL_C_DOUBLE;
            col.width = sizeof(double);
        } else if (isBinary(sqlType)) {
            col.cType = SQL_C_BINARY;
            col.room = chars;
        } else if (m_utf8Text) {
            col.cType = SQL_C_CHAR;
            col.room = chars * 3; // any character of the Basic Multilingual Plane
        } else {
            col.cType = SQL_C_WCHAR;
            col.room = chars * SQLLEN(sizeof(SQLWCHAR));
        }
        if (col.room > 0)
            col.width = col.room + terminatorSize(col.cType);
        col.offset = m_rowSize;
        m_rowSize += sizeof(SQLLEN) + (size_t(col.width) + 7) / 8 * 8;
    }
    m_fetchRows = m_rowAtATime
                      ? 1
                      : int(std::clamp<qint64>(kBoundBytes / qint64(std::max<size_t>(m_rowSize, 1)),
                                               kMinFetchRows, kMaxFetchRows));
    return true;
}

// Fills a block with about kRowsPerBlock rows: one SQLFetch of m_fetchRows rows at a time, each
// row packed into the block at once so the bound buffers can take the next.
bool StatementRun::fetchBlock(RowBlock *block, DbError *failure, bool *atEnd)
{
    const int rows = m_blocksFetched++ == 0 ? kFirstBlockRows : kRowsPerBlock;
    while (block->rows < rows && block->bytes() < kBlockDataBytes) {
        m_fetched = 0;
        // Only a hint for requestCancel(), which holds m_stmtMutex: no fence needed per row.
        m_inDriver.store(true, std::memory_order_relaxed);
        const SQLRETURN rc = SQLFetch(m_stmt);
        m_inDriver.store(false, std::memory_order_relaxed);
        if (rc == SQL_NO_DATA) {
            *atEnd = true;
            return true;
        }
        if (!SQL_SUCCEEDED(rc)) {
            *failure =
                Odbc::diagnostics(SQL_HANDLE_STMT, m_stmt, DbError::StatementFailed, m_source);
            return false;
        }
        const int fetched = m_rowAtATime ? 1 : int(std::min<SQLULEN>(m_fetched, m_fetchRows));
        const size_t needed = columns.size() * size_t(block->rows + fetched);
        if (block->cells.size() < needed)
            block->cells.resize(needed);
        for (int r = 0; r < fetched; ++r)
            packRow(block, r);
    }
    return true;
}

// Copies row r of the bound buffers into the block; cells longer than their buffer are read
// again whole (truncation shows in the indicator, whatever the return code of SQLFetch said).
void StatementRun::packRow(RowBlock *block, int r)
{
    const char *rowBase = m_bound.data() + size_t(r) * m_rowSize;
    RowBlock::Cell *cells = block->cells.data() + size_t(block->rows) * columns.size();
    bool positioned = m_rowAtATime;
    for (size_t c = 0; c < columns.size(); ++c) {
        const ColumnInfo &col = columns[c];
        const char *base = rowBase + col.offset;
        SQLLEN ind = 0;
        std::memcpy(&ind, base, sizeof ind);
        RowBlock::Cell &cell = cells[c];
        if (ind == SQL_NULL_DATA) {
            cell = RowBlock::Cell();
            continue;
        }
        const char *value = base + sizeof(SQLLEN);
        if (col.room == 0) {
            block->append(&cell, value, size_t(col.width));
        } else if (ind != SQL_NO_TOTAL && ind >= 0 && ind <= col.room) {
            block->append(&cell, value, size_t(ind));
        } else {
            QByteArray whole;
            if (readLongValue(r, col, int(c), &positioned, &whole))
                block->append(&cell, whole.constData(), size_t(whole.size()));
            else // the driver cannot give the rest: the cut value stays as it is
                block->append(&cell, value, size_t(col.room));
        }
    }
    ++block->rows;
}

// Reads a cell whole with SQLGetData, after positioning on its row within the fetched rowset.
bool StatementRun::readLongValue(int r, const ColumnInfo &col, int column, bool *positioned,
                                 QByteArray *whole)
{
    if (!*positioned) {
        *positioned = SQL_SUCCEEDED(
            SQLSetPos(m_stmt, SQLSETPOSIROW(r + 1), SQL_POSITION, SQL_LOCK_NO_CHANGE));
        if (!*positioned)
            return false;
    }
    // SQLGetData starts again from the cell's first byte.
    std::vector<char> chunk(65536);
    for (;;) {
        SQLLEN got = 0;
        const SQLRETURN rc = SQLGetData(m_stmt, SQLUSMALLINT(column + 1), col.cType, chunk.data(),
                                        SQLLEN(chunk.size()), &got);
        if (rc == SQL_NO_DATA)
            break;
        if (!SQL_SUCCEEDED(rc))
            return !whole->isEmpty();
        SQLLEN part =
            got == SQL_NO_TOTAL || got > SQLLEN(chunk.size()) ? SQLLEN(chunk.size()) : got;
        if (part == SQLLEN(chunk.size()))
            part -= terminatorSize(col.cType); // the terminating NUL of a full chunk
        whole->append(chunk.data(), part);
        if (rc == SQL_SUCCESS)
            break;
    }
    return !whole->isEmpty(); // a value that was cut cannot be empty
}

DbError StatementRun::executionError(DbError failure) const
{
    const auto elapsed = std::chrono::steady_clock::now() - m_started;
    const bool late = timeoutSeconds > 0 && elapsed >= std::chrono::seconds(timeoutSeconds);
    if (!executed && (timedOut || late)) {
        // The driver's own time-out, or the cancel the watchdog sent when the driver ignored it.
        return DbError(DbError::Timeout,
                       QStringLiteral("Query timeout expired after %1 s.").arg(timeoutSeconds),
                       m_source, QStringLiteral("HYT00"), 0);
    }
    if (cancelRequested)
        return DbError(DbError::Cancelled, QStringLiteral("Operation cancelled."), m_source,
                       QStringLiteral("HY008"), 0);
    return failure;
}

void StatementRun::finish(const DbError &failure)
{
    {
        std::lock_guard stmtLock(m_stmtMutex);
        SQLFreeHandle(SQL_HANDLE_STMT, m_stmt);
        m_stmt = SQL_NULL_HSTMT;
    }
    std::lock_guard lock(mutex);
    if (failure.isError() || (timedOut && !executed)) {
        if (!error.isError()) // the watchdog may have given up on the statement already
            error = executionError(failure);
    }
    executed = true;
    workerDone = true;
    announce();
}

void StatementRun::watch()
{
    std::unique_lock lock(mutex);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    if (changed.wait_until(lock, deadline, [this] { return executed || cancelRequested; }))
        return;
    timedOut = true;
    lock.unlock();
    {
        std::lock_guard stmtLock(m_stmtMutex);
        if (m_stmt != SQL_NULL_HSTMT)
            SQLCancel(m_stmt);
    }
    lock.lock();
    if (changed.wait_for(lock, kCancelGrace, [this] { return executed; }))
        return;
    // The driver goes on regardless: report the time-out now and leave the statement to end
    // on its own connection handle, which the Connection replaces.
    dbc->abandoned = true;
    error = executionError(DbError());
    executed = true;
    announce();
}

void StatementRun::requestCancel()
{
    bool executing = false;
    {
        std::lock_guard lock(mutex);
        cancelRequested = true;
        executing = !executed;
        changed.notify_all();
    }
    // Once rows are being read the worker stops after the block in hand. SQLCancel is kept for
    // the execution itself: the SQLite3 driver frees the statement's result inside SQLCancel,
    // which races with a fetch running on the worker.
    std::lock_guard stmtLock(m_stmtMutex);
    if (executing && m_stmt != SQL_NULL_HSTMT && m_inDriver)
        SQLCancel(m_stmt);
}

} // namespace DbAccess
