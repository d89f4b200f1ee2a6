#pragma once

#include <QString>

#include <functional>

namespace tavolo {

class WorkbenchFrame;

/**
 * Opens a connection into the data-source table and reads its schema lists, with the please-wait
 * banner up; the work is done on a thread of its own while the window stays live. On failure
 * shows "NewConection : number text". @p done gets the outcome once it is over, on the
 * window's thread, never before this returns.
 */
void NewConection(WorkbenchFrame *main, const QString &connectionString, int kind,
                  const QString &user, const QString &password, const QString &filePath,
                  const QString &displayName, std::function<void(bool connected)> done = {});

/** Refills every open sheet's data-source chooser from the table; each sheet then shows the
 *  lowest-numbered open data source. */
void RefreshSheetChoosers(WorkbenchFrame *main);

} // namespace tavolo
