/*
 * Keeps the library-wide data and language paths in one static shared by all callers, and turns
 * names from the windows into paths below the library root. root() creates the DATA folder under
 * the stored data path. pathBelowRoot rejects unsafe names and any path whose nearest existing
 * folder resolves outside that root. Folder create, rename and remove all pass through
 * folderOperation, which checks every name this way before touching the disk.
 */
#include "librarystore.h"

#include "kvnsafefile.h"
#include "kvnutility.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>

namespace codelibrary {

namespace {

struct Paths
{
    QString dataPath;
    QString languagePath;
};

// The last values given to any instance; every window and language set uses them.
Paths &paths()
{
    static Paths value;
    return value;
}

constexpr QDir::SortFlags ListingOrder = QDir::Name | QDir::IgnoreCase;

bool isSafeComponent(const QString &part)
{
    // A name must be exactly one plain path component: "." and ".." would stay put or climb, and a
    // "/" or NUL would split it.
    return !part.isEmpty() && part != QLatin1String(".") && part != QLatin1String("..") &&
           !part.contains(QLatin1Char('/')) && !part.contains(QChar(0));
}

bool isBelow(const QString &canonical, const QString &canonicalRoot)
{
    // The separator is appended before comparing, so a sibling such as "/x/DATA2" does not count
    // as below "/x/DATA".
    return canonical == canonicalRoot ||
           canonical.startsWith(kvn::withTrailingSeparator(canonicalRoot));
}

// Lists @p folder; the path gets its "/" when missing.
QStringList listing(const QString &folder, QDir::Filters filters, bool *ok)
{
    const QDir dir(kvn::withTrailingSeparator(folder));
    // An empty folder is refused rather than listed, since QDir reads an empty path as the current
    // folder. Hidden entries stay out because QDir::Hidden is not among the filters.
    const bool readable = !folder.isEmpty() && dir.exists() && dir.isReadable();
    if (ok)
        *ok = readable;
    if (!readable)
        return {};
    return dir.entryList(filters | QDir::NoDotAndDotDot, ListingOrder);
}

// Lets the removal reach into folders that were made read-only.
void makeFoldersWritable(const QString &folder)
{
    // Owner read, write and search are added to the folder and each subfolder. Symbolic links are
    // passed over, so no permissions change outside the tree.
    const auto writable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    QFile::setPermissions(folder, QFile::permissions(folder) | writable);
    QDirIterator it(folder, QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!it.fileInfo().isSymLink())
            QFile::setPermissions(path, QFile::permissions(path) | writable);
    }
}

bool entryExists(const QString &path)
{
    const QFileInfo info(path);
    // exists() is false for a link whose target is gone, so isSymLink also counts such a dangling
    // link as an entry.
    return info.exists() || info.isSymLink();
}

} // namespace

void LibraryStore::setDataPath(const QString &folder)
{
    paths().dataPath = folder;
}

QString LibraryStore::storedDataPath()
{
    return paths().dataPath;
}

QString LibraryStore::dataPath()
{
    const QString stored = paths().dataPath;
    // Example: "/home/u/lib" and "/home/u/lib/" both give "/home/u/lib/DATA/"; an empty stored
    // path gives the bare "DATA/".
    return (stored.isEmpty() ? stored : kvn::withTrailingSeparator(stored)) +
           QStringLiteral("DATA/");
}

void LibraryStore::setLanguagePath(const QString &folder)
{
    paths().languagePath = folder;
}

QString LibraryStore::languagePath()
{
    return paths().languagePath;
}

QString LibraryStore::settingsFolder()
{
    static const int anchor = 0;
    // The address of this function-local static is what kvn::moduleFolder is given as something
    // living in this module.
    return kvn::dataFolder("HALVERA_HOME", kvn::moduleFolder(&anchor), QStringLiteral("halvera"));
}

QString LibraryStore::root()
{
    // Without a DataPath there is no library: "DATA/" alone would land in whatever the
    // current folder happens to be.
    if (paths().dataPath.isEmpty())
        return QString();
    QString path = dataPath();
    // The folder is created along with any missing parents; when that fails there is no root.
    if (!QFileInfo(path).isDir() && !QDir().mkpath(path))
        return QString();
    return path;
}

