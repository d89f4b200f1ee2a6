#pragma once

#include <QString>

namespace tavolo {

/** True for a name that needs no quoting: a letter or "_" followed by letters, digits or "_". */
bool isPlainIdentifier(const QString &name);

/**
 * "SELECT * FROM " and @p name, the statement a double-click on a table or view runs. A name
 * that is not a plain identifier is quoted with @p identifierQuote, the data source's own quote
 * character, that character doubled inside the name; "[" quotes in square brackets, as Access
 * files want. An empty or blank quote (the driver knows none) leaves the name as it is.
 */
QString selectAllStatement(const QString &name, const QString &identifierQuote);

/** @p name as it can stand in a statement: quoted as selectAllStatement() quotes it when it is
 *  not a plain identifier, as it is otherwise. */
QString quotedIdentifier(const QString &name, const QString &identifierQuote);

} // namespace tavolo
