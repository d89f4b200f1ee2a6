#pragma once

#include "kvnengine_export.h"

#include <QString>

class QObject;
class QWidget;

/** The family's small utilities: paths, values, special folders, fields, window services. */
namespace kvn {

/** @p path ending in exactly one "/" (an empty path stays empty). */
KVNENGINE_EXPORT QString withTrailingSeparator(const QString &path);
/** True when @p path names an existing file (not a folder). */
KVNENGINE_EXPORT bool fileExists(const QString &path);
/** True when @p path names an existing folder. */
KVNENGINE_EXPORT bool folderExists(const QString &path);
/** The folder part of @p path, with its trailing "/" ("/a/b/c.txt" gives "/a/b/"); empty when
 *  the path holds no folder. */
KVNENGINE_EXPORT QString folderOf(const QString &path);
/** @p value, or @p defaultValue when @p value is empty. */
KVNENGINE_EXPORT QString valueOrDefault(const QString &value, const QString &defaultValue);

/** Special folders by the numbers the family's callers use. */
enum class SpecialFolder : int {
    Desktop = 16,
    Drives = 17, ///< "my computer": the computer's root here
};
/** The file-system path of a special folder, or an empty text when it has none. */
KVNENGINE_EXPORT QString specialFolder(int folder);

/** Field @p n (1-based) of @p text split at @p delimiter; empty when there is no such field. */
KVNENGINE_EXPORT QString field(const QString &text, int n, const QString &delimiter);

/** The error text "Operation : number text" shown when a whole operation fails. */
KVNENGINE_EXPORT QString errorText(const QString &operation, long long number, const QString &text);

/** Stops (true) or restarts (false) drawing of @p window, so a burst of changes shows at once. */
KVNENGINE_EXPORT void suspendDrawing(QWidget *window, bool suspend);
/**
 * Gives @p window the family's common look: the application's icon and a sensible size
 * when none was set. Harmless when called more than once. @p reserved is not used.
 */
KVNENGINE_EXPORT void setUpWindow(QWidget *window, QObject *reserved = nullptr);
/**
 * The library-wide set-up: the common look, plus the minimise and maximise buttons as asked.
 * The last two flags are kept for callers that pass them and change nothing.
 */
KVNENGINE_EXPORT void setUpWindow(QWidget *window, bool minimizeButton, bool maximizeButton,
                                  bool reserved1, bool reserved2);

/**
 * The folder where a deliverable keeps its files: the folder named by the environment variable
 * @p overrideVariable when that is set; otherwise @p ownFolder (the program's or library's own
 * folder) when it can be written; otherwise the user's configuration folder for @p appName,
 * created when missing. The result ends in "/".
 */
KVNENGINE_EXPORT QString dataFolder(const char *overrideVariable, const QString &ownFolder,
                                    const QString &appName);
/** The folder of the shared library or program that holds @p address, ending in "/". */
KVNENGINE_EXPORT QString moduleFolder(const void *address);

} // namespace kvn