QString LibraryStore::pathBelowRoot(const QStringList &parts)
{
    const QString base = root();
    if (base.isEmpty())
        return QString();
    for (const QString &part : parts) {
        if (!isSafeComponent(part))
            return QString();
    }
    // root() ends in "/", so the join needs no separator in front.
    QString path = base + parts.join(QLatin1Char('/'));

    // A link inside the library may still point elsewhere: the nearest existing folder on the
    // way must resolve to a place below the root.
    const QString canonicalRoot = QFileInfo(base).canonicalFilePath();
    QString probe = path;
    // Walks up from the full path to the nearest existing entry, at most one step per part, so the
    // probe never climbs above the root. For ["C++", "Sorting", "new.txt"] with only the file
    // missing, the probe stops at ".../C++/Sorting". If that folder is a link to another place,
    // its canonical path is not below the root.
    for (qsizetype depth = parts.size(); depth > 0 && !QFileInfo::exists(probe); --depth)
        probe = QFileInfo(probe).path();
    const QString canonical = QFileInfo(probe).canonicalFilePath();
    // An empty canonical root means the root itself cannot be resolved.
    if (canonicalRoot.isEmpty() || canonical.isEmpty() || !isBelow(canonical, canonicalRoot))
        return QString();
    return path;
}

QStringList LibraryStore::GetDirectories(const QString &folder, bool *ok)
{
    return listing(folder, QDir::Dirs, ok);
}

QStringList LibraryStore::GetFiles(const QString &fromFolder, bool *ok)
{
    return listing(fromFolder, QDir::Files, ok);
}

bool LibraryStore::RenameFolder(const QString &path, const QString &newFileName, QString *error)
{
    QString folder = path;
    // Trailing slashes are cut, keeping a lone "/", so "/x/DATA/C++/" with newFileName "New"
    // renames to "/x/DATA/New".
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    const QString target = QFileInfo(folder).path() + QLatin1Char('/') + newFileName;
    // The C library's rename is used so that a refusal leaves errno for the error text.
    if (::rename(QFile::encodeName(folder).constData(), QFile::encodeName(target).constData()) == 0)
        return true;
    if (error)
        *error = qt_error_string(errno);
    return false;
}

QString LibraryStore::GetFolderName(const QString &path)
{
    // Without a "/" lastIndexOf gives -1 and the whole path is kept; a path ending in "/" gives an
    // empty name.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

bool LibraryStore::languageFolder(FolderOperation operation, const QString &selected,
                                  const QString &newName)
{
    return folderOperation({}, operation, selected, newName);
}

bool LibraryStore::categoryFolder(const QString &language, FolderOperation operation,
                                  const QString &selected, const QString &newName)
{
    return folderOperation({language}, operation, selected, newName);
}

bool LibraryStore::folderOperation(const QStringList &parentParts, FolderOperation operation,
                                   const QString &selected, const QString &newName)
{
    // Every name goes through pathBelowRoot joined to the parent parts, so an unsafe name gives an
    // empty path and the operation returns false.
    const auto below = [&](const QString &name) {
        return pathBelowRoot(parentParts + QStringList{name});
    };
    switch (operation) {
    case FolderOperation::Create: {
        const QString target = below(newName);
        if (target.isEmpty() || entryExists(target))
            return false;
        // The parent must be there already: a category is never made in a missing language.
        QDir().mkdir(target);
        // Success is judged by the folder being there afterwards, not by mkdir's own result.
        return QFileInfo(target).isDir();
    }
    case FolderOperation::Rename: {
        const QString target = below(newName);
        const QString source = below(selected);
        if (target.isEmpty() || source.isEmpty() || entryExists(target))
            return false;
        // Only an existing folder is renamed, and never onto an existing entry, dangling links
        // included.
        if (!QFileInfo(source).isDir())
            return false;
        if (!RenameFolder(source, newName))
            return false;
        return QFileInfo(target).isDir();
    }
    case FolderOperation::Remove: {
        const QString source = below(selected);
        const QFileInfo info(source);
        // Removal never goes through a link, so the recursive removal stays inside the library.
        if (source.isEmpty() || !info.isDir() || info.isSymLink())
            return false;
        makeFoldersWritable(source);
        QDir(source).removeRecursively();
        // True only when nothing under that name is left.
        return !entryExists(source);
    }
    }
    // Reached only for a value outside the three operations.
    return false;
}

bool LibraryStore::copyIntoLibrary(const QString &source, const QString &target, QString *error)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        *error = in.errorString();
        return false;
    }
    kvn::SafeFile out(target);
    if (!out.open()) {
        *error = out.errorString();
        return false;
    }
    // The copy goes through a 64 KiB stack buffer. A read error stops with its text; end of file,
    // or a failed write, ends the loop and leaves the outcome to commit().
    char buffer[64 * 1024];
    for (;;) {
        const qint64 n = in.read(buffer, sizeof buffer);
        if (n < 0) {
            *error = in.errorString();
            return false;
        }
        if (n == 0)
            break;
        if (!out.write(QByteArrayView(buffer, n)))
            break;
    }
    if (!out.commit()) {
        *error = out.errorString();
        return false;
    }
    return true;
}

} // namespace codelibrary
