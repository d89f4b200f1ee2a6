#pragma once

#include <QList>
#include <QString>

namespace tavolo {

/** One entry of a sheet's history list, newest first. */
struct HistoryItem
{
    QString Key;       ///< "k1", "k2", …
    QString Number;    ///< first column: "0001", "0002", …
    int Image = 4;     ///< image of the sheet's image list
    QString Statement; ///< second column
};

/** The history file: settings().HistoryFolder used as a prefix, then "tavolo.his". */
QString historyFileName();

/**
 * Appends @p sheetText, the active sheet's whole text, to the history file as one line (line
 * breaks become spaces). When the file already holds settings().HistoryLimit lines or more the
 * file is replaced by that one line. An empty text is never written and never truncates the
 * file; with an empty HistoryFolder nothing happens. Safe when several processes append to the
 * same file. On failure returns false and sets @p error to "GrabaHistorialSQL : number text".
 */
bool GrabaHistorialSQL(const QString &sheetText, QString *error = nullptr);

/**
 * The history file's lines as list items, the newest (last) line first. Empty when there is no
 * file, and also when HistoryFolder is empty: check historyEnabled() first, since the list is
 * then left as it is. On a read error returns what was read and sets @p error to the error's
 * description.
 */
QList<HistoryItem> LoadHistoryList(QString *error = nullptr);

/** False when HistoryFolder is empty: no history is written and the lists are left alone. */
bool historyEnabled();

} // namespace tavolo
