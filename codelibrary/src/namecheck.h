#pragma once

#include <QString>

namespace codelibrary {

/**
 * The check every new language, category and snippet name passes before it becomes a folder or
 * a file of the library.
 */
class NameCheck
{
public:
    /** The forbidden list as the windows show it: its pieces separated by blanks. */
    static QString shownList();
    /** The pieces a name must not contain. ",/" is one piece: a comma alone is allowed. "." is
     *  not among them, so names with periods and extensions pass. */
    static QStringList forbiddenPieces();
    /** True when @p name may be used. The empty name passes; callers treat it as "no answer".
     *  Besides the forbidden pieces, a name that holds "/" or a NUL, or is "." or "..", fails:
     *  it would name a place other than a new entry of its folder. */
    static bool isValid(const QString &name);
    /** The text of the box that rejects a name; @p kind is "Language", "Category" or
     *  "File" and gives its first line ("Invalid FileName." for "File"). */
    static QString rejectionText(const QString &kind);
};

} // namespace codelibrary
