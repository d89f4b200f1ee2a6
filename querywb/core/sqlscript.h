#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariant>

namespace tavolo {

/** The quoting and comment forms of a database's SQL, as that database reads them. */
enum class SqlDialect {
    /** A database not known here: '…', "…", […] (]] for a bracket), `…` and $tag$…$tag$;
     *  -- comments and slash-star comments, which do not nest. */
    Other,
    /** '…', "…", […] and `…`; -- to the line feed and slash-star comments, which do not nest. */
    Sqlite,
    /** '…', "…", E'…' (a backslash escapes the next character) and $tag$…$tag$; -- and
     *  slash-star comments, which nest. */
    PostgreSql,
    /** PostgreSQL with standard_conforming_strings off: a backslash escapes in every '…'. */
    PostgreSqlBackslashStrings,
};

/** Every dialect, for a reading that must hold whatever the database turns out to be. */
inline constexpr SqlDialect AllSqlDialects[] = {SqlDialect::Other, SqlDialect::Sqlite,
                                                SqlDialect::PostgreSql,
                                                SqlDialect::PostgreSqlBackslashStrings};

/** The dialect of a database from its product name (SQL_DBMS_NAME); Other when not known. */
SqlDialect sqlDialect(const QString &dbmsName);

/** What begins at a place of a SQL text: one character of code, a quoted string or name, a
 *  comment, or a dollar-quoted string. */
struct SqlSpan
{
    enum class Kind { Code, String, QuotedName, Comment, DollarQuoted };
    Kind kind = Kind::Code;
    qsizetype end = 0;       ///< just past the span; the text's end when it is not closed
    qsizetype bodyStart = 0; ///< a dollar-quoted string's content, from here ...
    qsizetype bodyEnd = 0;   ///< ... to here
};

/**
 * The span that begins at @p at (inside @p text) as @p dialect reads it. A line comment ends
 * before its line break. An E'…' string begins at its E. Every reading of SQL here (statements,
 * parameter markers, critical commands) goes through this one scanner.
 */
SqlSpan sqlSpanAt(QStringView text, qsizetype at, SqlDialect dialect);

/** One statement of a script. */
struct ScriptStatement
{
    QString text;        ///< as written (comments kept), without the closing semicolon, trimmed
    QString code;        ///< the same with each comment turned into one blank, for matching
    qsizetype start = 0; ///< where text begins in the script
    int line = 1;        ///< the script's line (from 1) where text begins
    /** Values for its parameter markers in the order they stand (parameterValues()). */
    QList<QVariant> parameters;
    QString firstLine() const { return text.section(QLatin1Char('\n'), 0, 0).trimmed(); }
};

/**
 * Splits a script into statements at semicolons that are code: not inside a quoted string or
 * name or a comment of @p dialect (sqlSpanAt()). With @p keepBodies (running a script) in a
 * CREATE statement (a trigger, procedure or function written inline) BEGIN … END and CASE … END
 * bodies are kept whole. Without it (looking for critical commands) every semicolon outside
 * quotes and comments splits, so a command inside such a body is still seen. Statements with
 * nothing but blanks and comments are left out.
 */
QList<ScriptStatement> splitScript(const QString &script, SqlDialect dialect = SqlDialect::Other,
                                   bool keepBodies = true);

/** A parameter marker in a statement: ? (or ?NNN), or :name. */
struct ParameterMarker
{
    qsizetype start = 0;
    qsizetype length = 0;
    QString name; ///< ":name" as written, or "?N" for the positional marker number N
};

/**
 * The parameter markers of @p statement in order: ? and ?NNN, and :name where a letter or _
 * follows the colon and no word character or colon comes before it (so neither a :: cast nor an
 * array slice a[1:n]). Nothing inside a quoted string or name or a comment of @p dialect is a
 * marker.
 */
QList<ParameterMarker> findParameters(const QString &statement,
                                      SqlDialect dialect = SqlDialect::Other);

/** @p statement with each marker written as ?, the form every driver takes. */
QString positionalText(const QString &statement, const QList<ParameterMarker> &markers);

/** The markers' names, each once, in the order they first appear. */
QStringList parameterNames(const QList<ParameterMarker> &markers);

/** A value per marker, in order, from @p values by name; a name not there gives NULL. */
QList<QVariant> parameterValues(const QList<ParameterMarker> &markers,
                                const QHash<QString, QVariant> &values);

} // namespace tavolo
