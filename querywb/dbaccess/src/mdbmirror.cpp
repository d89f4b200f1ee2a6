#include "mdbmirror.h"

#include "mdbquerysql.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTime>
#include <QUrl>
#include <QVariant>

#include <glib.h>
#include <mdbtools.h>
#include <sqlite3.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace DbAccess {

namespace {

// Raised whenever the way tables are copied changes, so older mirrors are made again.
constexpr int kMirrorFormat = 2;

// Only one mirror is built at a time in this process; other processes write their own
// temporary file and the last rename wins, which is as good as any.
QMutex buildMutex;

// The value of one key of a "k=v;k={v;w}" string, keys compared without regard to case.
QString keyValue(const QString &text, QLatin1String wanted)
{
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype eq = text.indexOf(QLatin1Char('='), i);
        if (eq < 0)
            break;
        const QString key = text.mid(i, eq - i).trimmed();
        qsizetype j = eq + 1;
        while (j < text.size() && text.at(j).isSpace())
            ++j;
        QString value;
        if (j < text.size() && text.at(j) == QLatin1Char('{')) {
            qsizetype k = j + 1;
            for (; k < text.size(); ++k) {
                if (text.at(k) != QLatin1Char('}'))
                    value += text.at(k);
                else if (k + 1 < text.size() && text.at(k + 1) == QLatin1Char('}'))
                    value += text.at(k++);
                else
                    break;
            }
            i = text.indexOf(QLatin1Char(';'), k);
        } else {
            i = text.indexOf(QLatin1Char(';'), j);
            value = text.mid(j, (i < 0 ? text.size() : i) - j).trimmed();
        }
        if (key.compare(wanted, Qt::CaseInsensitive) == 0)
            return value;
        if (i < 0)
            break;
        ++i;
    }
    return QString();
}

bool isSqliteFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(16) == QByteArray("SQLite format 3\0", 16);
}

struct MdbCloser
{
    void operator()(MdbHandle *mdb) const { mdb_close(mdb); }
};
using MdbPtr = std::unique_ptr<MdbHandle, MdbCloser>;

MdbPtr openMdb(const QString &path)
{
    return MdbPtr(mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS));
}

MdbMirror::Generation generationOf(const MdbHandle *mdb)
{
    switch (mdb->f->jet_version) {
    case MDB_VER_JET3:
        return MdbMirror::Generation::Jet3;
    case MDB_VER_JET4:
        return MdbMirror::Generation::Jet4;
    default:
        return MdbMirror::Generation::Ace;
    }
}

struct TableCloser
{
    void operator()(MdbTableDef *table) const { mdb_free_tabledef(table); }
};
using TablePtr = std::unique_ptr<MdbTableDef, TableCloser>;

QString fromGChar(gchar *text)
{
    const QString value = QString::fromUtf8(text ? text : "");
    g_free(text);
    return value;
}

QString generationName(MdbMirror::Generation generation)
{
    switch (generation) {
    case MdbMirror::Generation::Jet3:
        return QStringLiteral("Jet 3");
    case MdbMirror::Generation::Jet4:
        return QStringLiteral("Jet 4");
    case MdbMirror::Generation::Ace:
        return QStringLiteral("ACE");
    case MdbMirror::Generation::Unknown:
        break;
    }
    return QStringLiteral("unknown");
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
    QString message() const
    {
        return m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("out of memory");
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

class Builder
{
public:
    Builder(MdbHandle *mdb, Database *db) : m_mdb(mdb), m_db(db) {}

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
            const QString value = fromGChar(mdb_col_to_string(
                m_mdb, m_mdb->pg_buf, col->cur_value_start, col->col_type, col->cur_value_len));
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
};

struct SourceStamp
{
    QString path;
    qint64 size = -1;
    qint64 modified = -1; // milliseconds since the epoch
};

SourceStamp stampOf(const QFileInfo &info)
{
    return {info.absoluteFilePath(), info.size(), info.lastModified().toMSecsSinceEpoch()};
}

bool isCurrent(const QString &mirror, const SourceStamp &stamp)
{
    if (!QFileInfo::exists(mirror))
        return false;
    Database db;
    if (!db.open(mirror, SQLITE_OPEN_READONLY))
        return false;
    sqlite3_stmt *stmt =
        db.prepare(QStringLiteral("SELECT path, size, modified, format FROM %1")
                       .arg(MdbQuerySql::quoteIdentifier(MdbMirror::sourceTableName())));
    if (!stmt || sqlite3_step(stmt) != SQLITE_ROW)
        return false;
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0))) ==
               stamp.path &&
           sqlite3_column_int64(stmt, 1) == stamp.size &&
           sqlite3_column_int64(stmt, 2) == stamp.modified &&
           sqlite3_column_int(stmt, 3) == kMirrorFormat;
}

