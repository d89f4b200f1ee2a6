#include "mdbmirrorbuilder.h"

#include "mdbmirrorformat.h"
#include "mdbquerysql.h"

#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringList>
#include <QTime>

#include <glib.h>
#include <mdbtools.h>
#include <sqlite3.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace DbAccess {

namespace {

struct MdbCloser
{
    void operator()(MdbHandle *mdb) const { mdb_close(mdb); }
};
using MdbPtr = std::unique_ptr<MdbHandle, MdbCloser>;

MdbPtr openMdb(const QString &path)
{
    return MdbPtr(mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS));
}

struct TableCloser
{
    void operator()(MdbTableDef *table) const { mdb_free_tabledef(table); }
};
using TablePtr = std::unique_ptr<MdbTableDef, TableCloser>;

QString fromGChar(gchar *text)
{
    QString value = QString::fromUtf8(text ? text : "");
    g_free(text);
    return value;
}

// The generation as the mirror's source table records it.
QString generationName(const MdbHandle *mdb)
{
    switch (mdb->f->jet_version) {
    case MDB_VER_JET3:
        return QStringLiteral("Jet 3");
    case MDB_VER_JET4:
        return QStringLiteral("Jet 4");
    default:
        return QStringLiteral("ACE");
    }
}

// The declared type of a column in the mirror. Declared types keep the meaning of the Access
// type for the SQLite3 driver's type reports and give the matching column affinity.
QString declaredType(const MdbColumn *col)
{
    switch (col->col_type) {
    case MDB_BOOL:
        return QStringLiteral("BIT");
    case MDB_BYTE:
        return QStringLiteral("TINYINT");
    case MDB_INT:
        return QStringLiteral("SMALLINT");
    case MDB_LONGINT:
    case MDB_COMPLEX:
        return QStringLiteral("INTEGER");
    case MDB_MONEY:
        return QStringLiteral("NUMERIC(19,4)");
    case MDB_NUMERIC:
        return QStringLiteral("NUMERIC(%1,%2)").arg(col->col_prec).arg(col->col_scale);
    case MDB_FLOAT:
        return QStringLiteral("REAL");
    case MDB_DOUBLE:
        return QStringLiteral("DOUBLE");
    case MDB_DATETIME:
        return QStringLiteral("DATETIME");
    case MDB_TEXT:
        // Jet 3 counts the size in bytes of one code page, later versions in UCS-2 bytes.
        return QStringLiteral("VARCHAR(%1)")
            .arg(col->table->entry->mdb->f->jet_version == MDB_VER_JET3 ? col->col_size
                                                                        : col->col_size / 2);
    case MDB_REPID:
        return QStringLiteral("VARCHAR(38)");
    case MDB_MEMO:
        return QStringLiteral("TEXT");
    case MDB_BINARY:
        return QStringLiteral("VARBINARY(%1)").arg(col->col_size);
    case MDB_OLE:
        return QStringLiteral("BLOB");
    default:
        return QStringLiteral("TEXT");
    }
}

// An Access date (days since 1899-12-30; for days before it the fraction still counts forward
// from midnight) as 'YYYY-MM-DD HH:MM:SS'.
QString accessDate(double value)
{
    const double day = std::trunc(value);
    qint64 seconds = qint64(std::llround(std::fabs(value - day) * 86400.0));
    qint64 days = qint64(day);
    if (seconds >= 86400) {
        seconds -= 86400;
        days += value < 0 ? -1 : 1;
    }
    const QDate date = QDate(1899, 12, 30).addDays(days);
    const QTime time = QTime(0, 0).addSecs(int(seconds));
    return date.toString(Qt::ISODate) + QLatin1Char(' ') + time.toString(Qt::ISODate);
}

