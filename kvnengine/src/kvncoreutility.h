#pragma once

#include "kvnenginecore_export.h"

#include <QString>

/** The family's small utilities that need Qt Core only: paths, values, special folders,
 *  fields, error texts. */
namespace kvn {

/** @p path ending in exactly one "/" (an empty path stays empty). */
KVNENGINECORE_EXPORT QString withTrailingSeparator(const QString &path);
/** True when @p path names an existing file (not a folder). */
KVNENGINECORE_EXPORT bool fileExists(const QString &path);
/** True when @p path names an existing folder. */
KVNENGINECORE_EXPORT bool folderExists(const QString &path);
/** The folder part of @p path, with its trailing "/" ("/a/b/c.txt" gives "/a/b/"); empty when
 *  the path holds no folder. */
KVNENGINECORE_EXPORT QString folderOf(const QString &path);
/** @p value, or @p defaultValue when @p value is empty. */
KVNENGINECORE_EXPORT QString valueOrDefault(const QString &value, const QString &defaultValue);

/** Special folders by the numbers the family's callers use. */
enum class SpecialFolder : int {
    Desktop = 16,
    Drives = 17, ///< "my computer": the computer's root here
};
/** The file-system path of a special folder, or an empty text when it has none. */
KVNENGINECORE_EXPORT QString specialFolder(int folder);

/** Field @p n (1-based) of @p text split at @p delimiter; empty when there is no such field. */
KVNENGINECORE_EXPORT QString field(const QString &text, int n, const QString &delimiter);

/** The error text "Operation : number text" shown when a whole operation fails. */
KVNENGINECORE_EXPORT QString errorText(const QString &operation, long long number,
                                       const QString &text);

/**
 * The folder where a deliverable keeps its files: the folder named by the environment variable
 * @p overrideVariable when that is set; otherwise @p ownFolder (the program's or library's own
 * folder) when it can be written and is no system folder (under /usr); otherwise the user's
 * configuration folder for @p appName, created when missing. The result ends in "/".
 */
KVNENGINECORE_EXPORT QString dataFolder(const char *overrideVariable, const QString &ownFolder,
                                        const QString &appName);
/**
 * The folder for what a deliverable records as it runs (history, logs, saved sheets): the same as
 * dataFolder() while that is the override or @p ownFolder; otherwise the user's state folder for
 * @p appName ($XDG_STATE_HOME, by default ~/.local/state), created when missing. Ends in "/".
 */
KVNENGINECORE_EXPORT QString stateFolder(const char *overrideVariable, const QString &ownFolder,
                                         const QString &appName);
/** The folder of the shared library or program that holds @p address, ending in "/". */
KVNENGINECORE_EXPORT QString moduleFolder(const void *address);

/**
 * A helper program of the family, looked for in the installation first (@p installedFolder, taken
 * from the program's own folder when it is relative, so an installation can be moved), then
 * beside the program, then at @p buildPath where the build tree made it. Empty when none of them
 * is an executable file.
 */
KVNENGINECORE_EXPORT QString helperProgram(const QString &name, const QString &installedFolder,
                                           const QString &buildPath);

/** Twips (1/1440 inch), the unit the forms were laid out in, to pixels at @p dotsPerInch;
 *  halves are rounded away from zero. */
KVNENGINECORE_EXPORT int twipsToPixels(int twips, double dotsPerInch);

} // namespace kvn