bool build(const QString &source, const SourceStamp &stamp, const QString &target, QString *failure)
{
    MdbPtr mdb = openMdb(source);
    if (!mdb) {
        *failure = QStringLiteral("it is not an Access database file libmdb can read");
        return false;
    }
    GPtrArray *catalog = mdb_read_catalog(mdb.get(), MDB_ANY);
    if (!catalog) {
        *failure = QStringLiteral("its catalogue cannot be read");
        return false;
    }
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

    QTemporaryFile file(QFileInfo(target).absolutePath() + QLatin1String("/XXXXXX.partial"));
    if (!file.open()) {
        *failure =
            QStringLiteral("the cache folder cannot be written (%1)").arg(file.errorString());
        return false;
    }
    file.close(); // SQLite writes it through its own handle; removed with `file` on failure
    {
        Database db;
        if (!db.open(file.fileName(), SQLITE_OPEN_READWRITE)) {
            *failure = db.message();
            return false;
        }
        // A half-made mirror is never used: it only takes the real name once complete.
        db.exec(QStringLiteral("PRAGMA journal_mode=OFF"));
        db.exec(QStringLiteral("PRAGMA synchronous=OFF"));
        db.exec(QStringLiteral("BEGIN"));
        Builder builder(mdb.get(), &db);
        for (MdbCatalogEntry *entry : tables) {
            if (!builder.copyTable(entry, failure))
                return false;
        }
        builder.addViews(queries, definitions);
        sqlite3_stmt *record = nullptr;
        if (!db.exec(QStringLiteral("CREATE TABLE %1 (path TEXT, size INTEGER, modified INTEGER, "
                                    "format INTEGER, generation TEXT)")
                         .arg(MdbQuerySql::quoteIdentifier(MdbMirror::sourceTableName()))) ||
            !(record = db.prepare(
                  QStringLiteral("INSERT INTO %1 VALUES (?, ?, ?, ?, ?)")
                      .arg(MdbQuerySql::quoteIdentifier(MdbMirror::sourceTableName()))))) {
            *failure = db.message();
            return false;
        }
        const QByteArray path = stamp.path.toUtf8();
        const QByteArray generation = generationName(generationOf(mdb.get())).toUtf8();
        sqlite3_bind_text(record, 1, path.constData(), int(path.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(record, 2, stamp.size);
        sqlite3_bind_int64(record, 3, stamp.modified);
        sqlite3_bind_int(record, 4, kMirrorFormat);
        sqlite3_bind_text(record, 5, generation.constData(), int(generation.size()),
                          SQLITE_TRANSIENT);
        if (sqlite3_step(record) != SQLITE_DONE || !db.exec(QStringLiteral("COMMIT"))) {
            *failure = db.message();
            return false;
        }
    }
    // rename(2) replaces an older mirror in one step; connections still on it keep reading it.
    if (std::rename(QFile::encodeName(file.fileName()).constData(),
                    QFile::encodeName(target).constData()) != 0) {
        *failure = QStringLiteral("the mirror cannot be put in place in the cache folder");
        return false;
    }
    file.setAutoRemove(false);
    return true;
}

} // namespace

QString MdbMirror::sourceTableName()
{
    return QStringLiteral("MSysMirrorSource");
}

QString MdbMirror::accessFile(const QString &connectionString)
{
    if (!keyValue(connectionString, QLatin1String("Provider"))
             .startsWith(QLatin1String("Microsoft.Jet.OLEDB"), Qt::CaseInsensitive))
        return QString();
    const QString path = keyValue(connectionString, QLatin1String("Data Source"));
    if (path.isEmpty() || !QFileInfo(path).isFile() || isSqliteFile(path))
        return QString();
    return path;
}

MdbMirror::Generation MdbMirror::generation(const QString &accessFile)
{
    const MdbPtr mdb = openMdb(accessFile);
    return mdb ? generationOf(mdb.get()) : Generation::Unknown;
}

QString MdbMirror::mirrorPath(const QString &accessFile)
{
    const QByteArray key = QFileInfo(accessFile).absoluteFilePath().toUtf8();
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
           QLatin1String("/halvera/mdb/") +
           QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex()) +
           QLatin1String(".sqlite");
}

QString MdbMirror::mirrorFor(const QString &accessFile, DbError *error)
{
    // Either provider string opens a file of any generation (Jet 3, Jet 4 or ACE): the user
    // picks a provider by habit and cannot see which one a file needs, so a mismatch is no
    // reason to refuse a file that can be read.
    const QFileInfo info(accessFile);
    const SourceStamp stamp = stampOf(info);
    const QString target = mirrorPath(accessFile);
    QMutexLocker lock(&buildMutex);
    if (isCurrent(target, stamp))
        return target;
    QString failure;
    if (!QDir().mkpath(QFileInfo(target).absolutePath())) {
        failure = QStringLiteral("the cache folder cannot be made");
    } else if (build(accessFile, stamp, target, &failure)) {
        return target;
    }
    *error = DbError(DbError::ConnectFailed,
                     QStringLiteral("'%1' cannot be opened: %2.").arg(accessFile, failure),
                     QStringLiteral("Access"));
    return QString();
}

QString MdbMirror::connectionString(const QString &mirrorPath)
{
    // mode=ro makes SQLite itself refuse every write, whatever the statement. The driver takes
    // the value as it is, braces included, so the one character that would end it is escaped.
    QString uri = QUrl::fromLocalFile(mirrorPath).toString(QUrl::FullyEncoded);
    uri.replace(QLatin1Char(';'), QLatin1String("%3B"));
    return QLatin1String("DRIVER=SQLite3;Database=") + uri + QLatin1String("?mode=ro;");
}

DbError MdbMirror::statementError(const DbError &error, const QString &accessFile)
{
    constexpr int kSqliteReadOnly = 8;
    if (!error.isError() || accessFile.isEmpty())
        return error;
    if (error.NativeError() != kSqliteReadOnly &&
        !error.Description().contains(QLatin1String("readonly database")))
        return error;
    return DbError(DbError::ReadOnly,
                   QStringLiteral("'%1' is open read-only: an Access database cannot be changed "
                                  "here.")
                       .arg(QFileInfo(accessFile).fileName()),
                   error.Source(), error.SQLState(), error.NativeError());
}

} // namespace DbAccess
