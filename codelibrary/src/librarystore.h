#pragma once

#include <QString>
#include <QStringList>

namespace codelibrary {

/** What a folder operation of the language and category managers does. */
enum class FolderOperation : int {
    Create = 0,
    Rename = 1,
    Remove = 2,
};

/**
 * The snippet library on disk: its library-wide paths and the folder operations the windows
 * share. Below the library root each folder is a language, each folder of a language a category,
 * each file of a category a snippet.
 *
 * Folder listings are in name order, letter case ignored (QDir::Name | QDir::IgnoreCase); hidden
 * entries (names beginning with a period) are left out.
 *
 * Every path built from a name is checked to stay below the library root, symbolic links
 * resolved, before anything is read or written there.
 */
class LibraryStore
{
public:
    /** The folder that holds the library (the stored DataPath), for every window and instance. */
    static void setDataPath(const QString &folder);
    static QString storedDataPath();
    /** The library root as DataPath reads: the stored folder, "/" when missing, and "DATA/". */
    static QString dataPath();
    /** The languages folder, as stored. */
    static void setLanguagePath(const QString &folder);
    static QString languagePath();
    /** The folder of "halvera.ini": the library's own folder, or HALVERA_HOME. */
    static QString settingsFolder();

    /** The library root, created when missing; empty when no DataPath was given or it cannot be
     *  created. */
    static QString root();
    /**
     * The root followed by @p parts joined with "/", or an empty text when a part is empty,
     * "." or "..", holds "/" or a NUL, or the path would lead outside the root through a link.
     * The path need not exist.
     */
    static QString pathBelowRoot(const QStringList &parts);

    /** Names of the visible subfolders of @p folder in listing order. @p ok (optional) is false
     *  when the folder cannot be listed. */
    static QStringList GetDirectories(const QString &folder, bool *ok = nullptr);
    /** Names of the visible files of @p fromFolder in listing order. */
    static QStringList GetFiles(const QString &fromFolder, bool *ok = nullptr);
    /** Renames the last component of @p path to @p newFileName in the same parent folder.
     *  @return false with @p error set when the file system refuses. */
    static bool RenameFolder(const QString &path, const QString &newFileName,
                             QString *error = nullptr);
    /** The text after the last "/" of @p path (the whole path when it has none). */
    static QString GetFolderName(const QString &path);

    /** Creates, renames or removes the language folder root/<name>. Create and Rename use
     *  @p newName, Rename and Remove @p selected. Remove takes everything below the folder. */
    static bool languageFolder(FolderOperation operation, const QString &selected,
                               const QString &newName);
    /** The same for the category folder root/<language>/<name>. */
    static bool categoryFolder(const QString &language, FolderOperation operation,
                               const QString &selected, const QString &newName);

    /**
     * Copies @p source over @p target. The copy goes to a temporary file in the target's folder
     * that then replaces the target, so a failed copy leaves the old target as it was.
     * @return false with @p error holding the file system's description.
     */
    static bool copyIntoLibrary(const QString &source, const QString &target, QString *error);

private:
    static bool folderOperation(const QStringList &parentParts, FolderOperation operation,
                                const QString &selected, const QString &newName);
};

} // namespace codelibrary
