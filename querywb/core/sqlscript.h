#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace tavolo {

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
 * Splits a script into statements at semicolons that are code: not inside '…' or "…" (doubled
 * quotes kept) or a -- or slash-star comment. With @p keepBodies (running a script) a semicolon
 * inside a dollar-quoted string ($$…$$, $tag$…$tag$) does not split either, and in a CREATE
 * statement (a trigger, procedure or function written inline) BEGIN … END and CASE … END
 * bodies are kept whole. Without it (looking for critical commands) every semicolon outside
 * quotes and comments splits, so a command inside a body is still seen. Statements with nothing
 * but blanks and comments are left out.
 */
QList<ScriptStatement> splitScript(const QString &script, bool keepBodies = true);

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
 * array slice a[1:n]). Nothing inside quotes, comments or dollar-quoted bodies is a marker.
 */
QList<ParameterMarker> findParameters(const QString &statement);

/** @p statement with each marker written as ?, the form every driver takes. */
QString positionalText(const QString &statement, const QList<ParameterMarker> &markers);

/** The markers' names, each once, in the order they first appear. */
QStringList parameterNames(const QList<ParameterMarker> &markers);

/** A value per marker, in order, from @p values by name; a name not there gives NULL. */
QList<QVariant> parameterValues(const QList<ParameterMarker> &markers,
                                const QHash<QString, QVariant> &values);

} // namespace tavolo
