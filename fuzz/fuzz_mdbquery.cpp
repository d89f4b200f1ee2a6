// Feeds arbitrary rows of an Access query definition to the translation into SQLite's SQL and
// checks that whatever comes out is one whole statement: the mirror runs it inside a
// CREATE VIEW, so a statement ended early or a comment left open would run or hide SQL that the
// file chose.
//
// Input: the first byte is the query's catalogue flags; then one row per line, its fields split
// by '|': attribute, flag, name1, name2, expression.
#include "mdbquerysql.h"

#include <sqlite3.h>

#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr size_t MaxInput = 4 * 1024;

// True when @p sql is exactly one statement with nothing after it: no ';' ends a statement
// before the end, and a ';' put after it ends one (not inside a comment or a quoted text).
bool singleStatement(const QString &sql)
{
    const QByteArray utf8 = sql.toUtf8();
    for (qsizetype at = utf8.indexOf(';'); at >= 0; at = utf8.indexOf(';', at + 1)) {
        if (sqlite3_complete(utf8.left(at + 1).constData()))
            return false;
    }
    return sqlite3_complete((utf8 + "\n;").constData());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0 || size > MaxInput)
        return 0;
    const int catalogueFlags = data[0] & 0x0f; // the high bits stop at once
    // The rows come from C strings, which hold no NUL.
    QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    bytes.replace('\0', ' ');
    const QString text = QString::fromUtf8(bytes);
    QList<DbAccess::MdbQuerySql::Row> rows;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const QStringList fields = line.split(QLatin1Char('|'));
        DbAccess::MdbQuerySql::Row row;
        row.attribute = fields.value(0).toInt();
        row.flag = fields.value(1).toInt();
        row.name1 = fields.value(2);
        row.name2 = fields.value(3);
        row.expression = fields.mid(4).join(QLatin1Char('|'));
        rows.append(row);

        bool ok = false;
        const QString translated = DbAccess::MdbQuerySql::expression(row.expression, &ok);
        if (!ok && !translated.isEmpty())
            std::abort();
        if (ok && !translated.isEmpty() &&
            !singleStatement(QStringLiteral("SELECT ") + translated + QStringLiteral(" FROM t")))
            std::abort();
        if (!singleStatement(QStringLiteral("SELECT ") +
                             DbAccess::MdbQuerySql::quoteIdentifier(row.name1)))
            std::abort();
    }
    const QString sql = DbAccess::MdbQuerySql::selectStatement(rows, catalogueFlags);
    if (!sql.isEmpty() && !singleStatement(sql))
        std::abort();
    return 0;
}
