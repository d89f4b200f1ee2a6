#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace tavolo {

/** What the editor's completion offers at a place in the text. */
struct Completion
{
    int typed = 0;     ///< characters of the word before the caret that the choice replaces
    QStringList items; ///< what may go there
    /** The table whose columns are offered (after "alias." or "table."); empty otherwise. */
    QString table;
    /** Set when that table's columns are not known yet: ask for them, then complete again. */
    bool columnsPending = false;
};

/**
 * The completion at @p caret in @p text. After "name." the columns of the table that name is an
 * alias of in the FROM clause of the statement under the caret (or of the table of that name);
 * elsewhere the keywords, tables and views. @p columnsOf gives a table's columns, or nullptr while
 * they are not known. @p quote is how names that need it are quoted (the data source's quote).
 */
Completion completeAt(const QString &text, int caret, const QStringList &keywords,
                      const QStringList &objects,
                      const std::function<const QStringList *(const QString &table)> &columnsOf,
                      const QString &quote);

/** The tables of the FROM clause of @p statement by the alias (or name) they go by there; names
 *  and aliases as written, unquoted. */
QList<QPair<QString, QString>> tableAliases(const QString &statement);

/** Words every SQL text uses, for completion. */
QStringList sqlKeywords();

} // namespace tavolo