class Database
{
public:
    ~Database()
    {
        for (sqlite3_stmt *stmt : m_statements)
            sqlite3_finalize(stmt);
        if (m_db)
            sqlite3_close(m_db);
    }
    bool open(const QString &path, int flags)
    {
        return sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, flags, nullptr) ==
               SQLITE_OK;
    }
    bool exec(const QString &sql)
    {
        return sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    sqlite3_stmt *prepare(const QString &sql)
    {
        sqlite3_stmt *stmt = nullptr;
        const QByteArray utf8 = sql.toUtf8();
        if (sqlite3_prepare_v2(m_db, utf8.constData(), int(utf8.size()), &stmt, nullptr) !=
            SQLITE_OK)
            return nullptr;
        m_statements.push_back(stmt);
        return stmt;
    }
    // SQLite's words, with the system's reason where a call of the system failed. SQLite keeps
    // no system error for a full disk, which it knows by ENOSPC alone.
    QString message() const
    {
        if (!m_db)
            return QStringLiteral("out of memory");
        QString text = QString::fromUtf8(sqlite3_errmsg(m_db));
        const int code = sqlite3_extended_errcode(m_db) & 0xff;
        int error = 0;
        if (code == SQLITE_FULL)
            error = ENOSPC;
        else if (code == SQLITE_IOERR || code == SQLITE_CANTOPEN)
            error = sqlite3_system_errno(m_db);
        if (error != 0)
            text += QStringLiteral(" (%1)").arg(QString::fromLocal8Bit(std::strerror(error)));
        return text;
    }
    sqlite3 *handle() const { return m_db; }

private:
    sqlite3 *m_db = nullptr;
    std::vector<sqlite3_stmt *> m_statements;
};

