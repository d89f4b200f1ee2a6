#pragma once

#include "tavolosettings.h"

#include <QList>
#include <QString>

namespace tavolo {

/**
 * True when a statement of @p textToRun (the text that will actually be sent: the selection when
 * there is one) begins with a command of @p commands whose Confirm is set. The text is split into
 * statements at every semicolon outside quoted strings and names and comments, as each SQL
 * dialect reads them (sqlSpanAt()); a text is confirmed when any of those readings finds a
 * command, since a quote of one database is plain code to another. Each statement is compared
 * after its leading blanks and comments. A command matches as whole words in any letter case,
 * with any blanks or comments between its words: "DROP TABLE" matches "drop   table x",
 * "DELETE" does not match "DELETED_ROWS". A dollar-quoted string ($$…$$, $tag$…$tag$) may be a
 * body that runs: a command standing anywhere in it counts, as it does in a statement that
 * begins with WITH or EXPLAIN. The first matching command, trimmed, goes to @p command.
 */
bool needsConfirmation(const QString &textToRun, const QList<CriticalCommand> &commands,
                       QString *command = nullptr);

} // namespace tavolo
