#include "mdbquerysql.h"

#include <QDate>
#include <QRegularExpression>
#include <QStringList>
#include <QTime>

namespace DbAccess {

namespace {

// The Attribute column of MSysQueries: what each row of a query holds.
enum Attribute : int {
    Type = 1,      // Flag: 1 select; others are action, crosstab, union and pass-through queries
    Parameter = 2, // Name1: a parameter the query asks for when it runs
    Flags = 3,     // Flag: the bits below; Name1: the TOP value
    Table = 5,     // Name1: table or query, Name2: alias, Expression: a source in another file
    Column = 6,    // Expression, Name1: alias
    Join = 7,      // Name1 left, Name2 right, Flag: 1 inner, 2 left, 3 right; Expression: ON
    Where = 8,
    GroupBy = 9,
    Having = 10,
    OrderBy = 11, // Expression, Name1 "D" for descending
};

enum FlagBits : int {
    SelectStar = 0x01,
    Distinct = 0x02,
    DistinctRow = 0x08,
    Top = 0x10,
    Percent = 0x20,
};

// "#1/31/95#", "#1/31/1995 13:05#", "#1995-01-31#" as the text form dates have in the mirror.
QString dateLiteral(const QString &text, bool *ok)
{
    static const QRegularExpression us(QStringLiteral(
        R"(^\s*(\d{1,2})/(\d{1,2})/(\d{2}|\d{4})(?:\s+(\d{1,2}):(\d{2})(?::(\d{2}))?\s*([AaPp][Mm])?)?\s*$)"));
    static const QRegularExpression iso(QStringLiteral(
        R"(^\s*(\d{4})-(\d{1,2})-(\d{1,2})(?:\s+(\d{1,2}):(\d{2})(?::(\d{2}))?)?\s*$)"));
    int year = 0;
    int month = 0;
    int day = 0;
    QRegularExpressionMatch m = us.match(text);
    if (m.hasMatch()) {
        month = m.captured(1).toInt();
        day = m.captured(2).toInt();
        year = m.captured(3).toInt();
        if (m.captured(3).size() == 2) // the window Access itself uses for two-digit years
            year += year < 30 ? 2000 : 1900;
    } else {
        m = iso.match(text);
        if (!m.hasMatch()) {
            *ok = false;
            return QString();
        }
        year = m.captured(1).toInt();
        month = m.captured(2).toInt();
        day = m.captured(3).toInt();
    }
    int hour = m.captured(4).toInt();
    const int minute = m.captured(5).toInt();
    const int second = m.captured(6).toInt();
    const QString half = m.lastCapturedIndex() >= 7 ? m.captured(7).toUpper() : QString();
    if (half == QLatin1String("PM") && hour < 12)
        hour += 12;
    else if (half == QLatin1String("AM") && hour == 12)
        hour = 0;
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    if (!date.isValid() || !time.isValid()) {
        *ok = false;
        return QString();
    }
    return QLatin1Char('\'') + date.toString(Qt::ISODate) + QLatin1Char(' ') +
           time.toString(Qt::ISODate) + QLatin1Char('\'');
}

QString quoted(const QString &text)
{
    QString body = text;
    body.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + body + QLatin1Char('\'');
}

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

} // namespace

QString MdbQuerySql::quoteIdentifier(const QString &name)
{
    QString body = name;
    body.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + body + QLatin1Char('"');
}

QString MdbQuerySql::expression(const QString &access, bool *ok)
{
    *ok = true;
    QString out;
    const qsizetype n = access.size();
    qsizetype i = 0;
    QChar previous; // the last character written that is not a space
    while (i < n && *ok) {
        const QChar c = access.at(i);
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            QString text;
            qsizetype j = i + 1;
            bool closed = false;
            while (j < n) {
                if (access.at(j) == c) {
                    if (j + 1 < n && access.at(j + 1) == c) {
                        text += c;
                        j += 2;
                        continue;
                    }
                    closed = true;
                    break;
                }
                text += access.at(j++);
            }
            if (!closed)
                *ok = false;
            out += quoted(text);
            i = j + 1;
        } else if (c == QLatin1Char('[')) {
            const qsizetype end = access.indexOf(QLatin1Char(']'), i);
            if (end < 0) {
                *ok = false;
                break;
            }
            out += access.mid(i, end + 1 - i);
            i = end + 1;
        } else if (c == QLatin1Char('#')) {
            const qsizetype end = access.indexOf(QLatin1Char('#'), i + 1);
            if (end < 0) {
                *ok = false;
                break;
            }
            out += dateLiteral(access.mid(i + 1, end - i - 1), ok);
            i = end + 1;
        } else if (c == QLatin1Char('&')) {
            out += QLatin1String(" || ");
            i += 1;
        } else if (c == QLatin1Char('!') || c == QLatin1Char('?') || c == QLatin1Char('\\')) {
            // form references, parameter markers and integer division: no safe equivalent
            *ok = false;
        } else if (c == QLatin1Char(';') || c == QLatin1Char('`')) {
            // The text runs inside CREATE VIEW: an end of statement, or a quote that SQLite reads
            // as opening an identifier running into what follows, would let the file's text run
            // statements of its own.
            *ok = false;
        } else if (c.isLetter() || c == QLatin1Char('_')) {
            qsizetype j = i;
            while (j < n && isWordChar(access.at(j)))
                ++j;
            const QString word = access.mid(i, j - i);
            const bool qualified =
                previous == QLatin1Char('.') ||
                (j < n && (access.at(j) == QLatin1Char('.') || access.at(j) == QLatin1Char('(')));
            const auto is = [&word](const char *keyword) {
                return word.compare(QLatin1String(keyword), Qt::CaseInsensitive) == 0;
            };
            if (qualified)
                out += word;
            else if (is("True") || is("Yes") || is("On"))
                out += QLatin1String("1");
            else if (is("False") || is("No") || is("Off"))
                out += QLatin1String("0");
            else if (is("Mod"))
                out += QLatin1String("%");
            else if (is("Like") || is("Eqv") || is("Imp") || is("Xor"))
                *ok = false; // wildcards and operators that SQLite reads otherwise
            else
                out += word;
            i = j;
        } else {
            // "a--b" and "a/*b" are arithmetic in Access and comments in SQLite.
            if (!out.isEmpty() && ((c == QLatin1Char('-') && out.back() == QLatin1Char('-')) ||
                                   (c == QLatin1Char('*') && out.back() == QLatin1Char('/'))))
                out += QLatin1Char(' ');
            out += c;
            i += 1;
        }
        if (!out.isEmpty() && !out.back().isSpace())
            previous = out.back();
    }
    return *ok ? out.trimmed() : QString();
}

