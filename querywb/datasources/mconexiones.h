#pragma once

#include <QString>

namespace tavolo {

class WorkbenchFrame;

/**
 * Opens a connection into the data-source table and reads its schema lists, with the please-wait
 * banner up. On failure shows "NewConection : number text" and returns false.
 */
bool NewConection(WorkbenchFrame *main, const QString &connectionString, int kind,
                  const QString &user, const QString &password, const QString &filePath,
                  const QString &displayName);

/** Refills every open sheet's data-source chooser from the table; each sheet then shows the
 *  lowest-numbered open data source. */
void RefreshSheetChoosers(WorkbenchFrame *main);

} // namespace tavolo