// Binds a decimal text exactly: as a double when that reads back as the same text, otherwise
// as the text itself (the NUMERIC column keeps it so), so no digit is lost.
void bindDecimal(sqlite3_stmt *stmt, int index, const QString &text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (ok && std::isfinite(value)) {
        const qsizetype dot = text.indexOf(QLatin1Char('.'));
        const int decimals = dot < 0 ? 0 : int(text.size() - dot - 1);
        if (QString::number(value, 'f', decimals) == text) {
            sqlite3_bind_double(stmt, index, value);
            return;
        }
    }
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text(stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

void bindText(sqlite3_stmt *stmt, int index, gchar *text)
{
    sqlite3_bind_text(stmt, index, text ? text : "", -1, SQLITE_TRANSIENT);
    g_free(text);
}

// Binds the current row's value of col, as the last mdb_fetch_row left it.
void bindValue(sqlite3_stmt *stmt, int index, MdbHandle *mdb, MdbColumn *col)
{
    const int start = col->cur_value_start;
    const int length = col->cur_value_len;
    if (col->col_type == MDB_BOOL) {
        // The value of a Yes/No column is its null bit: a "null" one is No.
        sqlite3_bind_int(stmt, index, length ? 0 : 1);
        return;
    }
    if (length == 0) {
        // Also a zero-length text: libmdb does not tell it from a null, and neither do the
        // mdbtools programs.
        sqlite3_bind_null(stmt, index);
        return;
    }
    switch (col->col_type) {
    case MDB_BYTE:
        sqlite3_bind_int(stmt, index, mdb_get_byte(mdb->pg_buf, start));
        break;
    case MDB_INT:
        sqlite3_bind_int(stmt, index, qint16(mdb_get_int16(mdb->pg_buf, start)));
        break;
    case MDB_LONGINT:
    case MDB_COMPLEX:
        sqlite3_bind_int64(stmt, index, qint32(mdb_get_int32(mdb->pg_buf, start)));
        break;
    case MDB_FLOAT: {
        // A single as the shortest decimal that reads back as it: 0.1, not 0.100000001490116.
        const float single = mdb_get_single(mdb->pg_buf, start);
        char digits[32] = {};
        const auto written = std::to_chars(digits, digits + sizeof digits - 1, single);
        sqlite3_bind_double(stmt, index,
                            std::strtod(std::string(digits, written.ptr).c_str(), nullptr));
        break;
    }
    case MDB_DOUBLE:
        sqlite3_bind_double(stmt, index, mdb_get_double(mdb->pg_buf, start));
        break;
    case MDB_DATETIME: {
        const QByteArray text = accessDate(mdb_get_double(mdb->pg_buf, start)).toLatin1();
        sqlite3_bind_text(stmt, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        break;
    }
    case MDB_MONEY:
        bindDecimal(stmt, index, fromGChar(mdb_money_to_string(mdb, start)));
        break;
    case MDB_NUMERIC:
        bindDecimal(stmt, index,
                    fromGChar(mdb_numeric_to_string(mdb, start, col->col_scale, col->col_prec)));
        break;
    case MDB_MEMO: {
        // libmdb converts into a buffer of bind_size bytes: room for the whole text, each
        // stored byte becoming at most three of UTF-8.
        const size_t stored = size_t(mdb_get_int32(mdb->pg_buf, start)) & 0x3fffffffu;
        mdb_set_bind_size(mdb, std::max<size_t>(MDB_BIND_SIZE, 3 * stored + 16));
        bindText(stmt, index, mdb_col_to_string(mdb, mdb->pg_buf, start, MDB_MEMO, length));
        mdb_set_bind_size(mdb, MDB_BIND_SIZE);
        break;
    }
    case MDB_BINARY:
        sqlite3_bind_blob(stmt, index, mdb->pg_buf + start, length, SQLITE_TRANSIENT);
        break;
    case MDB_OLE: {
        size_t size = 0;
        void *data = mdb_ole_read_full(mdb, col, &size);
        sqlite3_bind_blob64(stmt, index, data, size, SQLITE_TRANSIENT);
        free(data); // allocated by libmdb with malloc
        break;
    }
    default: // text, replication ids, and what libmdb shows as text
        bindText(stmt, index, mdb_col_to_string(mdb, mdb->pg_buf, start, col->col_type, length));
        break;
    }
}

// libmdb tells of what it cannot read only on stderr (some of it on stdout) and then goes on with
// what it has: a page past the end of a cut file is skipped, a page that is not what the table's
// map says is passed over, so a table comes out short or empty and looks real. Its messages are
// caught here instead, and any message at all means the copy would not be whole. (A healthy file
// makes libmdb say nothing.) The sanitizers write to the descriptors directly and are not caught,
// nor are the helper's own lines to the workbench.
class Complaints
{
public:
    Complaints()
    {
        m_stream = open_memstream(&m_buffer, &m_size);
        if (m_stream) {
            m_savedErr = stderr;
            m_savedOut = stdout;
            stderr = m_stream;
            stdout = m_stream;
        }
    }
    ~Complaints()
    {
        if (!m_stream)
            return;
        stderr = m_savedErr;
        stdout = m_savedOut;
        std::fclose(m_stream);
        std::free(m_buffer);
    }
    Complaints(const Complaints &) = delete;
    Complaints &operator=(const Complaints &) = delete;

    bool watching() const { return m_stream != nullptr; }

    // Whether libmdb has said anything, if only a blank line.
    bool any()
    {
        std::fflush(m_stream);
        return m_size > 0;
    }
    // libmdb's first message that is not blank.
    QString first()
    {
        std::fflush(m_stream);
        const QList<QByteArray> lines = QByteArray(m_buffer, qsizetype(m_size)).split('\n');
        for (const QByteArray &line : lines) {
            const QString text = QString::fromUtf8(line).trimmed();
            if (!text.isEmpty())
                return text.size() > 200 ? text.left(200) + QStringLiteral("...") : text;
        }
        return QStringLiteral("blank lines");
    }

private:
    FILE *m_stream = nullptr;
    FILE *m_savedErr = nullptr;
    FILE *m_savedOut = nullptr;
    char *m_buffer = nullptr;
    size_t m_size = 0;
};

// Rows copied against the rows the table definitions announce. Each table counts one more, so
// files of empty tables move too. Reported when the percentage changes, and at least once a
// second while rows are still coming (the workbench takes silence for a hang).
class ProgressCounter
{
public:
    explicit ProgressCounter(MdbMirrorBuilder::Progress report) : m_report(std::move(report))
    {
        m_sinceReport.start();
    }

    void setTotal(qint64 total) { m_total = std::max<qint64>(1, total); }
    qint64 done() const { return m_done; }
    void add(qint64 units)
    {
        m_done += units;
        if ((m_done & 0xff) != 0 && units == 1)
            return; // only every 256 rows: a row takes microseconds
        const int percent = int(std::min<qint64>(99, m_done * 100 / m_total));
        if (percent != m_percent || m_sinceReport.elapsed() >= 1000)
            report(percent);
    }
    void report(int percent)
    {
        m_percent = percent;
        m_sinceReport.restart();
        if (m_report)
            m_report(percent);
    }

private:
    MdbMirrorBuilder::Progress m_report;
    QElapsedTimer m_sinceReport;
    qint64 m_total = 1;
    qint64 m_done = 0;
    int m_percent = -1;
};

class Builder
{
public:
    Builder(MdbHandle *mdb, Database *db, ProgressCounter *progress)
        : m_mdb(mdb), m_db(db), m_progress(progress)
    {
    }

    bool copyTable(MdbCatalogEntry *entry, QString *failure)
    {
        TablePtr table(mdb_read_table(entry));
        if (!table || !mdb_read_columns(table.get())) {
            *failure = QStringLiteral("table '%1' cannot be read")
                           .arg(QString::fromUtf8(entry->object_name));
            return false;
        }
        const QString name = QString::fromUtf8(table->name);
        QStringList definitions;
        std::vector<MdbColumn *> columns;
        for (guint i = 0; i < table->num_cols; ++i) {
            auto *col = static_cast<MdbColumn *>(g_ptr_array_index(table->columns, i));
            columns.push_back(col);
            // Access compares and sorts text without regard to case; so does the mirror.
            const bool text = col->col_type == MDB_TEXT || col->col_type == MDB_MEMO;
            definitions << MdbQuerySql::quoteIdentifier(QString::fromUtf8(col->name)) +
                               QLatin1Char(' ') + declaredType(col) +
                               (text ? QLatin1String(" COLLATE NOCASE") : QLatin1String(""));
        }
        if (columns.empty())
            return true; // nothing SQLite could hold
        if (!m_db->exec(QStringLiteral("CREATE TABLE %1 (%2)")
                            .arg(MdbQuerySql::quoteIdentifier(name),
                                 definitions.join(QLatin1String(", "))))) {
            *failure = m_db->message();
            return false;
        }
        QStringList marks;
        for (size_t i = 0; i < columns.size(); ++i)
            marks << QStringLiteral("?");
        sqlite3_stmt *insert = m_db->prepare(
            QStringLiteral("INSERT INTO %1 VALUES (%2)")
                .arg(MdbQuerySql::quoteIdentifier(name), marks.join(QLatin1Char(','))));
        if (!insert) {
            *failure = m_db->message();
            return false;
        }
        // libmdb reads an OLE value through the column's bound buffer, which it fills a page at
        // a time; no other column needs one.
        std::vector<std::vector<char>> oleBuffers;
        for (size_t i = 0; i < columns.size(); ++i) {
            if (columns[i]->col_type == MDB_OLE) {
                oleBuffers.emplace_back(size_t(64 * 1024));
                mdb_bind_column(table.get(), int(i + 1), oleBuffers.back().data(), nullptr);
            }
        }
        mdb_rewind_table(table.get());
        while (mdb_fetch_row(table.get())) {
            for (size_t i = 0; i < columns.size(); ++i)
                bindValue(insert, int(i + 1), m_mdb, columns[i]);
            if (sqlite3_step(insert) != SQLITE_DONE) {
                *failure = m_db->message();
                return false;
            }
            sqlite3_reset(insert);
            sqlite3_clear_bindings(insert);
            m_progress->add(1);
        }
        return true;
    }

    // The rows of MSysQueries by query, read through libmdb like any table.
    QHash<quint32, QList<MdbQuerySql::Row>> queryRows(MdbCatalogEntry *entry)
    {
        QHash<quint32, QList<MdbQuerySql::Row>> rows;
        TablePtr table(entry ? mdb_read_table(entry) : nullptr);
        if (!table || !mdb_read_columns(table.get()))
            return rows;
        QHash<QByteArray, MdbColumn *> byName;
        for (guint i = 0; i < table->num_cols; ++i) {
            auto *col = static_cast<MdbColumn *>(g_ptr_array_index(table->columns, i));
            byName.insert(QByteArray(col->name), col);
        }
        MdbColumn *id = byName.value("ObjectId");
        MdbColumn *attribute = byName.value("Attribute");
        if (!id || !attribute)
            return rows;
        const auto number = [this](MdbColumn *col) -> qint64 {
            if (!col || col->cur_value_len == 0)
                return 0;
            switch (col->col_type) {
            case MDB_BYTE:
                return mdb_get_byte(m_mdb->pg_buf, col->cur_value_start);
            case MDB_INT:
                return qint16(mdb_get_int16(m_mdb->pg_buf, col->cur_value_start));
            default:
                return qint32(mdb_get_int32(m_mdb->pg_buf, col->cur_value_start));
            }
        };
        const auto text = [this](MdbColumn *col) {
            if (!col || col->cur_value_len == 0)
                return QString();
            if (col->col_type == MDB_MEMO) {
                const size_t stored =
                    size_t(mdb_get_int32(m_mdb->pg_buf, col->cur_value_start)) & 0x3fffffffu;
                mdb_set_bind_size(m_mdb, std::max<size_t>(MDB_BIND_SIZE, 3 * stored + 16));
            }
            QString value = fromGChar(mdb_col_to_string(m_mdb, m_mdb->pg_buf, col->cur_value_start,
                                                        col->col_type, col->cur_value_len));
            mdb_set_bind_size(m_mdb, MDB_BIND_SIZE);
            return value;
        };
        mdb_rewind_table(table.get());
        while (mdb_fetch_row(table.get())) {
            MdbQuerySql::Row row;
            row.attribute = int(number(attribute));
            row.flag = int(number(byName.value("Flag")));
            row.name1 = text(byName.value("Name1"));
            row.name2 = text(byName.value("Name2"));
            row.expression = text(byName.value("Expression"));
            // The catalogue keeps only the low 24 bits of an object's id.
            rows[quint32(number(id)) & 0x00ffffffu] << row;
        }
        return rows;
    }

    // Each saved select query whose SQL SQLite runs becomes a view; the others are left out.
    // Queries may read other queries, so views are tried again while any more succeed.
    void addViews(const QList<MdbCatalogEntry *> &queries, MdbCatalogEntry *definitions)
    {
        const QHash<quint32, QList<MdbQuerySql::Row>> rows = queryRows(definitions);
        QList<QPair<QString, QString>> pending;
        for (MdbCatalogEntry *entry : queries) {
            const QString name = QString::fromUtf8(entry->object_name);
            if (name.startsWith(QLatin1Char('~')))
                continue; // the hidden record sources of forms and reports
            const QString sql = MdbQuerySql::selectStatement(
                rows.value(quint32(entry->table_pg) & 0x00ffffffu), entry->flags);
            if (!sql.isEmpty())
                pending << qMakePair(name, sql);
        }
        bool progress = true;
        while (progress && !pending.isEmpty()) {
            progress = false;
            for (qsizetype i = 0; i < pending.size();) {
                const QString view = MdbQuerySql::quoteIdentifier(pending[i].first);
                if (m_db->exec(
                        QStringLiteral("CREATE VIEW %1 AS %2").arg(view, pending[i].second))) {
                    sqlite3_stmt *check = nullptr;
                    const QByteArray probe =
                        QStringLiteral("SELECT * FROM %1 LIMIT 0").arg(view).toUtf8();
                    const bool runs = sqlite3_prepare_v2(m_db->handle(), probe.constData(), -1,
                                                         &check, nullptr) == SQLITE_OK;
                    sqlite3_finalize(check);
                    if (runs) {
                        pending.removeAt(i);
                        progress = true;
                        continue;
                    }
                    m_db->exec(QStringLiteral("DROP VIEW %1").arg(view));
                }
                ++i;
            }
        }
    }

private:
    MdbHandle *m_mdb;
    Database *m_db;
    ProgressCounter *m_progress;
};

} // namespace

MdbMirrorBuilder::MdbMirrorBuilder(Progress progress) : m_progress(std::move(progress)) {}

QString MdbMirrorBuilder::errorString() const
{
    return m_error;
}

bool MdbMirrorBuilder::build(const Source &source, const QString &target)
{
    m_error.clear();
    const auto fail = [this](const QString &why) {
        m_error = why;
        return false;
    };
    Complaints complaints;
    if (!complaints.watching())
        return fail(QStringLiteral("there is not enough memory to read it"));
    const auto damaged = [&complaints, &fail](const QString &what) {
        return fail(QStringLiteral("%1 cannot be read whole: the file is damaged or cut short "
                                   "(libmdb: %2)")
                        .arg(what, complaints.first()));
    };
    ProgressCounter progress(m_progress);
    progress.report(0);

    MdbPtr mdb = openMdb(source.path);
    if (!mdb)
        return fail(QStringLiteral("it is not an Access database file libmdb can read"));
    // Pages are whole in any file Access wrote; libmdb reads a last part page as nothing at all.
    const qint64 pageSize = mdb->fmt->pg_size;
    const qint64 size = QFileInfo(source.path).size();
    if (pageSize <= 0 || size % pageSize != 0) {
        return fail(QStringLiteral("it is cut short: it ends %1 bytes into a page of %2")
                        .arg(size % std::max<qint64>(1, pageSize))
                        .arg(pageSize));
    }
    GPtrArray *catalog = mdb_read_catalog(mdb.get(), MDB_ANY);
    if (!catalog)
        return fail(QStringLiteral("its catalogue cannot be read"));
    if (complaints.any())
        return damaged(QStringLiteral("its catalogue"));
    QList<MdbCatalogEntry *> tables;
    QList<MdbCatalogEntry *> queries;
    MdbCatalogEntry *definitions = nullptr; // MSysQueries
    // Entries point into the catalogue: nothing below may read it again (that frees it).
    for (guint i = 0; i < catalog->len; ++i) {
        auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(catalog, i));
        if (mdb_is_user_table(entry))
            tables << entry;
        else if (entry->object_type == MDB_QUERY)
            queries << entry;
        else if (entry->object_type == MDB_TABLE && qstrcmp(entry->object_name, "MSysQueries") == 0)
            definitions = entry;
    }
    const auto tableName = [](const MdbCatalogEntry *entry) {
        return QStringLiteral("the table \"%1\"").arg(QString::fromUtf8(entry->object_name));
    };

    // The rows each table announces, for the progress only: a count that is off does no harm.
    std::vector<qint64> announced;
    qint64 total = 0;
    for (MdbCatalogEntry *entry : std::as_const(tables)) {
        TablePtr table(mdb_read_table(entry));
        announced.push_back(table ? qint64(table->num_rows) : 0);
        total += announced.back() + 1;
        if (complaints.any())
            return damaged(tableName(entry));
    }
    progress.setTotal(total);

    Database db;
    if (!db.open(target, SQLITE_OPEN_READWRITE))
        return fail(db.message());
    // A half-made mirror is never used: it only takes the real name once complete.
    db.exec(QStringLiteral("PRAGMA journal_mode=OFF"));
    db.exec(QStringLiteral("PRAGMA synchronous=OFF"));
    db.exec(QStringLiteral("BEGIN"));
    Builder builder(mdb.get(), &db, &progress);
    for (qsizetype t = 0; t < tables.size(); ++t) {
        const qint64 before = progress.done();
        QString failure;
        if (!builder.copyTable(tables[t], &failure))
            return !complaints.any() ? fail(failure) : damaged(tableName(tables[t]));
        if (complaints.any())
            return damaged(tableName(tables[t]));
        progress.add(std::max<qint64>(0, announced[size_t(t)] - (progress.done() - before)) + 1);
    }
    builder.addViews(queries, definitions);
    if (complaints.any())
        return damaged(QStringLiteral("its saved queries"));

    const QString sourceTable =
        MdbQuerySql::quoteIdentifier(QString::fromLatin1(MdbMirrorFormat::kSourceTable));
    sqlite3_stmt *record = nullptr;
    if (!db.exec(QStringLiteral("CREATE TABLE %1 (path TEXT, size INTEGER, modified INTEGER, "
                                "format INTEGER, generation TEXT)")
                     .arg(sourceTable)) ||
        !(record =
              db.prepare(QStringLiteral("INSERT INTO %1 VALUES (?, ?, ?, ?, ?)").arg(sourceTable))))
        return fail(db.message());
    const QByteArray path = source.path.toUtf8();
    const QByteArray generation = generationName(mdb.get()).toUtf8();
    sqlite3_bind_text(record, 1, path.constData(), int(path.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(record, 2, source.size);
    sqlite3_bind_int64(record, 3, source.modified);
    sqlite3_bind_int(record, 4, MdbMirrorFormat::kVersion);
    sqlite3_bind_text(record, 5, generation.constData(), int(generation.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(record) != SQLITE_DONE || !db.exec(QStringLiteral("COMMIT")))
        return fail(db.message());
    progress.report(100);
    return true;
}

} // namespace DbAccess
