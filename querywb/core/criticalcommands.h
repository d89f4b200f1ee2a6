#pragma once

#include "tavolosettings.h"

#include <QList>
#include <QString>

namespace tavolo {

/**
 * True when a statement of @p textToRun (the text that will actually be sent: the selection when
 * there is one) begins with a command of @p commands whose Confirm is set. The text is split into
 * statements at semicolons outside quotes ('…' and "…", with doubled quotes) and comments (-- to
 * the line's end, slash-star to star-slash); each statement is compared after its leading blanks
 * and comments. A command matches as whole words in any letter case, with any blanks or comments
 * between its words: "DROP TABLE" matches "drop   table x", "DELETE" does not match
 * "DELETED_ROWS". The first matching command, trimmed, goes to @p command.
 */
bool needsConfirmation(const QString &textToRun, const QList<CriticalCommand> &commands,
                       QString *command = nullptr);

} // namespace tavolo
