/*
 * Gathers small Qt Core helpers: path normalising and tests, field splitting, error texts, twips
 * conversion, and the choice of folders where a deliverable keeps its data and its state.
 * dataFolder and stateFolder try three places in turn: a folder named by an environment variable,
 * the caller's own folder when it can be written and lies outside /usr, and last a per-user
 * folder, made owner-only by makeFolder. moduleFolder and helperProgram find files relative to the
 * running library or program. The engine's logging category is defined here too.
 */
#include "kvncoreutility.h"
#include "kvnlogging.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <dlfcn.h>

#include <cmath>

namespace kvn {

// Defines lcEngine() as a function returning one static category; info and higher are shown by
// default, debug only when logging rules enable it.
Q_LOGGING_CATEGORY(lcEngine, "halvera.engine", QtInfoMsg)

QString withTrailingSeparator(const QString &path)
{
    if (path.isEmpty())
        return path;
    QString result = path;
    // Strips every trailing slash but keeps a lone root: "/a//" becomes "/a" and then "/a/", while
    // "///" shrinks to "/" and gets no second slash.
    while (result.size() > 1 && result.endsWith(QLatin1Char('/')))
        result.chop(1);
    if (result != QLatin1String("/"))
        result += QLatin1Char('/');
    return result;
}

bool fileExists(const QString &path)
{
    // An empty path gives false without asking the file system.
    return !path.isEmpty() && QFileInfo(path).isFile();
}

bool folderExists(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

QString folderOf(const QString &path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    // The slash is kept in the result: "c.txt" has none and gives empty, "/x" gives "/".
    return slash < 0 ? QString() : path.left(slash + 1);
}

QString valueOrDefault(const QString &value, const QString &defaultValue)
{
    return value.isEmpty() ? defaultValue : value;
}

QString specialFolder(int folder)
{
    // Any number other than 16 or 17 leaves the switch and gives the empty result.
    switch (static_cast<SpecialFolder>(folder)) {
    case SpecialFolder::Desktop: {
        const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        // Falls back to the home folder when the desktop location is missing or is not a folder.
        return folderExists(desktop) ? desktop : QDir::homePath();
    }
    case SpecialFolder::Drives:
        return QDir::rootPath();
    }
    return QString();
}

QString field(const QString &text, int n, const QString &delimiter)
{
    // With n below 1 the result is empty; with an empty delimiter only field 1 exists and it is
    // the whole text. For example, field("a,b,c", 2, ",") gives "b", and field("a", 3, ",") gives
    // empty.
    if (n < 1 || delimiter.isEmpty())
        return n == 1 ? text : QString();
    const QStringList fields = text.split(delimiter);
    return n <= fields.size() ? fields.at(n - 1) : QString();
}

QString errorText(const QString &operation, long long number, const QString &text)
{
    // For example, errorText("Open", 53, "File not found") gives "Open : 53 File not found".
    return QStringLiteral("%1 : %2 %3").arg(operation).arg(number).arg(text);
}

namespace {

// The deliverable's own folder, when its files may go there: it can be written and is no system
// folder (root can write /usr/bin, but nothing belongs beside a system binary). Empty otherwise.
QString usableOwnFolder(const QString &ownFolder)
{
    const QFileInfo own(ownFolder);
    if (!own.isDir() || !own.isWritable())
        return {};
    // The canonical path is compared, so a symlink into /usr is caught as well; only "/usr" itself
    // or paths under "/usr/" match, not "/usrx".
    const QString path = own.canonicalFilePath();
    if (path == QLatin1String("/usr") || path.startsWith(QLatin1String("/usr/")))
        return {};
    return withTrailingSeparator(own.absoluteFilePath());
}

// A folder made here is the user's alone: what goes in it (the settings, the history of every
// statement run, saved texts) is nobody else's to read. A folder that is there stays as it is.
bool makeFolder(const QString &folder)
{
    if (QFileInfo(folder).isDir())
        return true;
    // Parent folders get the default permissions; only the last folder is made with owner-only
    // read, write and search, and it is not tried when its parents could not be made.
    const bool made = QDir().mkpath(QDir::cleanPath(folder + QLatin1String("/.."))) &&
                      QDir().mkdir(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                               QFileDevice::ExeOwner);
    // A folder that another process made in the meantime still counts as made.
    return made || QFileInfo(folder).isDir();
}

QString overriddenFolder(const char *overrideVariable)
{
    const QString overridden = qEnvironmentVariable(overrideVariable);
    if (overridden.isEmpty())
        return {};
    // A failure is only logged; the override path is still returned, so callers never fall back to
    // another folder.
    if (!makeFolder(overridden))
        qCWarning(lcEngine, "folder %s (from %s) cannot be made", qUtf8Printable(overridden),
                  overrideVariable);
    return withTrailingSeparator(QDir(overridden).absolutePath());
}

QString createdFolder(const QString &folder)
{
    if (!makeFolder(folder))
        qCWarning(lcEngine, "folder %s cannot be made", qUtf8Printable(folder));
    return withTrailingSeparator(folder);
}

} // namespace

QString dataFolder(const char *overrideVariable, const QString &ownFolder, const QString &appName)
{
    // Each earlier step returns only a non-empty folder; createdFolder always returns a path, even
    // one that could not be made.
    if (QString overridden = overriddenFolder(overrideVariable); !overridden.isEmpty())
        return overridden;
    if (QString own = usableOwnFolder(ownFolder); !own.isEmpty())
        return own;
    return createdFolder(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                         QLatin1Char('/') + appName);
}

QString stateFolder(const char *overrideVariable, const QString &ownFolder, const QString &appName)
{
    if (QString overridden = overriddenFolder(overrideVariable); !overridden.isEmpty())
        return overridden;
    if (QString own = usableOwnFolder(ownFolder); !own.isEmpty())
        return own;
    // Qt 6.4 knows no state location yet; this is the XDG base directory rule.
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // An empty or relative XDG_STATE_HOME is ignored, as the XDG rule requires.
    if (!QDir::isAbsolutePath(state))
        state = QDir::homePath() + QLatin1String("/.local/state");
    return createdFolder(state + QLatin1Char('/') + appName);
}

QString moduleFolder(const void *address)
{
    Dl_info info{};
    // dladdr gives 0 when the address lies in no loaded object; the program's folder is used then.
    if (dladdr(address, &info) == 0 || !info.dli_fname)
        return withTrailingSeparator(QCoreApplication::applicationDirPath());
    return withTrailingSeparator(QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath());
}

QString helperProgram(const QString &name, const QString &installedFolder, const QString &buildPath)
{
    // Without a QCoreApplication the folder comes from /proc/self/exe, which only Linux provides;
    // section(u'/', 0, -2) drops the file name.
    const QString programFolder =
        QCoreApplication::instance()
            ? QCoreApplication::applicationDirPath()
            : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(u'/', 0, -2);
    // From /opt/p/bin, a relative installedFolder "lib/x" gives "/opt/p/bin/../lib/x/name", which
    // cleanPath turns into "/opt/p/lib/x/name".
    const QStringList candidates = {
        QDir::cleanPath((QDir::isAbsolutePath(installedFolder)
                             ? installedFolder
                             : programFolder + QLatin1String("/../") + installedFolder) +
                        QLatin1Char('/') + name),
        programFolder + QLatin1Char('/') + name,
        buildPath,
    };
    for (const QString &candidate : candidates) {
        const QFileInfo info(candidate);
        // Folders and files without execute permission are skipped, so the next candidate is
        // tried.
        if (info.isFile() && info.isExecutable())
            return info.absoluteFilePath();
    }
    return QString();
}

int twipsToPixels(int twips, double dotsPerInch)
{
    // At 96 dpi, 1440 twips give 96 px, 15 twips give exactly 1, and 7 twips give 0.4667, which
    // rounds to 0.
    return int(std::lround(twips * dotsPerInch / 1440.0));
}

} // namespace kvn