QString MdbQuerySql::selectStatement(const QList<Row> &rows, int catalogueFlags)
{
    if (catalogueFlags & 0xf0)
        return QString();
    bool isSelect = true; // files of the ACE generation leave the type row out for a select
    int flags = 0;
    QString top;
    QStringList columns;
    QList<const Row *> tables;
    QList<const Row *> joins;
    QStringList where;
    QStringList groupBy;
    QStringList having;
    QStringList orderBy;
    bool ok = true;
    const auto expr = [&ok](const QString &text) {
        bool good = true;
        QString translated = expression(text, &good);
        ok = ok && good && !translated.isEmpty();
        return translated;
    };
    for (const Row &row : rows) {
        switch (row.attribute) {
        case Type:
            isSelect = row.flag == 1;
            break;
        case Parameter:
            ok = false; // a view cannot ask for values
            break;
        case Flags:
            flags = row.flag;
            top = row.name1;
            break;
        case Table:
            if (!row.expression.isEmpty())
                ok = false; // a source in another database file
            tables << &row;
            break;
        case Column: {
            QString column = expr(row.expression);
            if (!row.name1.isEmpty())
                column += QLatin1String(" AS ") + quoteIdentifier(row.name1);
            columns << column;
            break;
        }
        case Join:
            joins << &row;
            break;
        case Where:
            where << QLatin1Char('(') + expr(row.expression) + QLatin1Char(')');
            break;
        case GroupBy:
            groupBy << expr(row.expression);
            break;
        case Having:
            having << QLatin1Char('(') + expr(row.expression) + QLatin1Char(')');
            break;
        case OrderBy:
            orderBy << expr(row.expression) +
                           (row.name1.startsWith(QLatin1Char('D'), Qt::CaseInsensitive)
                                ? QLatin1String(" DESC")
                                : QLatin1String(""));
            break;
        default:
            break;
        }
    }
    if (!isSelect || !ok || tables.isEmpty() || (flags & Percent))
        return QString();
    if (flags & SelectStar)
        columns.prepend(QStringLiteral("*"));
    if (columns.isEmpty())
        return QString();

    // The name a join row uses for a table: its alias where it has one.
    const auto sourceOf = [&tables](const QString &name) -> const Row * {
        for (const Row *t : tables) {
            if ((t->name2.isEmpty() ? t->name1 : t->name2).compare(name, Qt::CaseInsensitive) == 0)
                return t;
        }
        return nullptr;
    };
    const auto sourceText = [](const Row *t) {
        QString text = quoteIdentifier(t->name1);
        if (!t->name2.isEmpty())
            text += QLatin1String(" AS ") + quoteIdentifier(t->name2);
        return text;
    };

    // Joins are chained left to right: each one adds the side not yet placed, with the join
    // kind turned round when it is the left side that is new. A join between two tables already
    // placed adds its condition to the later one's ON.
    struct Step
    {
        const Row *source;
        QString kind;
        QStringList on;
    };
    QList<Step> steps;
    const auto placedAt = [&steps](const Row *t) {
        for (qsizetype s = 0; s < steps.size(); ++s) {
            if (steps[s].source == t)
                return s;
        }
        return qsizetype(-1);
    };
    QList<const Row *> pending = joins;
    while (!pending.isEmpty() && ok) {
        bool progress = false;
        for (qsizetype p = 0; p < pending.size(); ++p) {
            const Row *join = pending[p];
            const Row *left = sourceOf(join->name1);
            const Row *right = sourceOf(join->name2);
            if (!left || !right || join->flag < 1 || join->flag > 3) {
                ok = false;
                break;
            }
            const qsizetype l = placedAt(left);
            const qsizetype r = placedAt(right);
            if (l < 0 && r < 0 && !steps.isEmpty())
                continue; // joins a part not reached yet
            const QString on = QLatin1Char('(') + expr(join->expression) + QLatin1Char(')');
            static const char *const kinds[] = {"", "INNER", "LEFT", "RIGHT"};
            static const char *const turned[] = {"", "INNER", "RIGHT", "LEFT"};
            if (l < 0 && r < 0) {
                steps << Step{left, QString(), {}};
                steps << Step{right, QLatin1String(kinds[join->flag]), {on}};
            } else if (r < 0) {
                steps << Step{right, QLatin1String(kinds[join->flag]), {on}};
            } else if (l < 0) {
                steps << Step{left, QLatin1String(turned[join->flag]), {on}};
            } else {
                steps[std::max(l, r)].on << on;
            }
            pending.removeAt(p);
            progress = true;
            break;
        }
        if (!progress && ok) {
            // A second group of joined tables: cross join it with what came before.
            const Row *left = sourceOf(pending.first()->name1);
            if (!left)
                ok = false;
            else
                steps << Step{left, QStringLiteral(","), {}};
        }
    }
    if (!ok)
        return QString();
    for (const Row *t : tables) {
        if (placedAt(t) < 0)
            steps << Step{t, steps.isEmpty() ? QString() : QStringLiteral(","), {}};
    }
    QString from;
    for (const Step &step : steps) {
        if (step.kind == QLatin1String(","))
            from += QLatin1String(", ");
        else if (!step.kind.isEmpty())
            from += QLatin1Char(' ') + step.kind + QLatin1String(" JOIN ");
        from += sourceText(step.source);
        if (!step.on.isEmpty())
            from += QLatin1String(" ON ") + step.on.join(QLatin1String(" AND "));
    }

    QString sql = QStringLiteral("SELECT ");
    // DISTINCTROW drops rows that come from the same source records. It matters only when a
    // join repeats the rows of the tables shown, where DISTINCT gives the same rows (keyed
    // tables assumed); on one table it does nothing.
    if ((flags & Distinct) || ((flags & DistinctRow) && tables.size() > 1))
        sql += QLatin1String("DISTINCT ");
    sql += columns.join(QLatin1String(", ")) + QLatin1String(" FROM ") + from;
    if (!where.isEmpty())
        sql += QLatin1String(" WHERE ") + where.join(QLatin1String(" AND "));
    if (!groupBy.isEmpty())
        sql += QLatin1String(" GROUP BY ") + groupBy.join(QLatin1String(", "));
    if (!having.isEmpty())
        sql += QLatin1String(" HAVING ") + having.join(QLatin1String(" AND "));
    if (!orderBy.isEmpty())
        sql += QLatin1String(" ORDER BY ") + orderBy.join(QLatin1String(", "));
    if (flags & Top) {
        bool number = false;
        const qlonglong limit = top.toLongLong(&number);
        if (!number || limit < 0)
            return QString();
        sql += QLatin1String(" LIMIT ") + QString::number(limit);
    }
    return sql;
}

} // namespace DbAccess
